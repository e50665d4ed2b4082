#include "raster/bitmap_helpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A 1-bit bitmap over its own bytes.
struct Bitmap {
  Bytes bits;
  BITMAP bm;
  Bitmap(LONG width, LONG height, LONG widthBytes, BYTE fill = 0)
      : bits(size_t(widthBytes) * size_t(height), fill), bm{0, width, height, widthBytes, 1, 1, bits.data()} {}
  Bitmap(LONG width, LONG height, LONG widthBytes, Bytes content)
      : bits(std::move(content)), bm{0, width, height, widthBytes, 1, 1, bits.data()} {}
  BYTE At(size_t row, size_t col) const { return bits[row * size_t(bm.bmWidthBytes) + col]; }
};

TEST(OrPattern, BuiltInPatterns) {
  Bitmap bands(48, 20, 6);
  Bmp_OrPattern(&bands.bm, nullptr, BMP_PATTERN_BANDS);
  const BYTE bandRows[16][2] = {{0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF},
                                {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F},
                                {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}};
  for (size_t i = 0; i < 20; ++i)
    for (size_t j = 0; j < 6; ++j) EXPECT_EQ(bands.At(i, j), bandRows[i % 16][j % 2]) << i << "," << j;

  Bitmap dots(16, 6, 2, 0x80);  // ORed into what is there
  Bmp_OrPattern(&dots.bm, nullptr, BMP_PATTERN_DOTS);
  EXPECT_EQ(dots.bits, (Bytes{0xF7, 0xF7, 0xFF, 0xFF, 0xDD, 0xDD, 0xFF, 0xFF, 0xF7, 0xF7, 0xFF, 0xFF}));

  Bitmap untouched(16, 2, 2, 0x11);
  Bmp_OrPattern(&untouched.bm, nullptr, 3);
  EXPECT_EQ(untouched.bits, Bytes(4, 0x11));
}

TEST(OrPattern, TiledSource) {
  // The source tiles by width / 8 = 2 bytes, not by its padded row of 4.
  Bitmap source(16, 3, 4, Bytes{0x01, 0x02, 0xEE, 0xEE, 0x04, 0x08, 0xEE, 0xEE, 0x10, 0x20, 0xEE, 0xEE});
  Bitmap target(40, 4, 5, 0x40);
  Bmp_OrPattern(&target.bm, &source.bm, BMP_PATTERN_DOTS);
  EXPECT_EQ(target.bits, (Bytes{0x41, 0x42, 0x41, 0x42, 0x41, 0x44, 0x48, 0x44, 0x48, 0x44,
                                0x50, 0x60, 0x50, 0x60, 0x50, 0x41, 0x42, 0x41, 0x42, 0x41}));

  // A source that cannot tile leaves the target alone.
  Bitmap narrow(7, 3, 4, 0xFF), shortRows(32, 3, 2, 0xFF);
  for (Bitmap* bad : {&narrow, &shortRows}) {
    Bitmap t(16, 2, 2, 0x00);
    Bmp_OrPattern(&t.bm, &bad->bm, BMP_PATTERN_DOTS);
    EXPECT_EQ(t.bits, Bytes(4, 0x00));
  }
}

TEST(CombinePatterns, OrThenMaskEachTiled) {
  Bitmap a(8, 2, 2, Bytes{0xF0, 0x00, 0x0F, 0x00});  // period 1 byte, 2 rows
  Bitmap b(16, 1, 2, Bytes{0x01, 0x80});             // period 2 bytes, 1 row
  Bitmap mask(8, 3, 1, Bytes{0xFF, 0x3C, 0x00});     // period 1 byte, 3 rows
  Bitmap target(32, 4, 4, 0x99);
  ASSERT_EQ(Bmp_CombinePatterns(&target.bm, &a.bm, &mask.bm, &b.bm), 1);
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j) {
      BYTE want = BYTE((b.At(0, j % 2) | a.At(i % 2, 0)) & mask.At(i % 3, 0));
      EXPECT_EQ(target.At(i, j), want) << i << "," << j;
    }
  EXPECT_EQ(target.At(0, 1), 0xF0 | 0x80);
  EXPECT_EQ(target.At(2, 0), 0x00);

  Bitmap noBits(8, 1, 1);
  noBits.bm.bmBits = nullptr;
  EXPECT_EQ(Bmp_CombinePatterns(nullptr, &a.bm, &mask.bm, &b.bm), 0);
  EXPECT_EQ(Bmp_CombinePatterns(&target.bm, nullptr, &mask.bm, &b.bm), 0);
  EXPECT_EQ(Bmp_CombinePatterns(&target.bm, &a.bm, nullptr, &b.bm), 0);
  EXPECT_EQ(Bmp_CombinePatterns(&target.bm, &a.bm, &mask.bm, nullptr), 0);
  EXPECT_EQ(Bmp_CombinePatterns(&target.bm, &a.bm, &noBits.bm, &b.bm), 0);
}

TEST(PutImage, PlacesAndClipsGlyphRows) {
  // A 40-pixel glyph has rows of 8 bytes (padded to 32-bit words), two rows.
  Bytes glyph(16);
  for (size_t k = 0; k < glyph.size(); ++k) glyph[k] = BYTE(k + 1);
  struct Case {
    const char* name;
    LONG x, y;
    BOOL result;
    std::vector<std::pair<size_t, size_t>> firstAndLastCell;  // target (row, byte) of glyph bytes 0 and 7
  } cases[] = {
      {"inside", 16, 1, 1, {{1, 2}, {1, 9}}},
      {"byte column is x div 8", 23, 0, 1, {{0, 2}, {0, 9}}},
      {"at the origin", 0, 0, 1, {{0, 0}, {0, 7}}},
      {"negative x lies outside", -5, 0, 0, {}},
      {"negative y lies outside", 0, -3, 0, {}},
      {"x beyond the width", 96, 0, 0, {}},
      {"y beyond the height", 0, 4, 0, {}},
  };
  for (const Case& c : cases) {
    Bitmap target(96, 4, 12);
    ASSERT_EQ(Bmp_PutImage(&target.bm, glyph.data(), 40, 2, c.x, c.y), c.result) << c.name;
    if (!c.result) {
      EXPECT_EQ(target.bits, Bytes(48, 0)) << c.name;
      continue;
    }
    auto [r0, c0] = c.firstAndLastCell[0];
    auto [r7, c7] = c.firstAndLastCell[1];
    EXPECT_EQ(target.At(r0, c0), 1) << c.name;
    EXPECT_EQ(target.At(r7, c7), 8) << c.name;
    EXPECT_EQ(target.At(r0 + 1, c0), 9) << c.name;
  }

  // Cut at the right edge (3 of 8 bytes fit) and at the bottom (1 of 2 rows).
  Bitmap edge(96, 4, 12);
  ASSERT_EQ(Bmp_PutImage(&edge.bm, glyph.data(), 40, 2, 72, 3), 1);
  EXPECT_EQ(Bytes(edge.bits.begin() + 36 + 9, edge.bits.end()), (Bytes{1, 2, 3}));
  EXPECT_EQ(Bytes(edge.bits.begin(), edge.bits.begin() + 36), Bytes(36, 0));

  Bitmap t(96, 4, 12);
  EXPECT_EQ(Bmp_PutImage(nullptr, glyph.data(), 40, 2, 0, 0), 0);
  EXPECT_EQ(Bmp_PutImage(&t.bm, nullptr, 40, 2, 0, 0), 0);
}

// Merging keeps what is there, places the glyph at its own bit and cuts it at
// every edge, the left and top included.
TEST(PutImage, OrImageMergesAtThePixel) {
  // A 3-pixel glyph row 111 (padded to 4 bytes), two rows.
  const Bytes glyph = {0xE0, 0, 0, 0, 0xE0, 0, 0, 0};
  Bitmap target(16, 3, 2);
  target.bits[0] = 0x81;  // row 0: pixels 0 and 7
  ASSERT_EQ(Bmp_OrImage(&target.bm, glyph.data(), 3, 2, 6, 0), 1);
  EXPECT_EQ(target.At(0, 0), 0x83) << "pixels 6 and 7 join pixel 0 and 7";
  EXPECT_EQ(target.At(0, 1), 0x80) << "pixel 8";
  EXPECT_EQ(target.At(1, 0), 0x03);
  EXPECT_EQ(target.At(1, 1), 0x80);
  Bitmap cut(16, 3, 2);
  ASSERT_EQ(Bmp_OrImage(&cut.bm, glyph.data(), 3, 2, -1, -1), 1);
  EXPECT_EQ(cut.At(0, 0), 0xC0) << "the row above and the column left are cut off";
  EXPECT_EQ(cut.At(1, 0), 0);
  ASSERT_EQ(Bmp_OrImage(&cut.bm, glyph.data(), 3, 2, 14, 2), 1);
  EXPECT_EQ(cut.At(2, 1), 0x03) << "cut at the right and bottom";
  EXPECT_EQ(Bmp_OrImage(&cut.bm, nullptr, 3, 2, 0, 0), 0);
}

}  // namespace
