// TrueType fonts downloaded into the printer as outlines: the font header
// with its GT segment, the class 1 TrueType characters (composites sent as
// the simple glyphs they make), the cmap lookup and the face of a collection.
//
// The font image is outside input (an application's font file): every table,
// subtable, index and offset is checked against the image before it is read,
// and a font that fails a check is refused (nothing sent, 0 returned).
#pragma once

#include <vlmplat/gdifont.h>

#include "xlgfx/xlfont.h"

// The per-font data kept in FONTOBJ::pvConsumer while GDI keeps the font
// realised. Allocated with GlobalAlloc; its first three fields are those the
// core's DrvDestroyFont frees (the flag and the cmap copy).
struct TrueTypeFontCache {
  DWORD reserved;
  DWORD metricsRead;
  BYTE* cmapCopy;  // GlobalAlloc'd copy of the format 4 subtable
  DWORD cmapLength;
  WORD segCount;
  WORD segCountX2;
  WORD startCodeOffset;  // segCountX2 + 16
  WORD endCodeOffset;    // 14
  WORD idDeltaOffset;    // 2 x segCountX2 + 16
  WORD encodingId;
  WORD indexToLocFormat;
  WORD numGlyphs;
  WORD numberOfHMetrics;
  DWORD cmapOffset, cmapSize;
  DWORD locaOffset, locaSize;
  DWORD glyfOffset, glyfSize;
  DWORD hmtxOffset, hmtxSize;
};

// The glyph index of a character code in a format 4 subtable of `length`
// bytes; 0 when no segment holds the code or the subtable's arithmetic leads
// outside it.
WORD Font_Cmap4Lookup(const BYTE* subtable, DWORD length, WORD segCount, WORD encodingId, WORD code);

// The glyph's offset and length in the glyf table; false when the index or
// the loca entries lie outside their tables, or the glyph outside glyf.
BOOL Font_GetGlyphLocation(const TrueTypeImage* image, const TrueTypeFontCache* cache, WORD glyph, DWORD* offset,
                           DWORD* length);

// Byte offset of the face inside a TrueType collection whose family name
// (name ID 1, platform 3, encoding 1, a language the character set accepts)
// equals `family`; the first face's offset otherwise. 0 for a collection that
// cannot be read.
DWORD Font_FindCollectionFace(const BYTE* file, DWORD size, const WCHAR* family, BYTE charSet);

// The GT segment, in pieces of at most 65,535 bytes each: its length with its
// 6-byte head, 0 when the font has none of the six tables. Sends nothing when
// measuring.
DWORD Font_SendGTSegment(XLFont* f, const TrueTypeImage* image, BOOL measuring);

// The font header: descriptor, BR segment (bitmap) or GT (from the image, when
// there is one) and GC segments, the null segment. Measuring: the header's
// size (32 for a bitmap font, else 34 + the GT segment); sending: 0.
DWORD Font_DownloadHeader(XLFont* f, const char* name, const TrueTypeImage* image, BOOL bitmap, SHORT resoH,
                          SHORT resoV, BOOL measuring);

// One character from the image, a composite glyph as the one simple glyph
// its components make where they are placed (no component goes out on its
// own). Returns the bytes of glyph data sent or measured; 0 with nothing
// sent for a font without a usable format 4 cmap, a glyph index beyond the
// font, or a malformed glyph. The cache is created in font->pvConsumer when missing.
// The default character is glyph 0 (.notdef), sent with code 0xFFFF.
DWORD Font_DownloadTrueTypeChar(XLFont* f, FONTOBJ* font, const char* name, WORD code, HGLYPH glyph,
                                BOOL defaultChar, const TrueTypeImage* image, BOOL glyphIndexText, BOOL measuring);

// Frees the cache of a font object (DrvDestroyFont's part).
void Font_FreeTrueTypeCache(FONTOBJ* font);
