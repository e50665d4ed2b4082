// The full settings record of the printer-interface library and the DEVMODE
// that leaves the driver. Bytes 0-7,895 are the DEVMODE on the wire, shared
// with the spooler, applications, the UI procedure library and the rendering
// core; the printer-wide block behind it exists only in memory. Packed,
// little-endian.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <type_traits>

#include "records/devdmode.h"
#include "records/oemdev.h"

inline constexpr DWORD kFullDModeSize = 9688;
inline constexpr DWORD kWireDModeSize = 7896;      // what leaves the driver
inline constexpr WORD kWireDModePublicSize = 220;  // dmSize
inline constexpr WORD kWireDModeDriverExtra = 7676;
inline constexpr DWORD kDModeSignature = 0x28116119;
// The public fields a record built by the driver announces.
inline constexpr DWORD kFullDModeFields = 0x02003F0F;

#pragma pack(push, 1)
struct FullDMode {
  DEVMODEW dm;                 // 0
  BYTE reserved220[4];         // 220: carried from the stored default, never interpreted
  OEMDEV oemdev;               // 224
  DWORD signature;             // 7,888
  DWORD reserved7892;          // 7,892: copied with the signature
  BYTE reserved7896[8];        // 7,896: in memory only
  DevDMode devDMode;           // 7,904
  BYTE reserved9684[4];        // 9,684: in memory only
};
#pragma pack(pop)

static_assert(sizeof(FullDMode) == kFullDModeSize);
static_assert(alignof(FullDMode) == 1);
static_assert(std::is_standard_layout_v<FullDMode> && std::is_trivially_copyable_v<FullDMode>);
static_assert(offsetof(FullDMode, reserved220) == 220);
static_assert(offsetof(FullDMode, oemdev) == 224);
static_assert(offsetof(FullDMode, signature) == 7888);
static_assert(offsetof(FullDMode, reserved7892) == 7892);
static_assert(offsetof(FullDMode, reserved7896) == kWireDModeSize);
static_assert(offsetof(FullDMode, devDMode) == 7904);
static_assert(offsetof(FullDMode, devDMode) + offsetof(DevDMode, devOption) == 8036);
static_assert(offsetof(FullDMode, oemdev) + offsetof(OEMDEV, dwCheckSum) == 7884);
static_assert(offsetof(FullDMode, oemdev) + offsetof(OEMDEV, szAppFileName) == 224 + 7606);
static_assert(kWireDModePublicSize + kWireDModeDriverExtra == kWireDModeSize);

// The wire part (bytes 0-7,895) of a record as bytes, and the private part
// behind the public DEVMODE (bytes 224-7,895: the OEMDEV, the signature and
// the word after it) with its two copy spans.
inline constexpr size_t kWireOemDevOffset = offsetof(FullDMode, oemdev);
inline constexpr size_t kWireSignatureOffset = offsetof(FullDMode, signature);
inline constexpr size_t kWireSignatureSpan = 8;  // signature and the reserved word

// A DEVMODE whose announced size covers the whole wire record can be viewed as
// a FullDMode up to byte 7,895 (only those bytes may be touched).
inline bool WireDModeCoversRecord(const DEVMODEW* dm) {
  return dm != nullptr && static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra >= kWireDModeSize;
}

// The signature word of a DEVMODE whose announced layout is the wire record's
// (dmSize 220, dmDriverExtra 7,676); callers check that layout first.
inline DWORD WireDModeSignature(const DEVMODEW* dm) {
  return reinterpret_cast<const FullDMode*>(dm)->signature;
}
inline const OEMDEV* WireDModeOemDev(const DEVMODEW* dm) { return &reinterpret_cast<const FullDMode*>(dm)->oemdev; }
inline OEMDEV* WireDModeOemDev(DEVMODEW* dm) { return &reinterpret_cast<FullDMode*>(dm)->oemdev; }
