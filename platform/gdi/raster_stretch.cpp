// Stretched transfers: EngStretchBlt and EngStretchBltROP. Each target column
// and row is mapped to the source once; a reversed extent on either side
// mirrors the mapping.
#include <algorithm>

#include "gdi/raster_internal.h"

namespace vlmplat::gdi {
namespace {

// The source span of each target pixel along one axis: `near` is the pixel
// under the target pixel's centre; [lo, hi) the pixels it covers when the
// source is larger (else just `near`). -1 marks a pixel outside the source.
struct AxisMap {
  std::vector<LONG> nearest, lo, hi;
};

// The first and one-past-last index that map inside the source (the mapping is
// monotonic, so the inside ones are contiguous).
void InsideRange(const AxisMap& m, LONG* first, LONG* last) {
  LONG n = LONG(m.nearest.size()), a = 0, b = n;
  while (a < n && m.nearest[size_t(a)] < 0) ++a;
  while (b > a && m.nearest[size_t(b - 1)] < 0) --b;
  *first = a;
  *last = b;
}

BOOL Stretch(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
             RECTL* sourceRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
  if (target == nullptr || source == nullptr || targetRect == nullptr || sourceRect == nullptr || mode < BLACKONWHITE ||
      mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  const bool masked = fg != bg;
  if (masked && mask == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Bits dst, src, msk;
  if (!GetBits(target, &dst) || !GetBits(source, &src)) return FALSE;
  if (masked && (!GetBits(mask, &msk) || msk.bpp != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BrushPattern pattern;
  if (!PreparePattern(rop4, brush, &pattern)) return FALSE;

  const RECTL& t = *targetRect;
  const RECTL& s = *sourceRect;
  const bool flipX = (t.left > t.right) != (s.left > s.right);
  const bool flipY = (t.top > t.bottom) != (s.top > s.bottom);
  const int64_t tl = std::min(t.left, t.right), tt = std::min(t.top, t.bottom);
  const int64_t dw = int64_t(std::max(t.left, t.right)) - tl, dh = int64_t(std::max(t.top, t.bottom)) - tt;
  const int64_t sl = std::min(s.left, s.right), st = std::min(s.top, s.bottom);
  const int64_t sw = int64_t(std::max(s.left, s.right)) - sl, sh = int64_t(std::max(s.top, s.bottom)) - st;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return TRUE;

  // Only the part of the target that lies on the bitmap is mapped.
  RECTL area = Intersect(RECTL{LONG(tl), LONG(tt), LONG(tl + dw), LONG(tt + dh)}, RECTL{0, 0, dst.cx, dst.cy});
  if (Empty(area)) return TRUE;
  // Maps cover the whole target extent, restricted to the visible part.
  auto mapVisible = [&](int64_t start, int64_t len, int64_t tStart, int64_t tLen, bool flip, LONG extent, LONG from,
                        LONG to) {
    AxisMap full;
    LONG n = to - from;
    full.nearest.resize(size_t(n));
    full.lo.resize(size_t(n));
    full.hi.resize(size_t(n));
    // Map one target pixel at a time so a huge off-bitmap extent costs nothing.
    for (LONG k = 0; k < n; ++k) {
      int64_t i = from + k - tStart;
      int64_t j = flip ? tLen - 1 - i : i;
      int64_t nn = start + (2 * j + 1) * len / (2 * tLen);
      int64_t lo = nn, hi = nn + 1;
      if (len > tLen) {
        lo = start + j * len / tLen;
        hi = start + (j + 1) * len / tLen;
      }
      lo = std::max<int64_t>(lo, 0);
      hi = std::min<int64_t>(hi, extent);
      bool inside = nn >= 0 && nn < extent && lo < hi;
      full.nearest[size_t(k)] = inside ? LONG(nn) : -1;
      full.lo[size_t(k)] = inside ? LONG(lo) : -1;
      full.hi[size_t(k)] = inside ? LONG(hi) : -1;
    }
    return full;
  };
  AxisMap mx = mapVisible(sl, sw, tl, dw, flipX, src.cx, area.left, area.right);
  AxisMap my = mapVisible(st, sh, tt, dh, flipY, src.cy, area.top, area.bottom);
  LONG x0, x1, y0, y1;
  InsideRange(mx, &x0, &x1);
  InsideRange(my, &y0, &y1);
  RECTL inside{area.left + x0, area.top + y0, area.left + x1, area.top + y1};
  if (Empty(inside)) return TRUE;
  std::vector<RECTL> rects = ClipRects(clip, inside);
  const POINTL origin{0, 0};

  const bool trivial = xlate == nullptr || (xlate->flXlate & XO_TRIVIAL);
  std::vector<ULONG> lut = trivial ? std::vector<ULONG>() : XlateLookup(xlate, src.bpp);
  auto translate = [&](ULONG v) { return trivial ? v : (!lut.empty() ? lut[v] : XLATEOBJ_iXlate(xlate, v)); };
  const bool average = dst.bpp >= 16 && (sw > dw || sh > dh) && mode != COLORONCOLOR;
  auto readSource = [&](LONG x, LONG y) -> ULONG {
    size_t ix = size_t(x - area.left), iy = size_t(y - area.top);
    if (!average) return translate(ReadPixel(src, mx.nearest[ix], my.nearest[iy]));
    if (mode == HALFTONE) {
      // The mean colour of the covered source pixels.
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (LONG sy = my.lo[iy]; sy < my.hi[iy]; ++sy) {
        for (LONG sx = mx.lo[ix]; sx < mx.hi[ix]; ++sx) {
          ULONG rgb = DirectToRgb(dst.bpp, translate(ReadPixel(src, sx, sy)));
          r += rgb & 0xFF;
          g += (rgb >> 8) & 0xFF;
          b += (rgb >> 16) & 0xFF;
          ++n;
        }
      }
      if (n == 0) return translate(ReadPixel(src, mx.nearest[ix], my.nearest[iy]));
      ULONG rgb = ULONG((r + n / 2) / n) | ULONG((g + n / 2) / n) << 8 | ULONG((b + n / 2) / n) << 16;
      return RgbToDirect(dst.bpp, rgb);
    }
    // BLACKONWHITE keeps dark pixels (AND), WHITEONBLACK light ones (OR).
    ULONG v = mode == BLACKONWHITE ? 0xFFFFFFFF : 0;
    for (LONG sy = my.lo[iy]; sy < my.hi[iy]; ++sy) {
      for (LONG sx = mx.lo[ix]; sx < mx.hi[ix]; ++sx) {
        ULONG p = translate(ReadPixel(src, sx, sy));
        v = mode == BLACKONWHITE ? (v & p) : (v | p);
      }
    }
    return v;
  };
  POINTL mp = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
  auto readMask = [&](LONG x, LONG y) -> bool {
    // The mask covers the source: its bit of the source pixel under the target pixel.
    int64_t mxp = int64_t(mp.x) + mx.nearest[size_t(x - area.left)] - sl;
    int64_t myp = int64_t(mp.y) + my.nearest[size_t(y - area.top)] - st;
    if (mxp < 0 || myp < 0 || mxp >= msk.cx || myp >= msk.cy) return false;
    return ReadPixel(msk, LONG(mxp), LONG(myp)) != 0;
  };
  RunRop(dst, rects, rop4, &pattern, origin, readSource, readMask);
  return TRUE;
}

}  // namespace
}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT*, POINTL*, RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode) {
  // A mask keeps the destination where it is 0.
  return Stretch(target, source, mask, clip, xlate, targetRect, sourceRect, maskPoint, mode, nullptr,
                 mask != nullptr ? 0xAACC : 0xCCCC);
}

BOOL EngStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT*, POINTL*, RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                      BRUSHOBJ* brush, ROP4 rop4) {
  return Stretch(target, source, mask, clip, xlate, targetRect, sourceRect, maskPoint, mode, brush, rop4);
}
