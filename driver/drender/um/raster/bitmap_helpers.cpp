// 1-bit bitmap helpers of the copy-protect tile.
#include "raster/bitmap_helpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Built-in OR patterns: bands of four rows, and a sparse dot grid.
constexpr BYTE kBands[16][2] = {
    {0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF},
    {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF},
    {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F},
    {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF},
};
constexpr BYTE kDots[4] = {0x77, 0xFF, 0xDD, 0xFF};

// A bitmap written as a whole: every byte of every row.
bool UsableTarget(const BITMAP* b) {
  // Zero height or zero bytes per row passes; the loops over such a target simply run no times.
  return b && b->bmBits && b->bmHeight >= 0 && b->bmWidthBytes >= 0;
}

// A tiled source: its period across is (width / 8) bytes, which must lie within its rows.
bool UsableTile(const BITMAP* b) {
  // The tile's height and byte period become modulo divisors, so both must be at least 1. A width
  // of 20 gives a period of 2 bytes, and the last 4 pixels never take part in the tiling.
  return b && b->bmBits && b->bmHeight > 0 && b->bmWidth >= 8 && b->bmWidth / 8 <= b->bmWidthBytes;
}

// A view over a bitmap's bits that owns nothing. Build it only from a record that passed
// UsableTile, because Row divides by `rows`.
struct Tile {
  const BYTE* bits;
  DWORD64 stride;
  DWORD period;  // bytes across
  DWORD rows;

  explicit Tile(const BITMAP* b)
      : bits(static_cast<const BYTE*>(b->bmBits)), stride(DWORD(b->bmWidthBytes)), period(DWORD(b->bmWidth / 8)),
        rows(DWORD(b->bmHeight)) {}
  const BYTE* Row(DWORD64 i) const { return bits + (i % rows) * stride; }
};

// The row index is 64-bit so that the byte offset is not computed in 32 bits.
BYTE* TargetRow(BITMAP* b, DWORD64 i) { return static_cast<BYTE*>(b->bmBits) + i * DWORD(b->bmWidthBytes); }

}  // namespace

void Bmp_OrPattern(BITMAP* target, const BITMAP* source, UINT kind) {
  if (!UsableTarget(target)) return;
  const DWORD rows = DWORD(target->bmHeight), across = DWORD(target->bmWidthBytes);

  // A source takes precedence, and `kind` is then not looked at, even if it is unknown.
  if (source) {
    if (!UsableTile(source)) return;
    const Tile tile(source);
    for (DWORD i = 0; i < rows; ++i) {
      BYTE* t = TargetRow(target, i);
      const BYTE* s = tile.Row(i);
      for (DWORD j = 0; j < across; ++j) t[j] |= s[j % tile.period];
    }
    return;
  }

  // Rejecting other kinds here lets the loop below treat everything that isn't bands as dots.
  if (kind != BMP_PATTERN_BANDS && kind != BMP_PATTERN_DOTS) return;
  for (DWORD i = 0; i < rows; ++i) {
    BYTE* t = TargetRow(target, i);
    for (DWORD j = 0; j < across; ++j) t[j] |= kind == BMP_PATTERN_BANDS ? kBands[i % 16][j % 2] : kDots[i % 4];
  }
}

BOOL Bmp_CombinePatterns(BITMAP* target, const BITMAP* patternA, const BITMAP* mask,
                         const BITMAP* patternB) {
  // All four records are checked before the first write, so a 0 return leaves the target
  // untouched.
  if (!UsableTarget(target) || !UsableTile(patternA) || !UsableTile(mask) || !UsableTile(patternB)) return 0;
  const Tile a(patternA), m(mask), b(patternB);
  const DWORD rows = DWORD(target->bmHeight), across = DWORD(target->bmWidthBytes);
  for (DWORD i = 0; i < rows; ++i) {
    BYTE* t = TargetRow(target, i);
    const BYTE *ra = a.Row(i), *rm = m.Row(i), *rb = b.Row(i);
    // The old target byte is overwritten, not merged. With B 0x0F, A 0x30 and mask 0x3C the result
    // is 0x3F & 0x3C = 0x3C.
    for (DWORD j = 0; j < across; ++j) t[j] = BYTE((rb[j % b.period] | ra[j % a.period]) & rm[j % m.period]);
  }
  return 1;
}

BOOL Bmp_PutImage(BITMAP* bitmap, const BYTE* image, LONG width, LONG height, LONG x, LONG y) {
  if (!image || !UsableTarget(bitmap) || width < 0 || height < 0) return 0;
  if (x < 0 || y < 0 || x >= bitmap->bmWidth || y >= bitmap->bmHeight) return 0;
  // The position rounds down to a byte: x = 13 gives column 1, so the image starts at pixel 8.
  const DWORD column = DWORD(x) / 8;
  // Keeps the unsigned subtraction for `room` from wrapping when the row has fewer bytes than its
  // width implies.
  if (column >= DWORD(bitmap->bmWidthBytes)) return 0;

  // Glyph rows are padded to whole 32-bit words.
  const DWORD64 imageStride = (DWORD64(width) + 31) / 32 * 4;
  const DWORD64 room = DWORD(bitmap->bmWidthBytes) - column;
  // Whole padded rows are copied: a width of 10 still overwrites 4 bytes, padding included, where
  // there is room.
  const DWORD64 bytes = imageStride < room ? imageStride : room;
  const DWORD rows = DWORD(height) < DWORD(bitmap->bmHeight - y) ? DWORD(height) : DWORD(bitmap->bmHeight - y);
  for (DWORD r = 0; r < rows; ++r)
    std::memcpy(TargetRow(bitmap, DWORD64(y) + r) + column, image + r * imageStride, bytes);
  return 1;
}

BOOL Bmp_OrImage(BITMAP* bitmap, const BYTE* image, LONG width, LONG height, LONG x, LONG y) {
  if (!image || !UsableTarget(bitmap) || width < 0 || height < 0) return 0;
  const int64_t imageStride = (int64_t(width) + 31) / 32 * 4;
  // Clips in image coordinates. With y = -3, height 10 and a 5-row bitmap, image rows 3 to 7 land
  // on rows 0 to 4. An image wholly outside gives an empty range and still returns 1.
  const int64_t top = std::max<int64_t>(0, -int64_t(y)), bottom = std::min<int64_t>(height, int64_t(bitmap->bmHeight) - y);
  const int64_t left = std::max<int64_t>(0, -int64_t(x)), right = std::min<int64_t>(width, int64_t(bitmap->bmWidth) - x);
  for (int64_t r = top; r < bottom; ++r) {
    const BYTE* from = image + r * imageStride;
    BYTE* to = TargetRow(bitmap, DWORD64(y + r));
    for (int64_t c = left; c < right; ++c)
      if (from[c / 8] & (0x80 >> (c % 8))) {
        // The leftmost pixel is a byte's top bit, so at = 10 sets 0x20 in byte 1.
        const int64_t at = x + c;
        to[at / 8] |= BYTE(0x80 >> (at % 8));
      }
  }
  return 1;
}

DWORD Bmp_LoadResource(HMODULE module, UINT bitmapId, BITMAP* bitmap) {
  if (!bitmap) return 0;
  bitmap->bmBits = nullptr;
  HANDLE handle = LoadImageW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0,
                             LR_DEFAULTCOLOR);
  if (!handle) return 0;
  HBITMAP image = static_cast<HBITMAP>(handle);

  DWORD bytes = 0;
  if (GetObjectW(handle, sizeof(BITMAP), bitmap) == int(sizeof(BITMAP)) && bitmap->bmWidthBytes > 0 &&
      bitmap->bmHeight > 0) {
    const DWORD64 size = DWORD64(bitmap->bmWidthBytes) * DWORD64(bitmap->bmHeight);
    // GetBitmapBits takes and returns a LONG, hence the size limit. GMEM_FIXED makes the returned
    // handle usable directly as a pointer.
    void* bits = size <= 0x7FFFFFFF ? GlobalAlloc(GMEM_FIXED, SIZE_T(size)) : nullptr;
    // A short copy counts as failure, and the block is freed below.
    if (bits && GetBitmapBits(image, LONG(size), bits) == LONG(size)) {
      bitmap->bmBits = bits;
      bytes = DWORD(size);
    } else if (bits) {
      GlobalFree(bits);
    }
  }
  if (!bytes) bitmap->bmBits = nullptr;
  // The caller's pixels are a separate copy, so the loaded bitmap is released on success and
  // failure alike.
  DeleteObject(handle);
  return bytes;
}
