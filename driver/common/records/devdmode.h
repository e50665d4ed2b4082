// The printer-wide settings block (DevDMode) and the installed-options block
// it carries (DevOption). Both are stored as printer data, travel inside the
// full settings record and cross to the rendering core by escape, so their
// layouts are byte contracts: 1,780 and 1,504 bytes, packed, little-endian.
//
// DevOption is declared once, with the model's installed-option code that
// writes its defaults (model/device_options_record.h); this header adds the
// checks on every offset that the printer-wide block names, the block around
// it and the built-in defaults of both.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "model/device_options_record.h"

inline constexpr DWORD kDevOptionSize = 1504;
inline constexpr DWORD kDevDModeSize = 1780;

// ---- DevOption: the offsets the layout names --------------------------------------
static_assert(sizeof(DevOption) == kDevOptionSize);
static_assert(alignof(DevOption) == 1);
static_assert(std::is_standard_layout_v<DevOption> && std::is_trivially_copyable_v<DevOption>);
static_assert(sizeof(DevOptionTray) == 48);
static_assert(offsetof(DevOption, trays) == 0);
static_assert(offsetof(DevOptionTray, trayFlag) == 38);
static_assert(offsetof(DevOptionTray, reserved2) == 47);
static_assert(offsetof(DevOption, reserved555) == 555);
static_assert(offsetof(DevOption, reserved563) == 563);
static_assert(offsetof(DevOption, displayConstMsg) == 954);
static_assert(offsetof(DevOption, useServerForm) == 956);
static_assert(offsetof(DevOption, firstSheetAll) == 958);
static_assert(offsetof(DevOption, hardSecurityMode) == 960);
static_assert(offsetof(DevOption, verifyAuthentic) == 962);
static_assert(offsetof(DevOption, popupAuthenticDlg) == 964);
static_assert(offsetof(DevOption, reserved970) == 970);
static_assert(offsetof(DevOption, reserved978) == 978);

#pragma pack(push, 1)

// One CIE chromaticity triple of the halftone colour description.
struct DevCieTriple {
  LONG x;
  LONG y;
  LONG Y;
};

// The halftone header: the layout of the system's DEVHTINFO record, a
// COLORINFO behind three words (132 bytes, all 32-bit values).
struct DevHalftoneInfo {
  DWORD HTFlags;
  DWORD HTPatternSize;
  DWORD DevPelsDPI;
  DevCieTriple Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LONG RedGamma, GreenGamma, BlueGamma;
  LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
      MagentaInYellowDye;
};

// The printer-wide block (1,780 bytes).
struct DevDMode {
  DevHalftoneInfo halftone;  // 0
  DevOption devOption;       // 132
  char userName[81];         // 1636: ANSI code page, at most 80 characters
  WCHAR hostName[17];        // 1717: at most 16 units and the terminator
  char accessNumber[5];      // 1751
  BYTE jobState[24];         // 1756: copied whole into the rendering core's per-job state
};

#pragma pack(pop)

static_assert(sizeof(DevCieTriple) == 12);
static_assert(sizeof(DevHalftoneInfo) == 132);
static_assert(offsetof(DevHalftoneInfo, Red) == 12);
static_assert(offsetof(DevHalftoneInfo, Cyan) == 48);
static_assert(offsetof(DevHalftoneInfo, AlignmentWhite) == 84);
static_assert(offsetof(DevHalftoneInfo, RedGamma) == 96);
static_assert(offsetof(DevHalftoneInfo, MagentaInCyanDye) == 108);
static_assert(offsetof(DevHalftoneInfo, MagentaInYellowDye) == 128);
static_assert(sizeof(DevDMode) == kDevDModeSize);
static_assert(alignof(DevDMode) == 1);
static_assert(std::is_standard_layout_v<DevDMode> && std::is_trivially_copyable_v<DevDMode>);
static_assert(offsetof(DevDMode, devOption) == 132);
static_assert(offsetof(DevDMode, userName) == 1636);
static_assert(offsetof(DevDMode, hostName) == 1717);
static_assert(offsetof(DevDMode, accessNumber) == 1751);
static_assert(offsetof(DevDMode, jobState) == 1756);

// ---- built-in defaults ------------------------------------------------------------------

// The halftone defaults of a fresh printer-wide block. The cyan Y value is
// 65534, unlike the other primaries.
inline constexpr DevHalftoneInfo kDevHalftoneDefaults = {
    2, 7, 0,
    {6810, 3050, 0}, {2260, 6550, 0}, {1810, 500, 0}, {2000, 2450, 65534},
    {5210, 2100, 0}, {4750, 5100, 0}, {3324, 3474, 10000},
    10000, 10000, 10000,
    1422, 952, 787, 495, 324, 248,
};

// The built-in DevOption before the model description adjusts it.
inline void DevOptionLoadBuiltInDefaults(DevOption& block) {
  std::memset(&block, 0, sizeof block);
  for (DevOptionTray& tray : block.trays) {
    tray.paperId = 9;
    tray.trayFlag = 1;
    tray.mediaType = 256;
    tray.mediaWeight = 257;
    tray.mediaColor = 257;
    tray.prePunched = 0;
  }
  block.autoAcquisition = 1;
  block.displayConstMsg = 1;
  // Bytes 972, 974 and 975 of the span that belongs to the device features.
  block.reserved970[2] = 1;
  block.reserved970[4] = 1;
  block.reserved970[5] = 1;
}
