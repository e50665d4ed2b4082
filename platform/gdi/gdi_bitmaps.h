// Device-dependent bitmaps of the application-side graphics objects (gdi32.h):
// made by user32's image loader, read and freed through the GDI object calls.
#pragma once

#include <vlmplat/gdi32.h>

#include <memory>
#include <vector>

namespace vlmplat::gdi {

// A bitmap's record (bmBits stays null) and its pixels in the layout
// GetBitmapBits hands out: top-down rows of bmWidthBytes bytes.
struct DeviceBitmap {
  BITMAP info{};
  std::vector<BYTE> bits;
  bool bottomUp = false;  // a DIB section whose caller sees bottom-up rows
};

// Bytes per row of a device-dependent bitmap: padded to a 16-bit word.
inline DWORD64 DeviceRowBytes(DWORD width, DWORD bitsPerPixel) { return (DWORD64(width) * bitsPerPixel + 15) / 16 * 2; }

// Hands out a handle for a finished bitmap; null when the table is full.
HBITMAP AddDeviceBitmap(DeviceBitmap&& bitmap);
// The bitmap behind a handle, or null.
std::shared_ptr<DeviceBitmap> FindDeviceBitmap(const void* handle);
// The display objects (pens, brushes, fonts, DCs, palettes) that
// DeleteObject also frees; FALSE when the handle is none of them.
bool DeleteDisplayObject(HGDIOBJ object);
// GetObjectW for a pen, brush or font: the bytes written (or needed), or -1
// when the handle is none of them.
int GetDisplayObject(HGDIOBJ object, int size, LPVOID buffer);

}  // namespace vlmplat::gdi
