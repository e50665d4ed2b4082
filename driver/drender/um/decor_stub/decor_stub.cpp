// Stand-ins of the text, font and page-decoration services until they come:
// no device fonts, no text output, nothing drawn.
#include "core/core_internal.h"

BOOL Text_Output(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return TRUE;
}

LONG Font_QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  return static_cast<LONG>(GDI_ERROR);
}

BOOL Font_InitDeviceFontInfo(CorePDEV* p) {
  p->deviceFontCount = 0;
  p->fontCaps = 0;
  p->fontMemory = 0;
  return TRUE;
}

// No device font table is built: DrvQueryFont answers none for every face.
BOOL Font_SetupDeviceFonts(CorePDEV* p, FullDMode*, int mode) {
  if (mode == 1 || mode == 2) {
    p->deviceFontTableCount = 0;
    p->native.deviceFontTable = nullptr;
  }
  return TRUE;
}
