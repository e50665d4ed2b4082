// The engine's own drawing. Only what printer drivers of this system ask of it
// today: solid fills of engine bitmaps (raster operations 0x0000 and 0xFFFF,
// no source, no clip). Everything else fails with ERROR_NOT_SUPPORTED, never
// pretending to have drawn.
#include <cstring>

#include "gdi/gdi_internal.h"

namespace {

BOOL NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

ULONG Bpp(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

}  // namespace

BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, RECTL* rect, POINTL*,
               POINTL*, BRUSHOBJ*, POINTL*, ROP4 rop4) {
  if (target == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (source != nullptr || clip != nullptr || (rop4 != 0x0000 && rop4 != 0xFFFF)) return NotSupported();
  if (target->iType != STYPE_BITMAP || target->pvScan0 == nullptr) return NotSupported();
  ULONG bpp = Bpp(target->iBitmapFormat);
  if (bpp == 0) return NotSupported();
  // The rectangle is exclusive at right and bottom and cut to the bitmap.
  LONG left = rect->left < 0 ? 0 : rect->left;
  LONG top = rect->top < 0 ? 0 : rect->top;
  LONG right = rect->right > target->sizlBitmap.cx ? target->sizlBitmap.cx : rect->right;
  LONG bottom = rect->bottom > target->sizlBitmap.cy ? target->sizlBitmap.cy : rect->bottom;
  if (left >= right || top >= bottom) return TRUE;
  const bool ones = rop4 == 0xFFFF;
  for (LONG y = top; y < bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(target->pvScan0) + static_cast<ptrdiff_t>(y) * target->lDelta;
    if (bpp == 1) {
      for (LONG x = left; x < right; ++x) {
        BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        if (ones) row[x >> 3] |= bit;
        else row[x >> 3] &= static_cast<BYTE>(~bit);
      }
    } else {
      ULONG bytes = bpp / 8;
      std::memset(row + size_t(left) * bytes, ones ? 0xFF : 0x00, size_t(right - left) * bytes);
    }
  }
  return TRUE;
}

BOOL EngTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return NotSupported();
}
BOOL EngStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG) {
  return NotSupported();
}
BOOL EngStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                      RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4) {
  return NotSupported();
}
BOOL EngCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return NotSupported(); }
BOOL EngGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG) {
  return NotSupported();
}
BOOL EngStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                          FLONG) {
  return NotSupported();
}
