// A 1-bit picture with bits of its own (GlobalAlloc), rows of whole bytes:
// what the copy-protect tile is composed of.
#pragma once

#include <vlmplat/windows.h>

#include <cstring>

struct OwnedBitmap {
  BITMAP bm{};
  ~OwnedBitmap() { Free(); }
  void Free() {
    if (bm.bmBits) GlobalFree(bm.bmBits);
    bm = BITMAP{};
  }
  BOOL Allocate(LONG width, LONG height) {
    Free();
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return FALSE;
    const LONG stride = (width + 7) / 8;
    bm.bmBits = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(stride) * height);
    if (!bm.bmBits) return FALSE;
    bm.bmWidth = width;
    bm.bmHeight = height;
    bm.bmWidthBytes = stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 1;
    return TRUE;
  }
  BOOL CopyOf(const BITMAP& other) {
    if (!Allocate(other.bmWidth, other.bmHeight)) return FALSE;
    // The source may pad its rows further than this one does.
    for (LONG y = 0; y < other.bmHeight; ++y)
      std::memcpy(static_cast<BYTE*>(bm.bmBits) + y * bm.bmWidthBytes,
                  static_cast<const BYTE*>(other.bmBits) + y * other.bmWidthBytes, bm.bmWidthBytes);
    return TRUE;
  }
};

