// Pixel access on engine bitmaps and the bit arithmetic of raster operations.
#include <atomic>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

ULONG NextObjectUniq() {
  static std::atomic<ULONG> uniq{1};
  ULONG v = uniq++;
  return v == 0 ? uniq++ : v;
}

ULONG FormatBpp(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

bool GetBits(SURFOBJ* s, Bits* b) {
  ULONG bpp = s == nullptr ? 0 : FormatBpp(s->iBitmapFormat);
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

ULONG ReadPixel(const Bits& b, LONG x, LONG y) {
  const BYTE* row = b.scan0 + static_cast<ptrdiff_t>(y) * b.delta;
  switch (b.bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    case 16: {
      const BYTE* p = row + ptrdiff_t(x) * 2;
      return ULONG(p[0]) | ULONG(p[1]) << 8;
    }
    case 24: {
      const BYTE* p = row + ptrdiff_t(x) * 3;
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    }
    default: {
      const BYTE* p = row + ptrdiff_t(x) * 4;
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
    }
  }
}

void WritePixel(const Bits& b, LONG x, LONG y, ULONG v) {
  BYTE* row = b.scan0 + static_cast<ptrdiff_t>(y) * b.delta;
  switch (b.bpp) {
    case 1: {
      BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      if (v & 1) row[x >> 3] |= bit;
      else row[x >> 3] &= static_cast<BYTE>(~bit);
      break;
    }
    case 4: {
      BYTE& p = row[x >> 1];
      if (x & 1) p = static_cast<BYTE>((p & 0xF0) | (v & 0x0F));
      else p = static_cast<BYTE>((p & 0x0F) | ((v & 0x0F) << 4));
      break;
    }
    case 8: row[x] = static_cast<BYTE>(v); break;
    case 16: {
      BYTE* p = row + ptrdiff_t(x) * 2;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      break;
    }
    case 24: {
      BYTE* p = row + ptrdiff_t(x) * 3;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
      break;
    }
    default: {
      BYTE* p = row + ptrdiff_t(x) * 4;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
      p[3] = static_cast<BYTE>(v >> 24);
      break;
    }
  }
}

ULONG DirectToRgb(ULONG bpp, ULONG v) {
  ULONG r, g, b;
  if (bpp == 16) {
    // x-5-5-5: each five-bit channel widened by repeating its top bits.
    r = (v >> 10) & 0x1F;
    g = (v >> 5) & 0x1F;
    b = v & 0x1F;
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

ULONG RgbToDirect(ULONG bpp, ULONG rgb) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if (bpp == 16) return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  return r << 16 | g << 8 | b;
}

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
  if (Empty(r)) r = RECTL{0, 0, 0, 0};
  return r;
}

}  // namespace vlmplat::gdi
