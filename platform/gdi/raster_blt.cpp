// Bit-block transfers on engine bitmaps: EngBitBlt with any ROP4, EngCopyBits
// and EngEraseSurface.
#include <algorithm>

#include "gdi/raster_internal.h"

#include <cstring>

namespace vlmplat::gdi {

// The table is indexed by source pixel value, 16 entries at 4 bpp. Above 8 bpp it comes back
// empty, which tells the caller to translate each pixel by a call.
std::vector<ULONG> XlateLookup(XLATEOBJ* xlate, ULONG bpp) {
  std::vector<ULONG> lut;
  if (bpp > 8) return lut;
  lut.resize(size_t(1) << bpp);
  for (ULONG i = 0; i < lut.size(); ++i) lut[i] = XLATEOBJ_iXlate(xlate, i);
  return lut;
}

// Succeeds without touching `pattern` when the operation ignores the brush, so a null brush is
// fine there. The second byte matters only when it differs from the first.
bool PreparePattern(ULONG rop4, BRUSHOBJ* brush, BrushPattern* pattern) {
  ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  if (!RopUsesPattern(fg) && !(fg != bg && RopUsesPattern(bg))) return true;
  if (brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!GetBrushPattern(brush, pattern)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  return true;
}

namespace {

// Narrows [lo, hi) so that lo + offset .. hi + offset stays within [0, extent).
void KeepWithin(LONG* lo, LONG* hi, int64_t offset, LONG extent) {
  // With [10, 50), offset -20 and extent 25 this gives a = 20 and b = 45, which reads positions 0
  // to 24. If nothing is left, hi is set equal to lo, so the range is empty and not inverted.
  int64_t a = std::max<int64_t>(*lo, -offset), b = std::min<int64_t>(*hi, int64_t(extent) - offset);
  *lo = static_cast<LONG>(a);
  *hi = static_cast<LONG>(std::max(a, b));
}

// Reversed edges are swapped, not mirrored: the source point then belongs to the top left corner
// of the result.
RECTL Normalized(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

}  // namespace
}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

// Checks all arguments before writing, narrows the target rectangle to pixels that exist in every
// bitmap involved, then hands RunRop the clipped rectangles with callbacks that fetch source and
// mask by target coordinates.
BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  if (target == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The low two bytes are two ROP3 codes that the mask chooses between. When they are equal, as in
  // 0xCCCC, the mask has no effect and is not required.
  const ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  const bool masked = fg != bg;
  const bool needSource = RopUsesSource(fg) || (masked && RopUsesSource(bg));
  if ((needSource && (source == nullptr || sourcePoint == nullptr)) || (masked && mask == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Bits dst, src, msk;
  if (!GetBits(target, &dst)) return FALSE;
  if (needSource && !GetBits(source, &src)) return FALSE;
  // A mask must be 1 bpp. The error set here replaces the one GetBits may have left.
  if (masked && (!GetBits(mask, &msk) || msk.bpp != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BrushPattern pattern;
  if (!PreparePattern(rop4, brush, &pattern)) return FALSE;

  RECTL r = Normalized(*rect);
  RECTL area = Intersect(r, RECTL{0, 0, dst.cx, dst.cy});
  // Only what exists of the source and mask is transferred.
  int64_t sdx = 0, sdy = 0, mdx = 0, mdy = 0;
  if (needSource) {
    // Added to a target coordinate, these give the source coordinate: with r.left = 100 and a
    // source x of 30, sdx is -70 and target x 105 reads source x 35. They are taken from r, not
    // from the clipped area, so clipping does not shift the image.
    sdx = int64_t(sourcePoint->x) - r.left;
    sdy = int64_t(sourcePoint->y) - r.top;
    KeepWithin(&area.left, &area.right, sdx, src.cx);
    KeepWithin(&area.top, &area.bottom, sdy, src.cy);
  }
  if (masked) {
    // Without a mask point the mask is read from its own top left corner.
    POINTL mp = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
    mdx = int64_t(mp.x) - r.left;
    mdy = int64_t(mp.y) - r.top;
    KeepWithin(&area.left, &area.right, mdx, msk.cx);
    KeepWithin(&area.top, &area.bottom, mdy, msk.cy);
  }
  // Nothing left to draw counts as success.
  if (Empty(area)) return TRUE;
  std::vector<RECTL> rects = ClipRects(clip, area);
  const POINTL origin = brushOrigin != nullptr ? *brushOrigin : POINTL{0, 0};

  // A transfer within one bitmap reads a snapshot of the source, so an
  // overlapping move copies the original pixels.
  std::vector<ULONG> snapshot;
  // Compares the pixel memory, not the SURFOBJ pointers, so two surfaces over the same bits are
  // caught as well.
  const bool sameBits = needSource && src.scan0 == dst.scan0;
  const LONG aw = area.right - area.left;
  const bool trivial = xlate == nullptr || (xlate->flXlate & XO_TRIVIAL);
  std::vector<ULONG> lut = trivial ? std::vector<ULONG>() : XlateLookup(xlate, src.bpp);
  auto translate = [&](ULONG v) { return trivial ? v : (!lut.empty() ? lut[v] : XLATEOBJ_iXlate(xlate, v)); };
  if (sameBits) {
    // Covers the whole area, not just the clip rectangles, so one index formula serves every
    // pixel. Values are stored already translated and must not be translated again.
    snapshot.resize(size_t(aw) * size_t(area.bottom - area.top));
    for (LONG y = area.top; y < area.bottom; ++y) {
      for (LONG x = area.left; x < area.right; ++x)
        snapshot[size_t(y - area.top) * aw + (x - area.left)] = translate(ReadPixel(src, LONG(x + sdx), LONG(y + sdy)));
    }
  }
  // Takes target coordinates, which must lie inside `area`: the snapshot index is relative to its
  // corner.
  auto readSource = [&](LONG x, LONG y) -> ULONG {
    if (sameBits) return snapshot[size_t(y - area.top) * aw + (x - area.left)];
    return translate(ReadPixel(src, LONG(x + sdx), LONG(y + sdy)));
  };
  auto readMask = [&](LONG x, LONG y) -> bool { return ReadPixel(msk, LONG(x + mdx), LONG(y + mdy)) != 0; };
  RunRop(dst, rects, rop4, &pattern, origin, readSource, readMask);
  return TRUE;
}

// 0xCC in both bytes is a plain source copy, so neither mask nor brush is needed. Clipping,
// translation and overlapping moves are handled by EngBitBlt.
BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* sourcePoint) {
  return EngBitBlt(target, source, nullptr, clip, xlate, rect, sourcePoint, nullptr, nullptr, nullptr, 0xCCCC);
}

// `color` is a pixel value in the target's own format; no translation is applied.
BOOL EngEraseSurface(SURFOBJ* target, RECTL* rect, ULONG color) {
  if (target == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Bits dst;
  if (!GetBits(target, &dst)) return FALSE;
  RECTL area = Intersect(Normalized(*rect), RECTL{0, 0, dst.cx, dst.cy});
  if (Empty(area)) return TRUE;
  // Drops bits beyond the pixel's depth.
  const ULONG v = color & ValueMask(dst.bpp);
  auto row = [&](LONG y) { return dst.scan0 + static_cast<ptrdiff_t>(y) * dst.delta; };
  // Whole-byte pixels: the first row once, then copied.
  const bool wholeBytes = dst.bpp % 8 == 0;
  // Below 8 bpp every row is written pixel by pixel, since the first and last bytes of a run may
  // also hold pixels outside the area.
  for (LONG y = area.top; y < (wholeBytes ? area.top + 1 : area.bottom); ++y) {
    for (LONG x = area.left; x < area.right; ++x) VlmWritePixel(row(y), x, dst.bpp, v);
  }
  if (wholeBytes) {
    // At 24 bpp, columns 10 to 13 start at byte 30 and take 12 bytes.
    const size_t offset = size_t(area.left) * (dst.bpp / 8), length = size_t(area.right - area.left) * (dst.bpp / 8);
    for (LONG y = area.top + 1; y < area.bottom; ++y) std::memcpy(row(y) + offset, row(area.top) + offset, length);
  }
  return TRUE;
}
