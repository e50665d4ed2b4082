#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "pdev/corepdev.h"
#include "decor/copy_protect.h"
#include "records/oemdev.h"

namespace {

// A 1-bit picture over caller-owned rows of whole bytes.
struct Pic {
  std::vector<BYTE> rows;
  BITMAP bm{};
  Pic(LONG width, std::vector<BYTE> bytes) : rows(std::move(bytes)) {
    bm.bmWidth = width;
    bm.bmWidthBytes = (width + 7) / 8;
    bm.bmHeight = static_cast<LONG>(rows.size()) / bm.bmWidthBytes;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 1;
    bm.bmBits = rows.data();
  }
};

std::vector<BYTE> BytesOf(const BITMAP& bm) {
  const BYTE* p = static_cast<const BYTE*>(bm.bmBits);
  return {p, p + bm.bmWidthBytes * bm.bmHeight};
}

// The text turned 45 degrees either way lies whole in its tile: about as
// much ink as the upright text (overlapping glyph boxes do not erase each
// other), in a tile taller than one line of it.
TEST(CopyProtect, TurnedTextLiesWholeInItsTile) {
  auto pdev = std::make_unique<CorePDEV>();
  OEMDEV o{};
  o.nFixedStamp = 100;
  lstrcpynW(o.szCPText, u"Copy Protect", 32);
  lstrcpynW(o.szCPFontName, u"Arial", 32);
  o.nPatternSize = 0;
  o.nResoV = 600;
  struct Drawn { LONG width, height; size_t ink; } drawn[3];
  const SHORT angles[3] = {1, 0, 2};  // upright, 45 and -45 degrees
  for (int i = 0; i < 3; ++i) {
    o.nAngle = angles[i];
    BITMAP text{}, pattern{};
    pattern.bmWidth = pattern.bmHeight = 8;
    ASSERT_TRUE(Decor_DrawCopyProtectText(pdev.get(), o, &text, &pattern)) << angles[i];
    const std::vector<BYTE> bytes = BytesOf(text);
    size_t ink = 0;
    for (BYTE b : bytes) ink += size_t(__builtin_popcount(b));
    drawn[i] = Drawn{text.bmWidth, text.bmHeight, ink};
    GlobalFree(text.bmBits);
    GlobalFree(pattern.bmBits);
  }
  ASSERT_GT(drawn[0].ink, 1000u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_GT(drawn[i].height, 3 * drawn[0].height) << angles[i];
    EXPECT_EQ(drawn[i].height % 8, 0);
    EXPECT_GT(drawn[i].ink, drawn[0].ink * 97 / 100) << angles[i] << ": the glyphs keep each other's ink";
  }
}

TEST(CopyProtect, PatternChoiceAndTileArithmetic) {
  struct Pattern {
    BOOL b;
    LONG colour;
    UINT ids[3];
  } patterns[] = {
      {FALSE, 6, {1002, 1003, 1001}}, {FALSE, 7, {1003, 1002, 1001}}, {FALSE, 0, {1001, 1001, 1001}},
      {TRUE, 6, {1005, 1006, 1004}},  {TRUE, 7, {1006, 1005, 1004}},  {TRUE, 1, {1004, 1004, 1004}},
  };
  for (const Pattern& p : patterns)
    for (int attempt = 0; attempt < 3; ++attempt)
      EXPECT_EQ(Decor_PatternId(p.b, p.colour, attempt), p.ids[attempt]) << p.b << " " << p.colour << " " << attempt;
  const struct {
    LONG back;
    UINT id;
  } backgrounds[] = {{0, 1011}, {1, 1011}, {2, 1012}, {8, 1018}, {9, 1011}, {-1, 1011}};
  for (const auto& b : backgrounds) EXPECT_EQ(Decor_BackgroundId(b.back), b.id) << b.back;

  LONG w = 0, h = 0;
  ASSERT_TRUE(Decor_TileSize(1000, 100, 8, 8, &w, &h));
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 104);
  ASSERT_TRUE(Decor_TileSize(10, 3, 16, 16, &w, &h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  // No text, no background, or a tile larger than the printer takes.
  EXPECT_FALSE(Decor_TileSize(0, 100, 8, 8, &w, &h));
  EXPECT_FALSE(Decor_TileSize(100, 100, 0, 8, &w, &h));
  EXPECT_FALSE(Decor_TileSize(30000, 2000, 8, 8, &w, &h));
}

TEST(CopyProtect, ColoursOfTheTwoModes) {
  OEMDEV o{};
  COLORREF c[2];
  const struct {
    BYTE composite, cp, ss;
    COLORREF zero, one;
  } cases[] = {{1, 6, 0, 0xFF00FF, 0xFFFFFF}, {1, 7, 0, 0xFFFF00, 0xFFFFFF}, {1, 0, 6, 0x000000, 0xFFFFFF},
               {0, 6, 7, 0xFFFFFF, 0xFFFF00}, {0, 0, 6, 0xFFFFFF, 0xFF00FF}, {0, 0, 0, 0xFFFFFF, 0x000000}};
  for (const auto& k : cases) {
    o.bCompositeMethod = k.composite;
    o.nCPE_CP_Color = k.cp;
    o.nCPE_SS_Color = k.ss;
    Decor_TileColours(o, c);
    EXPECT_EQ(c[0], k.zero);
    EXPECT_EQ(c[1], k.one);
  }
}

TEST(CopyProtect, CompositeTileHoldsOnePatternInsideTheTextAndTheOtherAround) {
  // An 8 x 4 tile: the text covers the left half; 1 is white, 0 ink.
  Pic text(8, {0xF0, 0xF0, 0xF0, 0xF0});
  Pic pattern(8, {0x0F, 0x0F, 0x0F, 0x0F});  // the inverted text
  Pic background(8, {0x00, 0x00, 0x80, 0x00});  // one white dot at (0, 2) cut into the patterns
  Pic a(8, {0x55, 0xFF});  // fine pattern: ink on odd columns of even rows
  Pic b(8, {0x33, 0x33});  // coarse pattern: ink on columns 0,1,4,5
  OEMDEV o{};
  o.bCompositeMethod = 1;

  struct Case {
    BYTE nPattern;
    bool withA, withB;
    std::vector<BYTE> tile;
  } cases[] = {
      // The text takes A, the surroundings B: left nibble from A, right
      // nibble from B, the background's white dot in both.
      {0, true, true, {0x53, 0xF3, 0xD3, 0xF3}},
      // nPattern 1 swaps them.
      {1, true, true, {0x35, 0x3F, 0xB5, 0x3F}},
      // A missing pattern leaves its part to the background alone.
      {0, false, true, {0x03, 0x03, 0x83, 0x03}},
  };
  for (const Case& c : cases) {
    o.nPattern = c.nPattern;
    BITMAP tile{};
    ASSERT_TRUE(Decor_ComposeTile(o, text.bm, pattern.bm, background.bm, c.withA ? &a.bm : nullptr,
                                  c.withB ? &b.bm : nullptr, &tile));
    EXPECT_EQ(BytesOf(tile), c.tile) << int(c.nPattern) << c.withA << c.withB;
    GlobalFree(tile.bmBits);
  }

  // Plain mode: the text itself.
  o.bCompositeMethod = 0;
  BITMAP tile{};
  ASSERT_TRUE(Decor_ComposeTile(o, text.bm, pattern.bm, background.bm, &a.bm, &b.bm, &tile));
  EXPECT_EQ(BytesOf(tile), text.rows);
  GlobalFree(tile.bmBits);
}

}  // namespace
