// LoadImageW for bitmap resources: finds the packed DIB in the module's
// resource table and makes a device-dependent bitmap of it, as the window
// manager does for an image loaded at its own size with the default colours.
// The resource comes from a module file, so every size and offset in it is
// checked against the resource's length before a byte is read.
#include <cstring>
#include <limits>

#include "base/internal.h"
#include "gdi/gdi_bitmaps.h"

#include <vlmplat/gdi.h>
#include <vlmplat/user.h>

namespace vlmplat {
namespace {

constexpr DWORD kScreenBitsPerPixel = 32;  // the headless display's depth

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

bool IsBlackOrWhite(const RGBQUAD& c) {
  return (c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0) ||
         (c.rgbRed == 0xFF && c.rgbGreen == 0xFF && c.rgbBlue == 0xFF);
}

// A checked view of a packed DIB: header, colour table and rows all lie
// within the resource.
struct Dib {
  BITMAPINFOHEADER header{};
  const BYTE* colours = nullptr;
  DWORD colourCount = 0;  // entries usable as pixel values
  const BYTE* rows = nullptr;
  DWORD64 stride = 0;  // source rows are padded to 32 bits
  DWORD width = 0, height = 0;
  bool topDown = false;

  bool Parse(const BYTE* data, DWORD size) {
    if (data == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
    std::memcpy(&header, data, sizeof header);
    const BITMAPINFOHEADER& h = header;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min()) return false;
    if (h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
    const WORD bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    width = DWORD(h.biWidth);
    topDown = h.biHeight < 0;
    height = DWORD(topDown ? -h.biHeight : h.biHeight);

    // Up to 8 bits a table of biClrUsed entries (0: all 1 << bpp) precedes the
    // rows; deeper bitmaps may carry an optional table of biClrUsed entries.
    DWORD64 tableEntries = h.biClrUsed;
    if (bpp <= 8 && tableEntries == 0) tableEntries = DWORD64(1) << bpp;
    const DWORD64 tableBytes = tableEntries * sizeof(RGBQUAD);
    stride = (DWORD64(width) * bpp + 31) / 32 * 4;
    const DWORD64 need = DWORD64(h.biSize) + tableBytes + stride * height;
    if (need > size) return false;
    colours = data + h.biSize;
    if (bpp <= 8) colourCount = DWORD(tableEntries < (DWORD64(1) << bpp) ? tableEntries : DWORD64(1) << bpp);
    rows = colours + tableBytes;
    return true;
  }

  RGBQUAD Colour(DWORD index) const {
    RGBQUAD c{};  // a pixel beyond the table is black
    if (index < colourCount) std::memcpy(&c, colours + DWORD64(index) * sizeof(RGBQUAD), sizeof c);
    return c;
  }

  // Source row of the picture's row y counted from the top.
  const BYTE* Row(DWORD y) const { return rows + (topDown ? y : height - 1 - y) * stride; }

  // The colour of pixel x of a source row.
  RGBQUAD Pixel(const BYTE* row, DWORD x) const {
    switch (header.biBitCount) {
      case 1: return Colour((row[x / 8] >> (7 - x % 8)) & 1);
      case 4: return Colour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
      case 8: return Colour(row[x]);
      case 16: {
        const WORD v = WORD(row[2 * x] | row[2 * x + 1] << 8);  // x-5-5-5, blue low
        auto expand = [](DWORD c5) { return BYTE(c5 << 3 | c5 >> 2); };
        return RGBQUAD{expand(v & 0x1F), expand(v >> 5 & 0x1F), expand(v >> 10 & 0x1F), 0};
      }
      case 24: return RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
      default: return RGBQUAD{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
    }
  }

  bool Monochrome() const {
    return header.biBitCount == 1 && colourCount == 2 && IsBlackOrWhite(Colour(0)) && IsBlackOrWhite(Colour(1));
  }
};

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
  if (type != IMAGE_BITMAP || flags != LR_DEFAULTCOLOR || cx != 0 || cy != 0) return Fail(ERROR_NOT_SUPPORTED);
  // A null module names a built-in image; this machine has none.
  if (instance == nullptr) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  HMODULE module = reinterpret_cast<HMODULE>(instance);
  WCHAR probe[2];
  if (GetModuleFileNameW(module, probe, 2) == 0 && GetLastError() == ERROR_MOD_NOT_FOUND)
    return Fail(ERROR_INVALID_HANDLE);

  const VLM_RESOURCE* table = ModuleResourceTable(module);
  bool anyBitmap = false;
  const VLM_RESOURCE* found = nullptr;
  for (const VLM_RESOURCE* r = table; r != nullptr && r->type != 0; ++r) {
    if (r->type != RT_BITMAP) continue;
    anyBitmap = true;
    if (IS_INTRESOURCE(name) && r->id == DWORD(reinterpret_cast<ULONG_PTR>(name))) {
      found = r;
      break;
    }
  }
  if (!anyBitmap) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  if (found == nullptr) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);

  Dib dib;
  if (!dib.Parse(static_cast<const BYTE*>(found->data), found->size)) return Fail(ERROR_INVALID_DATA);
  return MakeDeviceBitmap(dib);
}
