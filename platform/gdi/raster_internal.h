// The loop every raster service ends in: for each pixel of the clipped target
// rectangles pick the foreground or background operation by the mask, fetch
// pattern, source and destination values and write the result.
#pragma once

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

inline ULONG ValueMask(ULONG bpp) { return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

// src(x, y) gives the source value (target format) for target pixel (x, y);
// mask(x, y) its mask bit. Neither is called when the operation does not need it.
template <typename SrcFn, typename MaskFn>
void RunRop(const Bits& dst, const std::vector<RECTL>& rects, ULONG rop4, const BrushPattern* pattern,
            const POINTL& brushOrigin, SrcFn src, MaskFn mask) {
  const ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  const bool masked = fg != bg;
  const ULONG keep = ValueMask(dst.bpp);
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        ULONG rop = masked ? (mask(x, y) ? fg : bg) : fg;
        if (rop == 0xAA) continue;
        ULONG p = RopUsesPattern(rop) ? pattern->At(x, y, brushOrigin) : 0;
        ULONG s = RopUsesSource(rop) ? src(x, y) : 0;
        ULONG d = ReadPixel(dst, x, y);
        WritePixel(dst, x, y, ApplyRop3(rop, p, s, d) & keep);
      }
    }
  }
}

// Builds a lookup of translated values for sources of at most 8 bits per
// pixel, where a per-pixel translation would repeat the same work.
std::vector<ULONG> XlateLookup(XLATEOBJ* xlate, ULONG bpp);

// Checks and prepares the brush when the operation needs a pattern. FALSE with
// the error set when it is missing or unusable.
bool PreparePattern(ULONG rop4, BRUSHOBJ* brush, BrushPattern* pattern);

}  // namespace vlmplat::gdi
