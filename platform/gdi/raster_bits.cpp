// Pixel access on engine bitmaps and the bit arithmetic of raster operations.
#include <atomic>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

// Never returns 0. When the counter wraps after 0xFFFFFFFF, the 0 is thrown away and the next
// value is drawn instead.
ULONG NextObjectUniq() {
  static std::atomic<ULONG> uniq{1};
  ULONG v = uniq++;
  return v == 0 ? uniq++ : v;
}

// Fills `b` only when every check passes; on failure it stays as it was and the last error is
// ERROR_NOT_SUPPORTED. A null surface counts as depth 0, so it is refused without being read.
bool GetBits(SURFOBJ* s, Bits* b) {
  ULONG bpp = s == nullptr ? 0 : VlmBitsOfFormat(s->iBitmapFormat);
  if (s == nullptr || s->iType != STYPE_BITMAP || s->pvScan0 == nullptr || bpp == 0 || s->sizlBitmap.cx <= 0 ||
      s->sizlBitmap.cy <= 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  b->scan0 = static_cast<BYTE*>(s->pvScan0);
  b->delta = s->lDelta;
  b->cx = s->sizlBitmap.cx;
  b->cy = s->sizlBitmap.cy;
  b->bpp = bpp;
  return true;
}

// There is no bounds check, so callers must clip x and y first. The row offset is signed, which
// lets a negative stride step backwards from scan0.
ULONG ReadPixel(const Bits& b, LONG x, LONG y) {
  return VlmReadPixel(b.scan0 + static_cast<ptrdiff_t>(y) * b.delta, x, b.bpp);
}

void WritePixel(const Bits& b, LONG x, LONG y, ULONG v) {
  VlmWritePixel(b.scan0 + static_cast<ptrdiff_t>(y) * b.delta, x, b.bpp, v);
}

ULONG DirectToRgb(ULONG bpp, ULONG v) {
  ULONG r, g, b;
  if (bpp == 16) {
    // x-5-5-5: each five-bit channel widened by repeating its top bits.
    r = (v >> 10) & 0x1F;
    g = (v >> 5) & 0x1F;
    b = v & 0x1F;
    // 0x10 becomes 0x80 | 0x04 = 0x84, and 0x1F becomes 0xFF, so full intensity stays full.
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
    b = (b << 3) | (b >> 2);
  } else {
    r = (v >> 16) & 0xFF;
    g = (v >> 8) & 0xFF;
    b = v & 0xFF;
  }
  return r | g << 8 | b << 16;
}

// Takes red from the low byte. At 16 bpp the low three bits of each channel are dropped, which
// exactly undoes the widening in DirectToRgb (0x84 gives 0x10 again).
ULONG RgbToDirect(ULONG bpp, ULONG rgb) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if (bpp == 16) return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  return r << 16 | g << 8 | b;
}

// Works on all 32 bits at once, so operations that invert can set bits above the pixel's depth in
// the result.
ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  switch (rop3 & 0xFF) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x0F: return ~p;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0xC0: return p & s;
    case 0xB8: return (s & d) | (~s & p);
    case 0xE2: return (s & p) | (~s & d);
    default: break;
  }
  // Every other operation from its minterms: bit i of the code says whether
  // the combination (P, S, D) = (bit 2, bit 1, bit 0 of i) yields 1.
  ULONG r = 0;
  // Code 0x11 has bits 0 and 4 set: (~p & ~s & ~d) | (p & ~s & ~d), which is ~(s | d).
  for (ULONG i = 0; i < 8; ++i) {
    if (rop3 & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r;
  r.left = a.left > b.left ? a.left : b.left;
  r.top = a.top > b.top ? a.top : b.top;
  r.right = a.right < b.right ? a.right : b.right;
  r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  // Rectangles that do not meet give all zeros rather than inverted edges.
  if (Empty(r)) r = RECTL{0, 0, 0, 0};
  return r;
}

}  // namespace vlmplat::gdi
