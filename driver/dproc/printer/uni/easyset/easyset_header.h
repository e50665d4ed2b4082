// The head of one favourite entry, stored byte for byte in front of the
// entry's settings text in the favourite blobs: 792 bytes, packed,
// little-endian.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

inline constexpr DWORD kEasySetHeaderSize = 792;
inline constexpr char kEasySetMagic[4] = {'V', 'L', 'E', 'S'};  // no terminator
inline constexpr DWORD kEasySetVersionNum = 1;
inline constexpr char16_t kEasySetDriverVersion[] = u"1.2.6";

// What an entry gives back when it is read into settings; each byte 0 or 1.
enum EasySetRestoreItem : int {
  kRestorePaper = 0,        // paper size, orientation, margins
  kRestoreCopies = 1,       // copies
  kRestoreTrayTable = 2,    // the paper tray table
  kRestoreOverlay = 3,      // the overlay form list
  kRestorePerPage = 4,      // the ten per-page lists
  kRestoreWatermark = 5,    // personal watermarks and their order
  kRestoreSharedWmk = 6,    // shared watermarks too
  kRestoreColorProfile = 7, // never used
  kRestoreItemCount = 8,
};

#pragma pack(push, 1)
struct EasySetHeader {
  char magic[4];
  DWORD versionnum;
  WCHAR name[32];
  WCHAR comment[256];
  WCHAR model[37];
  WCHAR version[16];
  WCHAR system[32];
  WCHAR language[8];
  BYTE restoreItems[kRestoreItemCount];
  WORD preset;
  WORD iconShown;
  WORD icon;
  BYTE reserved[4];
  DWORD textLength;  // bytes of the settings text behind the header
};
#pragma pack(pop)

static_assert(sizeof(EasySetHeader) == kEasySetHeaderSize);
static_assert(offsetof(EasySetHeader, versionnum) == 4);
static_assert(offsetof(EasySetHeader, name) == 8);
static_assert(offsetof(EasySetHeader, comment) == 72);
static_assert(offsetof(EasySetHeader, model) == 584);
static_assert(offsetof(EasySetHeader, version) == 658);
static_assert(offsetof(EasySetHeader, system) == 690);
static_assert(offsetof(EasySetHeader, language) == 754);
static_assert(offsetof(EasySetHeader, restoreItems) == 770);
static_assert(offsetof(EasySetHeader, preset) == 778);
static_assert(offsetof(EasySetHeader, iconShown) == 780);
static_assert(offsetof(EasySetHeader, icon) == 782);
static_assert(offsetof(EasySetHeader, reserved) == 784);
static_assert(offsetof(EasySetHeader, textLength) == 788);

// Magic "VLES" and versionnum 1.
inline bool EasySetHeaderIsValid(const EasySetHeader& h) {
  return h.magic[0] == kEasySetMagic[0] && h.magic[1] == kEasySetMagic[1] && h.magic[2] == kEasySetMagic[2] &&
         h.magic[3] == kEasySetMagic[3] && h.versionnum == kEasySetVersionNum;
}
