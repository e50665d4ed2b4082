// Byte records of the printer-wide installed options: the DevOption block
// (stored as printer data, carried inside the printer-wide DevDMode and the
// full DEVMODE, and sent through a private escape) and the installer's
// fixed-settings record, printer data "DD-FixSetting". Both are byte
// contracts: packed, little-endian, 1,504 and 452 bytes.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#define DEVOPTION_SIZE 1504
#define DEVOPTION_TRAY_COUNT 10
#define DEVOPTION_MAX_OPTIONS 64
inline constexpr DWORD kDevOptionSize = DEVOPTION_SIZE;

#pragma pack(push, 1)

// One input tray of the DevOption block.
struct DevOptionTray {
  char keyword[32];  // the paper source as the model lists it
  LONG trayId;
  SHORT paperId;
  WORD trayFlag;  // the orientation id; 1 in the default
  SHORT mediaType;
  SHORT mediaWeight;
  SHORT mediaColor;
  BYTE prePunched;
  BYTE reserved2;
};
static_assert(sizeof(DevOptionTray) == 48);
static_assert(offsetof(DevOptionTray, paperId) == 36);
static_assert(offsetof(DevOptionTray, mediaType) == 40);
static_assert(offsetof(DevOptionTray, mediaWeight) == 42);
static_assert(offsetof(DevOptionTray, mediaColor) == 44);
static_assert(offsetof(DevOptionTray, prePunched) == 46);

// The printer-wide installed options and device settings (1,504 bytes, packed).
// Field names are PascalCase throughout, after the item each field keeps.
// Other names of the same fields: byte 480 `nEncryptionKey`, 482
// `byEncryptionKey`, 556 `nEncryptionKeyLen`, 560 `bAutoAcquisition`, 562
// `nAcqAddressMode`, 564 `szAcqAddress`, 962 `bVerifyAuthentic`, 964
// `bPopupAuthenticDlg`; the item behind 976 is `Overlay_Shared`.
struct DevOption {
  DevOptionTray InTrayInfo[DEVOPTION_TRAY_COUNT];
  SHORT EncryptionKey;             // 480: device key flag ("EncryptionKey")
  BYTE EncryptionKeyData[73];      // 482: enciphered printer-encryption key
  BYTE reserved555;
  SHORT EncryptionKeyLen;          // 556
  BYTE Tellarex;                   // 558: the device-management tool, 0 "WebConnection"
  BYTE reserved559;
  SHORT AutoAcquisition;           // 560
  BYTE CustomAcquisition;          // 562: address mode, 0 the printer's port, 2 the address below
  BYTE reserved563;
  WCHAR IPAddress[64];             // 564: the device's address when the mode is 2
  DWORD OptionCount;               // 692: installed options in use, at most 64
  DWORD OptionIndex[DEVOPTION_MAX_OPTIONS];  // 696: value index of installed option k
  SHORT EMFSpool;                  // 952
  SHORT DisplayConstMsg;           // 954
  SHORT UseServerForm;             // 956
  SHORT FirstSheetAll;             // 958
  SHORT HardSecurityMode;          // 960
  SHORT VerifyAuthentic;           // 962
  SHORT PopupAuthenticDlg;         // 964
  SHORT ConfirmFaxNumber;          // 966
  SHORT FixSecurePrint;            // 968: 1 forces secure printing in fixed-secure-print mode 1
  BYTE reserved970[6];
  SHORT OverlayShared;             // 976: the shared overlay folder is switched on
  WCHAR OverlaySharedFolder[261];  // 978: its path
  DWORD OverlaySharedCheck;        // 1500: 17 readable and writable, 1 readable only, 0 neither or not tested
};
static_assert(sizeof(DevOption) == DEVOPTION_SIZE);
static_assert(offsetof(DevOption, EncryptionKey) == 480);
static_assert(offsetof(DevOption, EncryptionKeyData) == 482);
static_assert(offsetof(DevOption, EncryptionKeyLen) == 556);
static_assert(offsetof(DevOption, Tellarex) == 558);
static_assert(offsetof(DevOption, AutoAcquisition) == 560);
static_assert(offsetof(DevOption, CustomAcquisition) == 562);
static_assert(offsetof(DevOption, IPAddress) == 564);
static_assert(offsetof(DevOption, OptionCount) == 692);
static_assert(offsetof(DevOption, OptionIndex) == 696);
static_assert(offsetof(DevOption, EMFSpool) == 952);
static_assert(offsetof(DevOption, ConfirmFaxNumber) == 966);
static_assert(offsetof(DevOption, FixSecurePrint) == 968);
static_assert(offsetof(DevOption, OverlayShared) == 976);
static_assert(sizeof(DevOption) == kDevOptionSize);
static_assert(alignof(DevOption) == 1);
static_assert(std::is_standard_layout_v<DevOption> && std::is_trivially_copyable_v<DevOption>);
static_assert(offsetof(DevOption, InTrayInfo) == 0);
static_assert(offsetof(DevOptionTray, trayFlag) == 38);
static_assert(offsetof(DevOptionTray, reserved2) == 47);
static_assert(offsetof(DevOption, reserved555) == 555);
static_assert(offsetof(DevOption, reserved563) == 563);
static_assert(offsetof(DevOption, DisplayConstMsg) == 954);
static_assert(offsetof(DevOption, UseServerForm) == 956);
static_assert(offsetof(DevOption, FirstSheetAll) == 958);
static_assert(offsetof(DevOption, HardSecurityMode) == 960);
static_assert(offsetof(DevOption, VerifyAuthentic) == 962);
static_assert(offsetof(DevOption, PopupAuthenticDlg) == 964);
static_assert(offsetof(DevOption, reserved970) == 970);
static_assert(offsetof(DevOption, OverlaySharedFolder) == 978);
static_assert(offsetof(DevOption, OverlaySharedCheck) == 1500);

// The two texts of the record, read and written by copy: packed, they are
// not aligned for WCHAR. The device address typed in by hand (used when
// CustomAcquisition is 2) and the overlay shared folder's path.
inline constexpr DWORD kDevOptionAcqAddressUnits = sizeof(DevOption::IPAddress) / sizeof(WCHAR);
inline constexpr DWORD kDevOptionSharedFolderUnits = sizeof(DevOption::OverlaySharedFolder) / sizeof(WCHAR);
static_assert(kDevOptionAcqAddressUnits == 64 && kDevOptionSharedFolderUnits == 261);

// The typed device address, always terminated.
inline void DevOptionGetAcqAddress(const DevOption& d, WCHAR (&out)[kDevOptionAcqAddressUnits + 1]) {
  std::memcpy(out, reinterpret_cast<const BYTE*>(&d) + offsetof(DevOption, IPAddress), sizeof d.IPAddress);
  out[kDevOptionAcqAddressUnits] = 0;
}
// Sets the typed device address: at most `limit` units of `text`, the rest zero.
inline void DevOptionSetAcqAddress(DevOption& d, const WCHAR* text, DWORD limit) {
  BYTE* at = reinterpret_cast<BYTE*>(&d) + offsetof(DevOption, IPAddress);
  std::memset(at, 0, sizeof d.IPAddress);
  for (DWORD i = 0; text && text[i] && i < limit && i < kDevOptionAcqAddressUnits; ++i)
    std::memcpy(at + 2 * i, &text[i], 2);
}
// The shared folder's path, always terminated.
inline void DevOptionGetSharedFolder(const DevOption& d, WCHAR (&out)[kDevOptionSharedFolderUnits + 1]) {
  std::memcpy(out, reinterpret_cast<const BYTE*>(&d) + offsetof(DevOption, OverlaySharedFolder),
              sizeof d.OverlaySharedFolder);
  out[kDevOptionSharedFolderUnits] = 0;
}
inline void DevOptionSetSharedFolder(DevOption& d, const WCHAR* path) {
  BYTE* at = reinterpret_cast<BYTE*>(&d) + offsetof(DevOption, OverlaySharedFolder);
  std::memset(at, 0, sizeof d.OverlaySharedFolder);
  for (DWORD i = 0; path && path[i] && i < kDevOptionSharedFolderUnits - 1; ++i) std::memcpy(at + 2 * i, &path[i], 2);
}
inline DWORD DevOptionGetSharedCheck(const DevOption& d) { return d.OverlaySharedCheck; }
inline void DevOptionSetSharedCheck(DevOption& d, DWORD v) { d.OverlaySharedCheck = v; }

#define FIXSETTING_MAX_ROWS 7
#define FIXSETTING_SIZE 452

struct FixSettingRow {
  char key[32];
  char value[32];
};

// Printer data "DD-FixSetting": settings an installer fixed for the printer.
struct FixSettingRecord {
  DWORD count;
  FixSettingRow rows[FIXSETTING_MAX_ROWS];
};
static_assert(sizeof(FixSettingRow) == 64);
static_assert(sizeof(FixSettingRecord) == FIXSETTING_SIZE);
static_assert(offsetof(FixSettingRecord, rows) == 4);

#pragma pack(pop)

// The built-in DevOption before the model description adjusts it.
inline void DevOptionLoadBuiltInDefaults(DevOption& block) {
  std::memset(&block, 0, sizeof block);
  for (DevOptionTray& tray : block.InTrayInfo) {
    tray.paperId = 9;
    tray.trayFlag = 1;
    tray.mediaType = 256;
    tray.mediaWeight = 257;
    tray.mediaColor = 257;
    tray.prePunched = 0;
  }
  block.AutoAcquisition = 1;
  block.DisplayConstMsg = 1;
  // Bytes 972, 974 and 975 of the span that belongs to the device features.
  block.reserved970[2] = 1;
  block.reserved970[4] = 1;
  block.reserved970[5] = 1;
}
