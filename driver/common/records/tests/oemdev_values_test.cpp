#include "records/oemdev_values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace oemval;

// Each N-up field value at the edges of the code ranges, with N-up on and off.
TEST(OemDevValues, NupAndPosterCodes) {
  struct Row {
    int nup;
    bool poster;
    int sheetsPerSide;
    int codeOn;    // NupCode with bNup set
    int listedOn;  // ListedNup with bNup set
  };
  const Row rows[] = {
      {0, false, 1, 0, 0},   {1, false, 1, 1, 1},   {5, false, 1, 5, 5},  {6, false, 1, 6, 0},
      {7, true, 2, 0, 0},    {8, true, 3, 0, 0},    {9, true, 4, 0, 0},   {10, false, 1, 10, 0},
      {255, false, 1, 255, 0},
  };
  for (const Row& r : rows) {
    OEMDEV d{};
    d.nNup = BYTE(r.nup);
    d.bNup = 1;
    EXPECT_EQ(IsPoster(d), r.poster) << r.nup;
    EXPECT_EQ(PosterSheetsPerSide(r.nup), r.sheetsPerSide) << r.nup;
    EXPECT_EQ(NupCode(d), r.codeOn) << r.nup;
    EXPECT_EQ(ListedNup(d), r.listedOn) << r.nup;
    d.bNup = 0;
    EXPECT_FALSE(IsPoster(d)) << r.nup;
    EXPECT_EQ(NupCode(d), 0) << r.nup;
    EXPECT_EQ(ListedNup(d), 0) << r.nup;
  }
  // Any non-zero bNup counts as set.
  EXPECT_TRUE(IsPoster(2, kPoster2x2));
  EXPECT_TRUE(IsSidewaysNup(kNup2) && IsSidewaysNup(kNup6));
  for (int code : {0, kNup4, kNup9, kNup16, kPoster2x2}) EXPECT_FALSE(IsSidewaysNup(code)) << code;
}

// Each layout-mode value: on only with bLayout and one of the six codes; the
// sheets each code divides into two pages.
TEST(OemDevValues, LayoutModes) {
  struct Row {
    int mode;
    bool on;              // IsLayout with bLayout set
    bool dividesLandscape, dividesPortrait;
  };
  const Row rows[] = {
      {kLayoutTwoInOne, true, true, true},     {kLayoutTwoRepeat, true, true, true},
      {kLayoutRepeatLeft, true, true, false},  {kLayoutRepeatRight, true, true, false},
      {kLayoutRepeatUp, true, false, true},    {kLayoutRepeatDown, true, false, true},
      {6, false, false, false},                {255, false, false, false},
  };
  for (const Row& r : rows) {
    OEMDEV d{};
    d.nLayoutMode = BYTE(r.mode);
    d.bLayout = 1;
    EXPECT_EQ(IsLayout(d), r.on) << r.mode;
    EXPECT_EQ(DividesSheet(r.mode, true), r.dividesLandscape) << r.mode;
    EXPECT_EQ(DividesSheet(r.mode, false), r.dividesPortrait) << r.mode;
    d.bLayout = 0;
    EXPECT_FALSE(IsLayout(d)) << r.mode;
  }
}

TEST(OemDevValues, DuplexOutputCopyProtectAndColour) {
  for (int duplex = 0; duplex <= 5; ++duplex) {
    OEMDEV d{};
    d.nDuplex = BYTE(duplex);
    EXPECT_EQ(IsBooklet(d), duplex == 3 || duplex == 4) << duplex;
  }
  for (int method = 0; method <= 18; ++method) {
    EXPECT_EQ(IsBoxOutput(method), method == 7 || method == 8) << method;
    EXPECT_EQ(IsSecuredOutput(method), method == 3 || method == 17) << method;
  }
  struct Copy {
    int sw, on, op;
    bool password;
  };
  const Copy copies[] = {
      {2, 1, 2, true}, {2, 5, 2, true}, {2, 0, 2, false}, {2, 1, 3, false}, {1, 1, 2, false}, {256, 1, 2, false},
  };
  for (const Copy& c : copies) {
    OEMDEV d{};
    d.bCopyProtect = BYTE(c.on);
    d.nCSE_CopyProtectOp = BYTE(c.op);
    EXPECT_EQ(IsPasswordCopy(c.sw, d), c.password) << c.sw << ' ' << c.on << ' ' << c.op;
  }
  for (int mode = 0; mode <= 6; ++mode)
    EXPECT_EQ(IsColourPictureMode(mode), mode == 0 || mode == 2 || mode == 3 || mode == 4) << mode;
}

}  // namespace
