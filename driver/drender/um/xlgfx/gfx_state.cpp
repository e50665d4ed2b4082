// The graphics-state cache, the blank-page test and the state operators.
#include <cstdlib>
#include <cstring>

#include "xlgfx/xlgfx.h"
#include "xlgfx/xlgfx_internal.h"

namespace {

// Leaves the record with a null pointer and zero length, so freeing it a second time does nothing.
// An unset kind is what makes the next comparison fail and the value be written again.
void FreeRecord(GfxRecord* r) {
  std::free(r->bytes);
  *r = GfxRecord{GFX_UNSET, GFX_UNSET, 0, nullptr};
}

// Takes a private copy, so the caller's buffer may go away afterwards. The old buffer is freed
// before the copy is made, so `bytes` must not point into the record being replaced. With no bytes
// or zero length just the kind and space are kept, which is enough for null, solid and plain
// values.
void Remember(GfxRecord* r, BYTE kind, BYTE space, const BYTE* bytes, WORD length) {
  FreeRecord(r);
  if (length && bytes) {
    r->bytes = static_cast<BYTE*>(std::malloc(length));
    if (!r->bytes) return;  // stays unset: the value is simply written again
    std::memcpy(r->bytes, bytes, length);
    r->length = length;
  }
  r->kind = kind;
  r->space = space;
}

// A zero length matches before either pointer is looked at; a null `bytes` with a non-zero length
// is a mismatch.
BOOL SameBytes(const GfxRecord& r, const BYTE* bytes, WORD length) {
  if (r.length != length) return FALSE;
  if (length == 0) return TRUE;
  return bytes && std::memcmp(r.bytes, bytes, length) == 0;
}

// The state operators of one ubyte attribute.
BOOL UByteOp(XLGfx* g, BYTE value, BYTE attribute, XLOperator op) {
  return XLSeq(g->w).UByte(value).Attr(attribute).Op(op).Send();
}

}  // namespace

// Clears the whole structure without freeing anything, so a context that still holds records has
// to go through Gfx_Release first. `blankMarks` and `uiDrawing` are kept as pointers and read
// later, so both must outlive `g`.
void Gfx_Init(XLGfx* g, XLWriter* w, const GfxJobFacts& job, DWORD* blankMarks, const DWORD* uiDrawing) {
  std::memset(g, 0, sizeof *g);
  g->w = w;
  g->job = job;
  // A scale of 0 would multiply pattern sizes down to nothing, so it is taken as 1.
  if (g->job.patternScale == 0) g->job.patternScale = 1;
  g->blankMarks = blankMarks;
  g->uiDrawing = uiDrawing;
  g->cache.brush.bytes = g->cache.pen.bytes = g->cache.colorSpace.bytes = g->cache.dash.bytes = nullptr;
  g->cache.whitePatterns = nullptr;
  // This call frees the record buffers, so their pointers must already be null here. It also puts
  // in the "unset" values, which zeroes would not express: 0 is a valid ROP and a valid pen width.
  Gfx_ForgetState(g);
}

void Gfx_Release(XLGfx* g) { Gfx_ForgetState(g); }

// Makes every cached value differ from whatever is asked for next, so the next selection of each
// is written out in full. Call it whenever the printer's state can no longer be assumed to match
// the cache.
void Gfx_ForgetState(XLGfx* g) {
  GfxCache& c = g->cache;
  c.paintTxMode = c.sourceTxMode = GFX_UNSET;
  // The ROP and the pen width use -1 because their real values, 0 to 255 and 0 to 65535, leave no
  // spare number inside the range.
  c.rop3 = -1;
  c.penWidth = -1;
  c.lineJoin = c.lineCap = c.fillMode = c.clipMode = GFX_UNSET;
  c.clipState = 0xFFFF;
  // Ids start at 1, as Gfx_MarkPatternWhite ignores id 0. With `newPattern` set, the next pattern
  // brush defines its bitmap instead of relying on an earlier definition.
  c.nextPatternId = 1;
  c.newPattern = 1;
  FreeRecord(&c.brush);
  FreeRecord(&c.pen);
  FreeRecord(&c.colorSpace);
  FreeRecord(&c.dash);
  c.brushInvisible = c.penInvisible = 0;
  c.paletteNonWhite = 0;
  std::free(c.whitePatterns);
  c.whitePatterns = nullptr;
  c.whitePatternCount = c.whitePatternCapacity = 0;
}

// ---- records ---------------------------------------------------------------------------------

void Gfx_RememberBrush(XLGfx* g, BYTE kind, const BYTE* bytes, WORD length) {
  Remember(&g->cache.brush, kind, GFX_UNSET, bytes, length);
}

// A brush asked for as GFX_BRUSH_PATTERN_NEW is refused even when the record holds the same kind,
// so a pattern is selected again after its definition. A null brush has no bytes to compare, so
// its kind decides alone.
BOOL Gfx_BrushMatches(const XLGfx* g, BYTE kind, const BYTE* bytes, WORD length) {
  const GfxRecord& r = g->cache.brush;
  if (r.kind != kind || kind == GFX_UNSET || kind == GFX_BRUSH_PATTERN_NEW) return FALSE;
  if (kind == GFX_BRUSH_NULL) return TRUE;
  return SameBytes(r, bytes, length);
}

void Gfx_RememberPen(XLGfx* g, BYTE kind, const BYTE* bytes, WORD length) {
  Remember(&g->cache.pen, kind, GFX_UNSET, bytes, length);
}

BOOL Gfx_PenMatches(const XLGfx* g, BYTE kind, const BYTE* bytes, WORD length) {
  const GfxRecord& r = g->cache.pen;
  if (r.kind != kind || kind == GFX_UNSET) return FALSE;
  if (kind == GFX_PEN_NULL) return TRUE;
  return SameBytes(r, bytes, length);
}

// The palette is stored for GFX_SPACE_PALETTE alone; for another kind the bytes are dropped, so a
// stray palette argument cannot affect later comparisons.
void Gfx_RememberColorSpace(XLGfx* g, BYTE kind, BYTE space, const BYTE* palette, WORD length) {
  Remember(&g->cache.colorSpace, kind, space, kind == GFX_SPACE_PALETTE ? palette : nullptr,
           kind == GFX_SPACE_PALETTE ? length : 0);
}

// The space is compared as well as the kind: equal palette bytes mean different colours in another
// space.
BOOL Gfx_ColorSpaceMatches(const XLGfx* g, BYTE kind, BYTE space, const BYTE* palette, WORD length) {
  const GfxRecord& r = g->cache.colorSpace;
  if (r.kind != kind || kind == GFX_UNSET || r.space != space) return FALSE;
  if (kind == GFX_SPACE_PLAIN) return TRUE;
  return SameBytes(r, palette, length);
}

void Gfx_RememberDash(XLGfx* g, BYTE kind, const BYTE* values, WORD length) {
  Remember(&g->cache.dash, kind, GFX_UNSET, values, length);
}

BOOL Gfx_DashMatches(const XLGfx* g, BYTE kind, const BYTE* values, WORD length) {
  const GfxRecord& r = g->cache.dash;
  if (r.kind != kind || kind == GFX_UNSET) return FALSE;
  if (kind == GFX_DASH_SOLID) return TRUE;
  return SameBytes(r, values, length);
}

// ---- blank-page test -------------------------------------------------------------------------

BOOL Gfx_PaletteHasNonWhite(BYTE space, const BYTE* palette, DWORD length) {
  if (!palette || length == 0) return FALSE;
  if (space == XL_SPACE_RGB) {
    for (DWORD i = 0; i + 3 <= length; i += 3) {
      if (palette[i] != 0xFF || palette[i + 1] != 0xFF || palette[i + 2] != 0xFF) return TRUE;
    }
    return FALSE;
  }
  for (DWORD i = 0; i < length; ++i) {
    if (palette[i] != 0xFF) return TRUE;
  }
  return FALSE;
}

// Keeps a list of distinct ids: adding one that is present, or removing one that is absent,
// changes nothing.
void Gfx_MarkPatternWhite(XLGfx* g, SHORT id, BOOL add) {
  if (id == 0) return;
  GfxCache& c = g->cache;
  for (WORD i = 0; i < c.whitePatternCount; ++i) {
    if (c.whitePatterns[i] != id) continue;
    if (!add) {
      // Closes the gap so the list stays contiguous. With three ids and i = 1, one SHORT moves
      // down.
      std::memmove(c.whitePatterns + i, c.whitePatterns + i + 1, (c.whitePatternCount - i - 1) * sizeof(SHORT));
      --c.whitePatternCount;
    }
    return;
  }
  if (!add) return;
  if (c.whitePatternCount == c.whitePatternCapacity) {
    if (c.whitePatternCapacity == 0xFFFF) return;
    // Capacity runs 8, 16, 32 and so on. From 32768 doubling gives 65536, which would become 0 in
    // a WORD, hence the cap at 65535.
    DWORD grown = c.whitePatternCapacity ? DWORD(c.whitePatternCapacity) * 2 : 8;
    if (grown > 0xFFFF) grown = 0xFFFF;
    auto* list = static_cast<SHORT*>(std::realloc(c.whitePatterns, grown * sizeof(SHORT)));
    // Without room the pattern just counts as ink: the page is kept.
    if (!list) return;
    c.whitePatterns = list;
    c.whitePatternCapacity = static_cast<WORD>(grown);
  }
  c.whitePatterns[c.whitePatternCount++] = id;
}

// Decides from the cached brush and pen whether painting now would leave ink. One visible side is
// enough: with no brush set and a black pen the answer is TRUE, while a white brush with a null
// pen gives FALSE. Doubtful cases fall through to TRUE, since a wrongly dropped page costs more
// than a blank one.
BOOL Gfx_IsVisibleMark(const XLGfx* g) {
  const GfxCache& c = g->cache;
  if (g->uiDrawing && *g->uiDrawing) return FALSE;
  const BOOL brushUnset = c.brush.kind == GFX_UNSET;
  const BOOL penUnset = c.pen.kind == GFX_UNSET;
  const BOOL brushInvisible = c.brush.kind == GFX_BRUSH_NULL || c.brushInvisible;
  const BOOL penInvisible = c.pen.kind == GFX_PEN_NULL || c.penInvisible;
  if (brushUnset && (penUnset || penInvisible)) return FALSE;
  if (penUnset && brushInvisible) return FALSE;
  if (brushInvisible && penInvisible) return FALSE;
  // The list of white patterns matters just when the pen adds nothing, because a visible pen would
  // mark the page whatever the pattern holds.
  if ((c.brush.kind == GFX_BRUSH_PATTERN || c.brush.kind == GFX_BRUSH_PATTERN_NEW) && penInvisible) {
    const SHORT id = static_cast<SHORT>(c.nextPatternId);
    for (WORD i = 0; i < c.whitePatternCount; ++i) {
      if (c.whitePatterns[i] == id) return FALSE;
    }
  }
  return TRUE;
}

// Bits are only added, so one visible mark is enough to keep its bit set. The test uses the brush
// and pen cached at this moment, so they must be selected before the painting operator calls this.
void Gfx_MarkPage(XLGfx* g, DWORD bit) {
  if (!g->job.stopBlankPaper || !g->blankMarks) return;
  if (Gfx_IsVisibleMark(g)) *g->blankMarks |= bit;
}

// ---- state operators ---------------------------------------------------------------------

BOOL XL_SetPaintTxMode(XLGfx* g, BYTE mode) {
  g->cache.paintTxMode = mode;
  return UByteOp(g, mode, XLA_TxMode, XLOP_SetPaintTxMode);
}

BOOL XL_SetSourceTxMode(XLGfx* g, BYTE mode) {
  g->cache.sourceTxMode = mode;
  return UByteOp(g, mode, XLA_TxMode, XLOP_SetSourceTxMode);
}

BOOL XL_SetROP(XLGfx* g, BYTE rop3) {
  g->cache.rop3 = rop3;
  return UByteOp(g, rop3, XLA_ROP3, XLOP_SetROP);
}

// Brings both transparency modes back to opaque before the ROP. Each call stands to the left of
// `&& ok`, so a failed write does not keep the later operators from being tried, yet the result
// still reports it.
BOOL XL_SelectROP(XLGfx* g, BYTE rop3) {
  BOOL ok = TRUE;
  if (g->cache.paintTxMode != XL_TX_OPAQUE) ok = XL_SetPaintTxMode(g, XL_TX_OPAQUE) && ok;
  if (g->cache.sourceTxMode != XL_TX_OPAQUE) ok = XL_SetSourceTxMode(g, XL_TX_OPAQUE) && ok;
  if (g->cache.rop3 != rop3) ok = XL_SetROP(g, rop3) && ok;
  return ok;
}

BOOL XL_SetPenWidth(XLGfx* g, LONG width) {
  const WORD v = ClampU16(width);
  g->cache.penWidth = v;
  return XLSeq(g->w).UInt16(v).Attr(XLA_PenWidth).Op(XLOP_SetPenWidth).Send();
}

BOOL XL_SelectPenWidth(XLGfx* g, LONG width) {
  // The cache holds the clamped width, so the request is clamped before comparing. Otherwise 70000
  // would differ from the stored 65535 and be written on each call.
  if (g->cache.penWidth == ClampU16(width)) return TRUE;
  return XL_SetPenWidth(g, width);
}

BOOL XL_SetLineJoin(XLGfx* g, BYTE join) {
  g->cache.lineJoin = join;
  return UByteOp(g, join, XLA_LineJoinStyle, XLOP_SetLineJoin);
}

BOOL XL_SetLineCap(XLGfx* g, BYTE cap) {
  g->cache.lineCap = cap;
  return UByteOp(g, cap, XLA_LineCapStyle, XLOP_SetLineCap);
}

BOOL XL_SelectLineJoin(XLGfx* g, BYTE join) { return g->cache.lineJoin == join ? TRUE : XL_SetLineJoin(g, join); }
BOOL XL_SelectLineCap(XLGfx* g, BYTE cap) { return g->cache.lineCap == cap ? TRUE : XL_SetLineCap(g, cap); }

BOOL XL_SetFillModeRaw(XLGfx* g, BYTE mode) {
  g->cache.fillMode = mode;
  return UByteOp(g, mode, XLA_FillMode, XLOP_SetFillMode);
}

BOOL XL_SelectFillMode(XLGfx* g, BYTE mode) {
  return g->cache.fillMode == mode ? TRUE : XL_SetFillModeRaw(g, mode);
}

BOOL XL_SetClipModeRaw(XLGfx* g, BYTE mode) {
  g->cache.clipMode = mode;
  return UByteOp(g, mode, XLA_ClipMode, XLOP_SetClipMode);
}

BOOL XL_SelectClipMode(XLGfx* g, BYTE mode) {
  return g->cache.clipMode == mode ? TRUE : XL_SetClipModeRaw(g, mode);
}

// A null array or a count of 0 or less means a solid line. The values are used as given, without
// scaling for resolution.
BOOL XL_SetLineDash(XLGfx* g, const WORD* values, LONG count) {
  if (count <= 0 || !values) {
    if (Gfx_DashMatches(g, GFX_DASH_SOLID, nullptr, 0)) return TRUE;
    Gfx_RememberDash(g, GFX_DASH_SOLID, nullptr, 0);
    return XLSeq(g->w).UByte(0).Attr(XLA_SolidLine).Op(XLOP_SetLineDash).Send();
  }
  // The array's element count is a uint16 and a dash array is short: keep
  // the first entries of an absurdly long one.
  const WORD n = count > 0x7FFF ? WORD(0x7FFF) : static_cast<WORD>(count);
  // The remembered bytes are the little-endian values as sent.
  BYTE* le = static_cast<BYTE*>(std::malloc(DWORD(n) * 2));
  if (le) {
    for (WORD i = 0; i < n; ++i) {
      le[2 * i] = static_cast<BYTE>(values[i]);
      le[2 * i + 1] = static_cast<BYTE>(values[i] >> 8);
    }
    // `n` is at most 0x7FFF, so the byte length is at most 0xFFFE and fits the WORD.
    if (Gfx_DashMatches(g, GFX_DASH_ARRAY, le, static_cast<WORD>(n * 2))) {
      std::free(le);
      return TRUE;
    }
    Gfx_RememberDash(g, GFX_DASH_ARRAY, le, static_cast<WORD>(n * 2));
    std::free(le);
  } else {
    // Without the copy the new dash cannot be remembered. Dropping the old record keeps it from
    // matching later, when the printer already has a different dash.
    FreeRecord(&g->cache.dash);
  }
  XLSeq s(g->w);
  s.UInt16Array(values, n).Attr(XLA_LineDashStyle);
  s.UInt16(0).Attr(XLA_DashOffset);
  return s.Op(XLOP_SetLineDash).Send();
}

// The caller's own array wins over the pen style. A style not listed in the switch gives a solid
// line.
BOOL XL_SelectLineDash(XLGfx* g, LONG penStyle, const WORD* values, LONG count) {
  if (values && count > 0) return XL_SetLineDash(g, values, count);
  static const WORD kDash[] = {60, 30};
  static const WORD kDot[] = {15, 30};
  static const WORD kDashDot[] = {15, 30, 60, 30};
  static const WORD kDashDotDot[] = {60, 30, 15, 30, 15, 30};
  const WORD* style = nullptr;
  LONG n = 0;
  switch (penStyle) {
    case GFX_PS_DASH: style = kDash, n = 2; break;
    case GFX_PS_DOT: style = kDot, n = 2; break;
    case GFX_PS_DASHDOT: style = kDashDot, n = 4; break;
    case GFX_PS_DASHDOTDOT: style = kDashDotDot, n = 6; break;
    default: return XL_SetLineDash(g, nullptr, -1);
  }
  // The tables hold lengths for 600 dpi and the factor is a percentage of that. At 300 dpi it is
  // 50, so {60, 30} becomes {30, 15}; at 1200 dpi it is 200, giving {120, 60}.
  const LONG factor = LONG(g->w->resX) * 100 / 600;
  WORD scaled[6];
  for (LONG i = 0; i < n; ++i) scaled[i] = ClampU16(LONG(style[i]) * factor / 100);
  return XL_SetLineDash(g, scaled, n);
}

BOOL XL_SetColorSpace(XLGfx* g, BYTE space, const BYTE* palette, WORD length) {
  if (palette && length) {
    if (Gfx_ColorSpaceMatches(g, GFX_SPACE_PALETTE, space, palette, length)) return TRUE;
    Gfx_RememberColorSpace(g, GFX_SPACE_PALETTE, space, palette, length);
    // Recorded with the palette, because a pattern brush takes its colours from here and is
    // invisible if they are all white.
    g->cache.paletteNonWhite = static_cast<BYTE>(Gfx_PaletteHasNonWhite(space, palette, length));
    XLSeq s(g->w);
    s.UByte(space).Attr(XLA_ColorSpace);
    s.UByte(XL_DEPTH_8BIT).Attr(XLA_PaletteDepth);
    s.UByteArray(palette, length).Attr(XLA_PaletteData);
    return s.Op(XLOP_SetColorSpace).Send();
  }
  if (Gfx_ColorSpaceMatches(g, GFX_SPACE_PLAIN, space, nullptr, 0)) return TRUE;
  Gfx_RememberColorSpace(g, GFX_SPACE_PLAIN, space, nullptr, 0);
  g->cache.paletteNonWhite = 0;
  return XLSeq(g->w).UByte(space).Attr(XLA_ColorSpace).Op(XLOP_SetColorSpace).Send();
}

BOOL XL_SetPenSource(XLGfx* g, const BYTE* colour, BOOL null) {
  if (null || !colour) {
    // The flag is cleared since Gfx_IsVisibleMark recognises a null pen by its kind; the flag is
    // for pens that draw in white.
    g->cache.penInvisible = 0;
    if (Gfx_PenMatches(g, GFX_PEN_NULL, nullptr, 0)) return TRUE;
    Gfx_RememberPen(g, GFX_PEN_NULL, nullptr, 0);
    return XLSeq(g->w).UByte(0).Attr(XLA_NullPen).Op(XLOP_SetPenSource).Send();
  }
  if (g->job.colorMode == 1) {
    // The flag is set before the cache test, so it is right on the early return too. With
    // `colorMode` 1 one byte of `colour` is read, otherwise three.
    g->cache.penInvisible = colour[0] == 0xFF;
    if (Gfx_PenMatches(g, GFX_PEN_GREY, colour, 1)) return TRUE;
    Gfx_RememberPen(g, GFX_PEN_GREY, colour, 1);
    return XLSeq(g->w).UByte(colour[0]).Attr(XLA_GrayLevel).Op(XLOP_SetPenSource).Send();
  }
  g->cache.penInvisible = colour[0] == 0xFF && colour[1] == 0xFF && colour[2] == 0xFF;
  if (Gfx_PenMatches(g, GFX_PEN_RGB, colour, 3)) return TRUE;
  Gfx_RememberPen(g, GFX_PEN_RGB, colour, 3);
  return XLSeq(g->w).UByteArray(colour, 3).Attr(XLA_RGBColor).Op(XLOP_SetPenSource).Send();
}
