// The head of a favourite-settings entry and of a settings file's
// identification (792 bytes, stored byte for byte in the favourite store).
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

constexpr char kEasySetMagic[4] = {'V', 'L', 'E', 'S'};  // no terminator
constexpr DWORD kEasySetVersionNum = 1;

#pragma pack(push, 1)
struct EasySetHeader {
  char magic[4];          // "VLES"
  DWORD versionnum;       // 1
  WCHAR name[32];
  WCHAR comment[256];
  WCHAR model[37];
  WCHAR version[16];      // driver version text
  WCHAR system[32];
  WCHAR language[8];
  BYTE restoreItems[8];   // the favourite's restore items 0-7
  WORD preset;
  WORD iconShown;
  WORD icon;
  BYTE reserved[4];
  DWORD textLength;       // bytes of the UTF-16 text that follows the entry
};
#pragma pack(pop)
static_assert(sizeof(EasySetHeader) == 792);
static_assert(offsetof(EasySetHeader, name) == 8 && offsetof(EasySetHeader, comment) == 72 &&
              offsetof(EasySetHeader, model) == 584 && offsetof(EasySetHeader, version) == 658 &&
              offsetof(EasySetHeader, system) == 690 && offsetof(EasySetHeader, language) == 754 &&
              offsetof(EasySetHeader, restoreItems) == 770 && offsetof(EasySetHeader, preset) == 778 &&
              offsetof(EasySetHeader, iconShown) == 780 && offsetof(EasySetHeader, icon) == 782 &&
              offsetof(EasySetHeader, textLength) == 788);
