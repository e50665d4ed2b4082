// White-row tests. A row that holds no ink may be skipped by blank-page
// suppression; anything the tests cannot judge counts as ink, so a doubtful
// row never makes a page look blank.
#include "raster/raster.h"

namespace {

// Near-white triples, by which of the three bytes are 0xFF (bit 2: first byte,
// bit 1: second, bit 0: third) when all three are 0xFF or 0xFE. FF FE FE (100)
// and FE FF FF (011) are not among them.
constexpr BYTE kWhiteTripleCodes = 0xE7;  // codes 0, 1, 2, 5, 6, 7

bool IsNearWhite(BYTE b) { return b == 0xFF || b == 0xFE; }

bool IsWhiteTriple(const BYTE* p) {
  if (!IsNearWhite(p[0]) || !IsNearWhite(p[1]) || !IsNearWhite(p[2])) return false;
  UINT code = (p[0] == 0xFF ? 4u : 0u) | (p[1] == 0xFF ? 2u : 0u) | (p[2] == 0xFF ? 1u : 0u);
  return (kWhiteTripleCodes >> code) & 1u;
}

}  // namespace

INT XL_IsWhiteRow(const BYTE* row, UINT bitsPerPixel, DWORD rowBits) {
  if (!row) return 1;
  switch (bitsPerPixel) {
    case 16: {
      for (DWORD i = 0, n = rowBits / 16; i < n; ++i)
        if ((row[2 * i] | (row[2 * i + 1] << 8)) != 0x7FFF) return 1;
      return 0;
    }
    case 24:
    case 32: {
      DWORD step = bitsPerPixel / 8;
      for (DWORD i = 0, n = rowBits / bitsPerPixel; i < n; ++i)
        if (!IsWhiteTriple(row + DWORD64(i) * step)) return 1;
      return 0;
    }
    default:
      if (bitsPerPixel == 0 || bitsPerPixel > 15) return 1;
      for (DWORD64 i = 0, n = (DWORD64(rowBits) + 7) / 8; i < n; ++i)
        if (!IsNearWhite(row[i])) return 1;
      return 0;
  }
}

INT XL_IsWhitePaletteRow(const RasterContext& ctx, const BYTE* row, DWORD byteCount, UINT colourKind,
                         const BYTE* palette, DWORD paletteBytes, UINT pixelFormat, DWORD pixelCount) {
  if (ctx.rasterOptions & XL_RASTER_KEEP_WHITE_ROWS) return 1;
  if (!row || !palette) return 1;

  // Which entries are white, judged once for the whole row.
  const bool rgb = (colourKind & 0xFF) == 2;
  DWORD entries = rgb ? paletteBytes / 3 : paletteBytes;
  if (entries > 256) entries = 256;
  if (entries == 0) return 1;
  bool white[256] = {};
  DWORD whiteCount = 0;
  for (DWORD e = 0; e < entries; ++e) {
    white[e] = rgb ? IsWhiteTriple(palette + 3 * e) : IsNearWhite(palette[e]);
    whiteCount += white[e];
  }
  if (whiteCount == entries) return 0;
  if (whiteCount == 0) return 1;

  UINT bits;
  if (pixelFormat == XL_PIXELS_1BIT) {
    // A row is white when every bit of every byte, padding included, names
    // a white entry.
    const bool zero = white[0], one = entries > 1 && white[1];
    if (zero && one) return 0;
    if (!zero && !one) return 1;
    const BYTE whiteByte = one ? 0xFF : 0x00;
    for (DWORD i = 0; i < byteCount; ++i)
      if (row[i] != whiteByte) return 1;
    return 0;
  }
  switch (pixelFormat) {
    case XL_PIXELS_1BIT: bits = 1; break;
    case XL_PIXELS_4BIT: bits = 4; break;
    case XL_PIXELS_8BIT: bits = 8; break;
    default: return 1;
  }
  // Packed rows are judged byte by byte, their padding bits included: a row
  // whose padding names an ink entry counts as ink, which can only keep a page
  // that might have been dropped. Byte-per-pixel rows stop at the pixel count.
  const DWORD64 available = DWORD64(byteCount) * 8 / bits;
  const DWORD64 pixels = bits < 8 || pixelCount > available ? available : pixelCount;
  const UINT mask = (1u << bits) - 1;
  for (DWORD64 i = 0; i < pixels; ++i) {
    const DWORD64 bit = i * bits;
    const UINT shift = 8 - bits - UINT(bit % 8);  // most significant pixel first
    const UINT index = (row[bit / 8] >> shift) & mask;
    if (index >= entries || !white[index]) return 1;
  }
  return 0;
}
