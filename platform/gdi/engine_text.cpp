// The engine's own text drawing into its bitmaps, used when a driver hands a
// run back: the opaque box in the background brush, then each glyph's 1-bit
// bitmap painted in the foreground brush with the foreground mix, all within
// the clip.
#include <vlmplat/gdifont.h>

#include <algorithm>
#include <vector>

#include "gdi/gdi_internal.h"
#include "gdi/raster_internal.h"

using namespace vlmplat::gdi;

namespace {

// The ternary code of a binary mix (R2_*): the pen stands for the pattern.
ULONG Rop3OfMix(ULONG rop2) {
  const ULONG f = (rop2 - 1) & 0x0F;  // bit (pen << 1 | destination)
  ULONG rop3 = 0;
  for (ULONG i = 0; i < 8; ++i) {
    const ULONG pen = (i >> 2) & 1, dst = i & 1;
    if ((f >> (pen << 1 | dst)) & 1) rop3 |= 1u << i;
  }
  return rop3;
}

bool Fill(const Bits& dst, CLIPOBJ* clip, const RECTL& box, BRUSHOBJ* brush, const POINTL& origin, ULONG rop3) {
  BrushPattern pattern;
  if (!PreparePattern(rop3 | rop3 << 8, brush, &pattern)) return false;
  const RECTL area = Intersect(box, RECTL{0, 0, dst.cx, dst.cy});
  if (Empty(area)) return true;
  RunRop(dst, ClipRects(clip, area), rop3 | rop3 << 8, &pattern, origin, [](LONG, LONG) { return 0u; },
         [](LONG, LONG) { return true; });
  return true;
}

}  // namespace

BOOL EngTextOut(SURFOBJ* target, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* brushOrigin, MIX mix) {
  if (!target || !text || !font || !fore || (opaque && !back)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Bits dst;
  if (!GetBits(target, &dst)) return FALSE;
  // Only fonts the engine can render: a printer's own font has no glyphs here.
  if (text->cGlyphs > 0 && !FONTOBJ_pvTrueTypeFontFile(font, nullptr)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
  if (opaque && !Fill(dst, clip, *opaque, back, origin, 0xF0)) return FALSE;

  const ULONG rop3 = Rop3OfMix(mix & 0xFF);
  BrushPattern pattern;
  if (!PreparePattern(rop3 | 0xAA00, fore, &pattern)) return FALSE;
  std::vector<GLYPHPOS> glyphs;
  if (text->pgp) {
    glyphs.assign(text->pgp, text->pgp + text->cGlyphs);
  } else {
    STROBJ_vEnumStart(text);
    BOOL more;
    do {
      ULONG n = 0;
      GLYPHPOS* batch = nullptr;
      more = STROBJ_bEnum(text, &n, &batch);
      if (batch) glyphs.insert(glyphs.end(), batch, batch + n);
    } while (more && glyphs.size() < text->cGlyphs);
  }
  for (const GLYPHPOS& g : glyphs) {
    HGLYPH h = g.hg;
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &h, reinterpret_cast<PVOID*>(&data)) != 1 || !data ||
        !data->gdf.pgb) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const GLYPHBITS* gb = data->gdf.pgb;
    const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
    if (cx <= 0 || cy <= 0) continue;  // a blank glyph such as the space
    const LONG left = g.ptl.x + gb->ptlOrigin.x, top = g.ptl.y + gb->ptlOrigin.y;
    const RECTL area = Intersect(RECTL{left, top, left + cx, top + cy}, RECTL{0, 0, dst.cx, dst.cy});
    if (Empty(area)) continue;
    const LONG rowBytes = (cx + 7) / 8;
    RunRop(dst, ClipRects(clip, area), rop3 | 0xAA00, &pattern, origin, [](LONG, LONG) { return 0u; },
           [&](LONG x, LONG y) {
             const LONG u = x - left, v = y - top;
             return ((gb->aj[v * rowBytes + u / 8] >> (7 - u % 8)) & 1) != 0;
           });
  }
  // Underlines and strike-outs: rectangles up to an empty one.
  for (RECTL* r = extra; r && !Empty(*r); ++r)
    if (!Fill(dst, clip, *r, fore, origin, rop3)) return FALSE;
  return TRUE;
}
