// The printer's resident fonts described in GDI terms: one record per device
// font, loaded from the font resource library when a font is first asked for
// after DrvEnablePDEV (a job without device-font text never needs them) and
// freed at DrvDisablePDEV. Text output substitutes them for TrueType fonts;
// the font hooks answer from them.
#pragma once

#include <vlmplat/gdifont.h>

#include "pdev/corepdev.h"

#define DEVICE_FONT_MAX 128

struct DeviceFontRecord {
  IFIMETRICS* ifi;          // own copy with its names; null when loading failed
  FD_GLYPHSET* glyphSet;    // native form; null for other character sets
  FLOATOBJ_XFORM lastXform; // of the font object last queried
  WORD widthBytes;          // 0 without a width table
  WORD* widths;             // chFirstChar..chLastChar and one more; null for fixed pitch
  char xlName[17];          // the printer's 16-character name
  WORD symbolSet;
  BYTE boldSim;
  BYTE italicSim;
};

// The number of device fonts of the job's model (at most 128).
ULONG Font_DeviceFontCount(const CorePDEV* pdev);
// The table (loaded on the first call), or null before DrvEnablePDEV and
// after DrvDisablePDEV.
DeviceFontRecord* Font_DeviceFontTable(CorePDEV* pdev);
// The table as far as it is loaded: null until a font was asked for.
inline DeviceFontRecord* Font_LoadedDeviceFontTable(CorePDEV* pdev) {
  return static_cast<DeviceFontRecord*>(pdev->native.deviceFontTable);
}

BOOL Font_InitDeviceFontInfo(CorePDEV* pdev);
BOOL Font_SetupDeviceFonts(CorePDEV* pdev, FullDMode* dm, int event);
void Font_LoadDeviceFontTable(CorePDEV* pdev);
BOOL Font_LoadDeviceFont(CorePDEV* pdev, DeviceFontRecord* record, ULONG number);
void Font_LoadWidthTable(CorePDEV* pdev, ULONG number);
void Font_FreeDeviceFontTable(CorePDEV* pdev);

// Advance width in font units of a glyph of face `face` (counted from 1).
WORD Font_GetGlyphWidth(CorePDEV* pdev, ULONG face, HGLYPH glyph);
IFIMETRICS* Font_QueryFont(CorePDEV* pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID Font_QueryFontTree(CorePDEV* pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG Font_QueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID metrics,
                        ULONG size);
