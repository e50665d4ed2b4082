// A small engine bitmap for the graphics tests, with pixel access written
// from the bitmap layout itself (rows from pvBits, top-down or bottom-up) so
// the tests do not read pixels through the code they check.
#pragma once

#include <vlmplat/windows.h>
#include <vlmplat/gdi.h>

#include <cstddef>

namespace vlmtest {

// Owns one engine bitmap for a test: the constructor creates and locks it, the destructor unlocks
// and deletes it, and pixels are reached by plain arithmetic in between. Get and Set both find
// their row through Row, which depends on stride and topDown; Fill repeats Set over the picture.
// Callers check that so is not null and keep x and y inside cx and cy.
inline ULONG FormatBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    default: return 32;
  }
}

struct TestBitmap {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  LONG cx, cy;
  ULONG bpp;
  bool topDown;
  size_t stride;

  TestBitmap(LONG w, LONG h, ULONG format, bool top = true) : cx(w), cy(h), bpp(FormatBits(format)), topDown(top) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, format, top ? BMF_TOPDOWN : 0, nullptr));
    if (handle != nullptr) so = EngLockSurface(handle);
    // Rows are padded to whole 32-bit units: 10 pixels at 1 bit take 4 bytes, 3 pixels at 24 bits
    // take 12.
    stride = ((size_t(w) * bpp + 31) / 32) * 4;
  }
  ~TestBitmap() {
    if (so != nullptr) EngUnlockSurface(so);
    if (handle != nullptr) EngDeleteSurface(handle);
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;

  BYTE* Row(LONG y) const {
    // Bottom-up bitmaps store the last picture row first, so with cy = 3 row 0 is the third in
    // memory.
    return static_cast<BYTE*>(so->pvBits) + stride * size_t(topDown ? y : cy - 1 - y);
  }
  ULONG Get(LONG x, LONG y) const {
    BYTE* r = Row(y);
    switch (bpp) {
      case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
      case 4: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
      case 8: return r[x];
      default: {
        ULONG v = 0;
        // The lowest byte comes first: bytes 10 20 30 read as 0x302010.
        for (ULONG i = 0; i < bpp / 8; ++i) v |= ULONG(r[size_t(x) * (bpp / 8) + i]) << (8 * i);
        return v;
      }
    }
  }
  void Set(LONG x, LONG y, ULONG v) {
    BYTE* r = Row(y);
    switch (bpp) {
      case 1: r[x / 8] = BYTE((r[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8))); break;
      case 4: r[x / 2] = x % 2 ? BYTE((r[x / 2] & 0xF0) | (v & 15)) : BYTE((r[x / 2] & 0x0F) | ((v & 15) << 4)); break;
      case 8: r[x] = BYTE(v); break;
      default:
        for (ULONG i = 0; i < bpp / 8; ++i) r[size_t(x) * (bpp / 8) + i] = BYTE(v >> (8 * i));
    }
  }
  void Fill(ULONG v) {
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x) Set(x, y, v);
  }
  // 32 bits stand apart because shifting a 32-bit one by 32 is undefined.
  ULONG Mask() const { return bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }
};

}  // namespace vlmtest
