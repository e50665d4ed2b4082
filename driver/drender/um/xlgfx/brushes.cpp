// Pens, brushes, raster patterns, the watermark screen and the raster-operation mapping.
#include <cstring>

#include "xlgfx/xlgfx.h"
#include "xlgfx/xlgfx_internal.h"

namespace {

// Hatch rows, 8 x 8, bit 1 white; index 0 unused.
const BYTE kHatches[7][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 horizontal
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // 2 vertical
    {0x7E, 0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F},  // 3 backward diagonal
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},  // 4 forward diagonal
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // 5 cross
    {0x7E, 0x3C, 0x99, 0xC3, 0xC3, 0x99, 0x3C, 0x7E},  // 6 diagonal cross
};

// The ternary raster-operation codes of the sixteen GDI mix modes, in mode
// order (the operation index is the code's third byte).
const DWORD kMixRops[16] = {
    0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009, 0x005A0049, 0x005F00E9,
    0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229, 0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062,
};

// The watermark screen as delta rows: 16 rows of 4 bytes, F0 F0 00 00 for
// rows 0-3 and 8-11, 0F 0F 00 00 for rows 4-7 and 12-15; a changed row is
// one command replacing its first two bytes, an unchanged one is empty.
const BYTE kWatermarkDeltaRows[44] = {
    0x03, 0x00, 0x20, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 0-3
    0x03, 0x00, 0x20, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 4-7
    0x03, 0x00, 0x20, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 8-11
    0x03, 0x00, 0x20, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 12-15
};

// ReadRastPattern's attributes and operator; the caller's 254 is delta row.
XLSeq& ReadRastHead(XLSeq& s, WORD startLine, WORD blockHeight, BYTE compressMode) {
  XL_PutBlockHead(s, startLine, blockHeight, compressMode == 254 ? XL_COMPRESS_DELTAROW : compressMode);
  return s.Op(XLOP_ReadRastPattern);
}

// Appends the selection without sending it, so that XL_EndPatternAndSelect can put it in the same
// sequence as the end of the definition. The cast keeps the id's bits: ids from 0x8000 up travel
// as negative numbers.
XLSeq& SelectPatternId(XLSeq& s, WORD id) {
  return s.SInt16(static_cast<SHORT>(id)).Attr(XLA_PatternSelectID).Op(XLOP_SetBrushSource);
}

BOOL SelectPatternId(XLGfx* g, WORD id) {
  XLSeq s(g->w);
  return SelectPatternId(s, id).Send();
}

// A pattern brush is invisible when the palette it is drawn with holds only
// white; whether its bitmap is white is the white-pattern list's business.
void SetPatternInvisible(XLGfx* g) {
  g->cache.brushInvisible = g->cache.colorSpace.kind == GFX_SPACE_PALETTE && !g->cache.paletteNonWhite;
}

}  // namespace

// The result points at eight static bytes that the caller must not free; an index outside 1 to 6
// gives null.
const BYTE* Gfx_HatchPattern(int index) { return index >= 1 && index <= 6 ? kHatches[index] : nullptr; }

// Direction 1 turns a mix mode (1 to 16) into its full ternary code; any other direction goes back
// from a code to the mode. Mode 13 gives 0x00F00021, and that code's third byte, 0xF0, gives 13
// again. Values without a counterpart give -1, so a caller has to test for it.
LONG Gfx_MapRop2Rop3(LONG value, int direction) {
  if (direction == 1) return value >= 1 && value <= 16 ? static_cast<LONG>(kMixRops[value - 1]) : -1;
  // Only the third byte is compared, so a code whose low word differs from the table's still finds
  // its mode.
  const DWORD index = (DWORD(value) >> 16) & 0xFF;
  for (LONG i = 0; i < 16; ++i) {
    if (((kMixRops[i] >> 16) & 0xFF) == index) return i + 1;
  }
  return -1;
}

// The background operation is compared as the bare index byte 0xAA (leave the destination alone),
// not as the full code that Gfx_MapRop2Rop3 returns.
BOOL Gfx_IsTransparentHatch(LONG foregroundRop3, LONG backgroundRop3, LONG brushKind) {
  return foregroundRop3 != backgroundRop3 && backgroundRop3 == 0xAA && brushKind == GFX_REALIZED_HATCH;
}

// ---- pens ----------------------------------------------------------------------------------------

BOOL Gfx_SelectPen(XLGfx* g, const LineAttrsRecord* attrs, COLORREF colour, const LineTransform* transform,
                   DWORD flags) {
  if (!attrs) {
    XL_SetPenSource(g, nullptr, TRUE);
    return FALSE;
  }
  const BOOL grey = g->job.colorMode == 1;
  // The colour space goes first because the pen colour sent below is read in it: one byte for
  // grey, three for RGB.
  XL_SetColorSpace(g, grey ? XL_SPACE_GREY : XL_SPACE_RGB, nullptr, 0);
  PenRecord pen{};
  if (!Gfx_ConvertLineAttrs(g->w->resX, attrs, transform, &pen)) return FALSE;

  // A COLORREF holds red in its lowest byte: 0x00332211 splits into 0x11, 0x22 and 0x33.
  const BYTE r = static_cast<BYTE>(colour), gr = static_cast<BYTE>(colour >> 8), b = static_cast<BYTE>(colour >> 16);
  BYTE bytes[3] = {r, gr, b};
  if (grey) {
    BYTE level = Gfx_GreyLevel(r, gr, b);
    const BOOL ui = g->uiDrawing && *g->uiDrawing;
    // Black printing turns a grey level other than white into full black: 128 becomes 0, while 255
    // stays 255. Mode 2 also asks for the forced flag, and drawing marked as user interface keeps
    // its greys.
    if (g->job.printBlack && (flags & GFX_PEN_BLACK_ALLOWED) && !ui && level != 255 &&
        (g->job.printBlackMode != 2 || (flags & GFX_PEN_BLACK_FORCED))) {
      level = 0;
    }
    bytes[0] = level;
  }
  BOOL ok = XL_SetPenSource(g, bytes, FALSE);
  // The call stands before "&& ok" here and below, so a failed step does not stop the later ones
  // from being sent, yet the failure still reaches the result.
  ok = XL_SelectPenWidth(g, pen.width) && ok;
  ok = XL_SelectLineCap(g, pen.cap) && ok;
  ok = XL_SelectLineJoin(g, pen.join) && ok;
  if (pen.dashCount > 0) {
    WORD dashes[PEN_MAX_DASHES];
    // The count is cut to the size of the local array, so extra dashes are dropped rather than
    // written past its end.
    const DWORD n = pen.dashCount < PEN_MAX_DASHES ? pen.dashCount : PEN_MAX_DASHES;
    for (DWORD i = 0; i < n; ++i) dashes[i] = ClampU16(pen.dashes[i]);
    ok = XL_SelectLineDash(g, 0, dashes, static_cast<LONG>(n)) && ok;
  } else {
    // A solid pen makes a call of its own, so that the dashes of an earlier pen do not stay in
    // force.
    ok = XL_SetLineDash(g, nullptr, -1) && ok;
  }
  return ok;
}

// ---- brushes -------------------------------------------------------------------------------------

BOOL XL_SetBrushSource(XLGfx* g, const BYTE* bytes, WORD width, WORD height, DWORD patternSize, BOOL null) {
  GfxCache& c = g->cache;
  if (null || !bytes) {
    // A null brush does not count as invisible here; XL_Text tests for the null kind separately.
    c.brushInvisible = 0;
    if (Gfx_BrushMatches(g, GFX_BRUSH_NULL, nullptr, 0)) return TRUE;
    Gfx_RememberBrush(g, GFX_BRUSH_NULL, nullptr, 0);
    return XLSeq(g->w).UByte(0).Attr(XLA_NullBrush).Op(XLOP_SetBrushSource).Send();
  }
  if (patternSize == 0) {
    if (g->job.colorMode == 1) {
      c.brushInvisible = bytes[0] == 0xFF;
      if (Gfx_BrushMatches(g, GFX_BRUSH_GREY, bytes, 1)) return TRUE;
      Gfx_RememberBrush(g, GFX_BRUSH_GREY, bytes, 1);
      return XLSeq(g->w).UByte(bytes[0]).Attr(XLA_GrayLevel).Op(XLOP_SetBrushSource).Send();
    }
    c.brushInvisible = bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF;
    if (Gfx_BrushMatches(g, GFX_BRUSH_RGB, bytes, 3)) return TRUE;
    Gfx_RememberBrush(g, GFX_BRUSH_RGB, bytes, 3);
    return XLSeq(g->w).UByteArray(bytes, 3).Attr(XLA_RGBColor).Op(XLOP_SetBrushSource).Send();
  }
  // Fewer bytes than rows would make a row zero bytes long.
  if (height == 0 || patternSize < height) return FALSE;
  SetPatternInvisible(g);
  // Without a new bitmap, the pattern defined earlier under nextPatternId is only selected again.
  if (!c.newPattern) return XL_SelectPattern(g);
  const WORD id = c.nextPatternId;
  BOOL ok = XL_DefineRasterPattern(g, id, bytes, patternSize, width, height);
  ok = SelectPatternId(g, id) && ok;
  // The bitmap is now with the printer, so later calls take the short path above until someone
  // sets newPattern again.
  c.newPattern = 0;
  const BYTE value[2] = {static_cast<BYTE>(id), static_cast<BYTE>(id >> 8)};
  // Recorded as GFX_BRUSH_PATTERN_NEW, while XL_SelectPattern looks for GFX_BRUSH_PATTERN with the
  // same two id bytes, low byte first.
  Gfx_RememberBrush(g, GFX_BRUSH_PATTERN_NEW, value, 2);
  return ok;
}

// Opens a definition. Rows must follow through ReadRastPattern, and then EndRastPattern, before
// the pattern can be selected.
BOOL XL_BeginRastPattern(XLGfx* g, WORD id, WORD sourceWidth, WORD sourceHeight, WORD destWidth, WORD destHeight,
                         int colourKind, BYTE colourMapping) {
  XLSeq s(g->w);
  XL_PutImageHead(s, colourMapping, colourKind, sourceWidth, sourceHeight, destWidth, destHeight);
  s.SInt16(static_cast<SHORT>(id)).Attr(XLA_PatternDefineID);
  // With page persistence the definition ends with the page, so a later page has to define the
  // pattern again.
  s.UByte(XL_PATTERN_PAGE).Attr(XLA_PatternPersistence);
  s.Op(XLOP_BeginRastPattern);
  const BYTE value[2] = {static_cast<BYTE>(id), static_cast<BYTE>(id >> 8)};
  Gfx_RememberBrush(g, GFX_BRUSH_PATTERN_NEW, value, 2);
  return s.Send();
}

// Sends one block of rows into the open definition and leaves it open, so a tall bitmap can go in
// several blocks, each with its own start line.
BOOL XL_ReadRastPattern(XLGfx* g, const BYTE* bytes, WORD startLine, WORD blockHeight, DWORD count,
                        BYTE compressMode) {
  if (!bytes && count) return FALSE;
  XLSeq s(g->w);
  return ReadRastHead(s, startLine, blockHeight, compressMode).DataLengthFor(count).Data(bytes, count).Send();
}

// Defines a whole uncompressed 1-bit pattern, from begin to end, but does not select it. The input
// rows are packed and the printer's rows are multiples of four bytes: 8 bytes in 8 rows give
// rowBytes 1, padded 4 and a total of 32.
BOOL XL_DefineRasterPattern(XLGfx* g, WORD id, const BYTE* bytes, DWORD count, WORD width, WORD height) {
  if (!bytes || height == 0 || count < height) return FALSE;
  const DWORD rowBytes = count / height;
  const DWORD padded = (rowBytes + 3) & ~DWORD(3);
  const DWORD64 total = DWORD64(padded) * height;
  // Rounding up can wrap for a row length near the top of the DWORD range, which shows as padded
  // being smaller than rowBytes. The total is worked out in 64 bits for the same reason.
  if (padded < rowBytes || total > 0xFFFFFFFFull) return FALSE;
  // The pattern covers 8 units times the scale on the page: scale 4 gives 32 by 32.
  const WORD dest = static_cast<WORD>(8 * g->job.patternScale);
  BOOL ok = XL_BeginRastPattern(g, id, width, height, dest, dest, 1, XL_MAPPING_INDEXED);
  XLSeq s(g->w);
  // The length announced here must equal what the loop puts out, height rows of padded bytes, or
  // the printer would take operators for data.
  ReadRastHead(s, 0, height, XL_COMPRESS_NONE).DataLengthFor(static_cast<DWORD>(total));
  static const BYTE kZeros[4] = {};
  for (WORD row = 0; row < height; ++row) {
    s.Data(bytes + DWORD(row) * rowBytes, rowBytes).Data(kZeros, padded - rowBytes);
  }
  s.Op(XLOP_EndRastPattern);
  return s.Send() && ok;
}

// Selects nextPatternId, so the open definition must have been begun under that id, as
// XL_BeginPattern does.
BOOL XL_EndPatternAndSelect(XLGfx* g) {
  XLSeq s(g->w);
  return SelectPatternId(s.Op(XLOP_EndRastPattern), g->cache.nextPatternId).Send();
}

BOOL XL_SelectPattern(XLGfx* g) {
  const WORD id = g->cache.nextPatternId;
  const BYTE value[2] = {static_cast<BYTE>(id), static_cast<BYTE>(id >> 8)};
  if (Gfx_BrushMatches(g, GFX_BRUSH_PATTERN, value, 2)) return TRUE;
  Gfx_RememberBrush(g, GFX_BRUSH_PATTERN, value, 2);
  return SelectPatternId(g, id);
}

BOOL XL_BeginPattern(XLGfx* g, WORD sourceWidth, WORD sourceHeight, WORD destWidth, WORD destHeight, int colourKind,
                     BYTE colourMapping) {
  return XL_BeginRastPattern(g, g->cache.nextPatternId, sourceWidth, sourceHeight, destWidth, destHeight, colourKind,
                             colourMapping);
}

// Only scales 4 and 8 enlarge the destination. The product is formed as a LONG and then clamped:
// 20000 times 4 is 80000, which would wrap to 14464 in a WORD.
BOOL XL_BeginPatternScaled(XLGfx* g, WORD sourceWidth, WORD sourceHeight, WORD destWidth, WORD destHeight,
                           int colourKind, BYTE colourMapping) {
  const WORD k = g->job.patternScale;
  if (k == 4 || k == 8) {
    destWidth = ClampU16(LONG(destWidth) * k);
    destHeight = ClampU16(LONG(destHeight) * k);
  }
  return XL_BeginPattern(g, sourceWidth, sourceHeight, destWidth, destHeight, colourKind, colourMapping);
}

// ---- the watermark screen ---------------------------------------------------------------------

BOOL Gfx_SelectWatermarkPattern(XLGfx* g, COLORREF colour, BOOL poster, LONG restoreScaleX, LONG restoreScaleY) {
  // Pattern kind 3 sets the screen up in the page's default coordinates. The origin and scale
  // changed here are put back at the end, and a poster leaves the scale alone both times.
  const BOOL pageSpace = g->job.patternKind == 3;
  BOOL ok = TRUE;
  if (pageSpace) {
    ok = XL_SetPageDefaultCTM(g->w) && ok;
    if (!poster) ok = XL_SetPageScale(g->w, 1000000, 1000000) && ok;
  }
  const BYTE r = static_cast<BYTE>(colour), gr = static_cast<BYTE>(colour >> 8), b = static_cast<BYTE>(colour >> 16);
  if (g->job.colorMode == 1) {
    // Entry 0 is the ink and entry 1 is white, so a 0 bit in the screen prints the watermark
    // colour.
    const BYTE palette[2] = {Gfx_GreyLevel(r, gr, b), 0xFF};
    ok = XL_SetColorSpace(g, XL_SPACE_GREY, palette, 2) && ok;
  } else {
    const BYTE palette[6] = {r, gr, b, 0xFF, 0xFF, 0xFF};
    ok = XL_SetColorSpace(g, XL_SPACE_RGB, palette, 6) && ok;
  }
  ok = XL_BeginRastPattern(g, g->cache.nextPatternId, 16, 16, 16, 16, 1, XL_MAPPING_INDEXED) && ok;
  if (g->job.patternKind == 2) {
    // Sixteen rows of 16 pixels, padded to four bytes each, make 64 bytes; all bits are 0, so the
    // whole cell is ink.
    static const BYTE kInk[64] = {};
    ok = XL_ReadRastPattern(g, kInk, 0, 16, sizeof kInk, XL_COMPRESS_NONE) && ok;
  } else {
    ok = XL_ReadRastPattern(g, kWatermarkDeltaRows, 0, 16, sizeof kWatermarkDeltaRows, XL_COMPRESS_DELTAROW) && ok;
  }
  ok = XL_EndPatternAndSelect(g) && ok;
  // The screen now holds the current pattern id: the next pattern brush has
  // to define its own bitmap again.
  g->cache.newPattern = 1;
  if (pageSpace) {
    // The origin goes back before the scale, and only after the pattern has been selected in page
    // space.
    ok = XL_SetPageOrigin(g->w, g->w->originX, g->w->originY) && ok;
    if (!poster) ok = XL_SetPageScale(g->w, restoreScaleX, restoreScaleY) && ok;
  }
  // Both modes are set to transparent so that the white part of the screen does not cover what
  // lies below it.
  ok = XL_SetPaintTxMode(g, XL_TX_TRANSPARENT) && ok;
  return XL_SetSourceTxMode(g, XL_TX_TRANSPARENT) && ok;
}
