// A checked view of a packed DIB (BITMAPINFOHEADER, colour table, rows) as
// bitmap and icon resources hold one: every size and offset in it is checked
// against the resource's length before a byte is read.
#pragma once

#include <cstring>
#include <limits>

#include <vlmplat/gdi32.h>

namespace vlmplat {

inline bool IsBlackOrWhite(const RGBQUAD& c) {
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

  // `heightDivisor` 2 reads an icon image, whose header counts the colour
  // rows and the mask rows together.
  bool Parse(const BYTE* data, DWORD size, DWORD heightDivisor = 1) {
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
    height = DWORD(topDown ? -h.biHeight : h.biHeight) / heightDivisor;
    if (height == 0) return false;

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

}  // namespace vlmplat
