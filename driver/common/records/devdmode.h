// The printer-wide settings block (DevDMode) and the installed-options block
// it carries (DevOption). Both are stored as printer data, travel inside the
// full settings record and cross to the rendering core by escape, so their
// layouts are byte contracts: 1,780 and 1,504 bytes, packed, little-endian.
//
// DevOption is declared once, with its checks and built-in defaults, in
// records/devoption.h; this header adds the block around it and its
// defaults.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "records/devoption.h"

inline constexpr DWORD kDevDModeSize = 1780;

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

