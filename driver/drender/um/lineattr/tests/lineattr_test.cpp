#include "lineattr/lineattr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

LineFloatLong F(FLOAT e) {
  LineFloatLong v;
  v.e = e;
  return v;
}
LineFloatLong L(LONG l) {
  LineFloatLong v;
  v.l = l;
  return v;
}

LineAttrsRecord Geometric(FLOAT width) {
  return LineAttrsRecord{LINE_GEOMETRIC, LINE_JOIN_ROUND, LINE_ENDCAP_ROUND, F(width), 10.0f, 0, nullptr, L(0)};
}
LineAttrsRecord Cosmetic(LONG width) {
  return LineAttrsRecord{0, LINE_JOIN_ROUND, LINE_ENDCAP_ROUND, L(width), 0.0f, 0, nullptr, L(0)};
}

TEST(LineAttrs, Width) {
  const LineTransform scaleHalf{LINE_XFORM_SCALE, 0.5f};
  const LineTransform rotated{3, 0.5f};
  const LineTransform scaleTwo{LINE_XFORM_SCALE, 2.0f};
  const LineTransform mirror{LINE_XFORM_SCALE, -0.5f};
  struct Case {
    const char* name;
    LineAttrsRecord attrs;
    const LineTransform* transform;
    LONG dpi;
    LONG width;
  } cases[] = {
      {"geometric truncated", Geometric(2.9f), nullptr, 600, 2},
      {"geometric under a scale", Geometric(2.9f), &scaleHalf, 600, 1},
      {"scale applies to the float width", Geometric(1.5f), &scaleTwo, 600, 3},
      {"rotated transform leaves the width", Geometric(2.9f), &rotated, 600, 2},
      {"cosmetic integer width", Cosmetic(3), &scaleHalf, 600, 3},
      {"negative width at 300 dpi", Cosmetic(-1), nullptr, 300, 4},
      {"negative width at 600 dpi", Cosmetic(-1), nullptr, 600, 8},
      {"negative geometric width at 300 dpi", Geometric(-2.0f), nullptr, 300, 4},
      {"scaled below one dot", Geometric(1.0f), &scaleHalf, 600, 0},
      {"negative after a mirroring scale", Geometric(1.0f), &mirror, 1200, 8},
      {"not a number", Geometric(std::numeric_limits<FLOAT>::quiet_NaN()), nullptr, 600, 0},
      {"beyond the range", Geometric(1e30f), nullptr, 600, INT32_MAX},
  };
  for (const Case& c : cases) {
    PenRecord pen;
    ASSERT_EQ(Gfx_ConvertLineAttrs(c.dpi, &c.attrs, c.transform, &pen), 1) << c.name;
    EXPECT_EQ(pen.width, c.width) << c.name;
  }
}

TEST(LineAttrs, CapAndJoin) {
  struct Case {
    ULONG endCap, join;
    BYTE cap, xlJoin;
  } cases[] = {
      {LINE_ENDCAP_ROUND, LINE_JOIN_ROUND, XL_CAP_ROUND, XL_JOIN_ROUND},
      {LINE_ENDCAP_SQUARE, LINE_JOIN_BEVEL, XL_CAP_SQUARE, XL_JOIN_BEVEL},
      {LINE_ENDCAP_BUTT, LINE_JOIN_MITER, XL_CAP_BUTT, XL_JOIN_MITER},
      {7, 7, XL_CAP_BUTT, XL_JOIN_NONE},
  };
  for (const Case& c : cases) {
    LineAttrsRecord attrs = Cosmetic(1);
    attrs.iEndCap = c.endCap;
    attrs.iJoin = c.join;
    PenRecord pen;
    ASSERT_EQ(Gfx_ConvertLineAttrs(600, &attrs, nullptr, &pen), 1);
    EXPECT_EQ(pen.cap, c.cap) << c.endCap;
    EXPECT_EQ(pen.join, c.xlJoin) << c.join;
  }
}

TEST(LineAttrs, Style) {
  struct Case {
    const char* name;
    bool geometric;
    std::vector<LineFloatLong> style;
    WORD kind;
    std::vector<LONG> dashes;
  } cases[] = {
      {"no style array", false, {}, PEN_KIND_SOLID, {}},
      {"all entries 0", false, {L(0), L(0)}, PEN_KIND_SOLID, {}},
      {"all geometric entries below 1", true, {F(0.9f), F(0.2f)}, PEN_KIND_SOLID, {}},
      {"cosmetic entries times 12", false, {L(3), L(1)}, PEN_KIND_DASHED, {36, 12}},
      {"geometric entries truncated", true, {F(30.7f), F(0.5f), F(15.2f)}, PEN_KIND_DASHED, {30, 0, 15}},
      {"cosmetic overflow held", false, {L(INT32_MAX)}, PEN_KIND_DASHED, {INT32_MAX}},
  };
  for (const Case& c : cases) {
    LineAttrsRecord attrs = c.geometric ? Geometric(1.0f) : Cosmetic(1);
    attrs.cstyle = ULONG(c.style.size());
    attrs.pstyle = c.style.empty() ? nullptr : c.style.data();
    PenRecord pen;
    ASSERT_EQ(Gfx_ConvertLineAttrs(600, &attrs, nullptr, &pen), 1) << c.name;
    EXPECT_EQ(pen.kind, c.kind) << c.name;
    EXPECT_EQ(pen.dashCount, c.dashes.size()) << c.name;
    EXPECT_EQ(pen.styleCount, c.dashes.size()) << c.name;
    EXPECT_EQ(std::vector<LONG>(pen.dashes, pen.dashes + pen.dashCount), c.dashes) << c.name;
  }
  // A count without an array is no style.
  LineAttrsRecord attrs = Cosmetic(1);
  attrs.cstyle = 4;
  PenRecord pen;
  ASSERT_EQ(Gfx_ConvertLineAttrs(600, &attrs, nullptr, &pen), 1);
  EXPECT_EQ(pen.kind, PEN_KIND_SOLID);
}

TEST(LineAttrs, LongStyleKeepsTwentyEntries) {
  std::vector<LineFloatLong> style;
  for (LONG i = 1; i <= 25; ++i) style.push_back(L(i));
  LineAttrsRecord attrs = Cosmetic(1);
  attrs.cstyle = ULONG(style.size());
  attrs.pstyle = style.data();
  PenRecord pen;
  ASSERT_EQ(Gfx_ConvertLineAttrs(600, &attrs, nullptr, &pen), 1);
  EXPECT_EQ(pen.kind, PEN_KIND_DASHED);
  EXPECT_EQ(pen.dashCount, PEN_MAX_DASHES);
  EXPECT_EQ(pen.styleCount, PEN_MAX_DASHES);
  EXPECT_EQ(pen.dashes[19], 240);
}

TEST(LineAttrs, MissingRecords) {
  LineAttrsRecord attrs = Cosmetic(1);
  EXPECT_EQ(Gfx_ConvertLineAttrs(600, &attrs, nullptr, nullptr), 0);
  PenRecord pen;
  pen.kind = 0;
  EXPECT_EQ(Gfx_ConvertLineAttrs(600, nullptr, nullptr, &pen), 0);
  EXPECT_EQ(pen.kind, PEN_KIND_UNSET);
}

}  // namespace
