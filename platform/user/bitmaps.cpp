// LoadImageW and LoadBitmapW for bitmap resources: finds the packed DIB among
// the module's resources and makes a device-dependent bitmap of it, as the window
// manager does for an image loaded at its own size with the default colours.
// The resource comes from a module file, so every size and offset in it is
// checked against the resource's length before a byte is read.
#include <cstring>
#include <limits>

#include "base/internal.h"
#include "base/resource_directory.h"
#include "gdi/gdi_bitmaps.h"
#include "user/dib.h"
#include "user/user_internal.h"

#include <vlmplat/gdi.h>
#include <vlmplat/user.h>

namespace vlmplat {
namespace {

constexpr DWORD kScreenBitsPerPixel = 32;  // the headless display's depth

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

HANDLE MakeDeviceBitmap(const Dib& dib) {
  const bool mono = dib.Monochrome();
  const DWORD bpp = mono ? 1 : kScreenBitsPerPixel;
  const DWORD64 rowBytes = gdi::DeviceRowBytes(dib.width, bpp);
  // GetBitmapBits reports the size as a LONG.
  if (rowBytes * dib.height > DWORD64(std::numeric_limits<LONG>::max())) return Fail(ERROR_NOT_ENOUGH_MEMORY);

  gdi::DeviceBitmap out;
  out.info = BITMAP{0, LONG(dib.width), LONG(dib.height), LONG(rowBytes), 1, WORD(bpp), nullptr};
  out.bits.assign(size_t(rowBytes * dib.height), 0);
  for (DWORD y = 0; y < dib.height; ++y) {
    const BYTE* src = dib.Row(y);
    BYTE* dst = out.bits.data() + y * rowBytes;
    for (DWORD x = 0; x < dib.width; ++x) {
      const RGBQUAD c = dib.Pixel(src, x);
      if (mono) {
        if (c.rgbRed == 0xFF) dst[x / 8] |= BYTE(0x80 >> (x % 8));  // white is 1
      } else {
        dst[4 * x] = c.rgbBlue;
        dst[4 * x + 1] = c.rgbGreen;
        dst[4 * x + 2] = c.rgbRed;
      }
    }
  }
  HBITMAP h = gdi::AddDeviceBitmap(std::move(out));
  if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_ICON) return LoadIconImage(instance, name, cx, cy, flags);
  if (type != IMAGE_BITMAP || flags != LR_DEFAULTCOLOR || cx != 0 || cy != 0) return Fail(ERROR_NOT_SUPPORTED);
  // A null module names a built-in image; this machine has none.
  if (instance == nullptr) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  FoundResource found;
  DWORD error = FindModuleResource(reinterpret_cast<HMODULE>(instance), RT_BITMAP, name, &found);
  if (error != 0) return Fail(error);
  Dib dib;
  if (!dib.Parse(static_cast<const BYTE*>(found.data), found.size)) return Fail(ERROR_INVALID_DATA);
  return MakeDeviceBitmap(dib);
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}
