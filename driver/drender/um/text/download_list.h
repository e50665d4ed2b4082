// The fonts and glyphs the printer holds: download names, the selection of a
// downloaded font (or its registration), the per-font glyph map, and bitmap
// characters rendered by the engine. The list is the job's downloaded-font
// table of the writer (xlgfx/xlfont.h).
#pragma once

#include <vlmplat/gdifont.h>

#include "xlgfx/xlfont.h"

// One glyph set of a downloaded font: a bit per 16-bit code, code c at bit
// (31 - c mod 32) of word c / 32.
struct DownloadGlyphSet {
  DWORD key;            // the font key of a bitmap font; 0 for TrueType
  BYTE style;           // face style of a TrueType font
  DWORD glyphIndexText; // glyph-index flag of a TrueType font
  DWORD bits[2048];
};

// "TT<glyph-index flag><face style><face>" or "BP<font key, 8 digits><face>",
// cut after 63 characters.
void Font_MakeDownloadName(DWORD key, BYTE style, BOOL glyphIndexText, const char* face, char* out, DWORD size,
                           BOOL bitmap);
// Whether the list holds the font with a matching glyph set (selects nothing).
BOOL Font_IsDownloaded(XLFont* f, const char* name, DWORD key, BYTE style, BOOL glyphIndexText, BOOL bitmap);
// 1: downloaded before, now current. 0: registered now and current (its header
// and characters are to be sent), or registration failed (none current).
BOOL Font_SelectDownload(XLFont* f, const char* name, DWORD key, BYTE style, BOOL glyphIndexText, BOOL bitmap);
// 1 when the current font's glyph set has the code; otherwise 0, and the code
// is marked unless measuring. 0 when no font is current.
BOOL Font_TestAndMarkGlyph(XLFont* f, WORD code, BOOL measuring);
// One glyph as a bitmap character from the engine's rendering: the bitmap's
// byte count (rows padded to 32 bits); 0 when the glyph has no bitmap.
DWORD Font_DownloadBitmapChar(XLFont* f, const GLYPHPOS* glyph, FONTOBJ* font, const char* name, WORD code,
                              BOOL measuring);
