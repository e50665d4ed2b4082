// The application-side graphics objects the driver touches: device-dependent
// bitmaps, as user32's LoadImageW makes them from a module's bitmap resource.
// A bitmap handle is a GDI object: GetObjectW describes it, GetBitmapBits
// copies its pixels out, DeleteObject frees it.
//
// Pixel layout of a device-dependent bitmap (what GetBitmapBits hands out):
// rows top-down, each row padded to a whole 16-bit word, so bytes per row =
// ((width * bits per pixel + 15) / 16) * 2. A monochrome bitmap has 1 bit per
// pixel, most significant bit first, 1 = white. A colour bitmap has the depth
// of this headless machine's display, 32 bits per pixel: blue, green, red, 0.
#pragma once

#include "base.h"

#include <cstddef>

// The header of a packed DIB (40 bytes, little-endian, as a bitmap resource
// stores it) and its colour table entries.
#define BI_RGB 0
#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  DWORD biSize;  // 40 (a larger header of a later version is skipped by its size)
  LONG biWidth;
  LONG biHeight;  // > 0 bottom-up rows, < 0 top-down
  WORD biPlanes;  // 1
  WORD biBitCount;
  DWORD biCompression;  // BI_RGB
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;  // 0: 1 << biBitCount entries for up to 8 bits
  DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14 && offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");

// Any GDI object handle.
typedef void* HGDIOBJ;

// The BITMAP record of GetObjectW. It holds a pointer, so its size is 32 bytes
// here (24 on 32-bit Windows): bmType, bmWidth, bmHeight, bmWidthBytes at
// offsets 0, 4, 8, 12, bmPlanes 16, bmBitsPixel 18, bmBits 24 (after 4 bytes of
// padding). bmBits is null for a device-dependent bitmap.
struct BITMAP {
  LONG bmType;        // 0
  LONG bmWidth;       // pixels
  LONG bmHeight;      // rows
  LONG bmWidthBytes;  // bytes per row (even)
  WORD bmPlanes;      // 1
  WORD bmBitsPixel;
  LPVOID bmBits;
};
typedef BITMAP* PBITMAP;
typedef BITMAP* LPBITMAP;

// Fills `buffer` (at least sizeof(BITMAP) bytes) with the record of a bitmap
// and returns the bytes written; with a null buffer returns the size the
// record needs. 0 for an unknown handle (ERROR_INVALID_HANDLE) or a buffer too
// small for the record (ERROR_INVALID_PARAMETER).
VLMPLAT_API int GetObjectW(HANDLE object, int size, LPVOID buffer);
// Copies up to `size` bytes of a bitmap's pixels (layout above) and returns
// the bytes copied; with a null buffer returns the bitmap's whole size. 0 for
// an unknown handle or a negative size.
VLMPLAT_API LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
// Frees a GDI object; FALSE for an unknown (or already freed) handle.
VLMPLAT_API BOOL DeleteObject(HGDIOBJ object);
