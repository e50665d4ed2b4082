// Text angles and em heights of font transforms.
#include <gtest/gtest.h>

#include <cmath>

#include "text/text_angle.h"

namespace {

TEST(TextAngle, TransformsToDegrees) {
  struct Case {
    const char* name;
    XFORML m;
    LONG angle;
  } cases[] = {
      {"side vector along the baseline (Y = 0)", {0, -1, 1, 0, 0, 0}, 270},
      {"upright run (X = 0, Y < 0)", {1, 0, 0, 1, 0, 0}, 0},
      {"no vertical part", {1, 0, 1, 0, 0, 0}, 270},
  };
  for (const Case& c : cases) {
    XFORMOBJ* xo = VlmCreateXform(&c.m);
    ASSERT_NE(xo, nullptr);
    EXPECT_EQ(Text_ComputeAngle(nullptr, xo, 2048), c.angle) << c.name;
    VlmDeleteXform(xo);
  }
  // Every whole and half degree off the axes lands within a degree of the
  // angle the transform turns by (the axes themselves are the caller's
  // exact tests), at several sizes of the em.
  for (LONG units : {256L, 1000L, 2048L}) {
    for (int tenth = 5; tenth < 3600; tenth += 5) {
      if (tenth % 900 == 0) continue;
      const double degrees = tenth / 10.0, a = degrees * 3.14159265358979 / 180;
      // Device y grows downwards: a counter-clockwise turn on the page.
      const XFORML m = {FLOATL(std::cos(a)), FLOATL(-std::sin(a)), FLOATL(std::sin(a)), FLOATL(std::cos(a)), 0, 0};
      XFORMOBJ* xo = VlmCreateXform(&m);
      POINTL p{0, -units};
      POINTFIX fx{};
      ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &p, &fx));
      double expected = std::atan2(-double(fx.x), -double(fx.y)) * 180 / 3.14159265358979;
      if (expected < 0) expected += 360;
      const LONG got = Text_ComputeAngle(nullptr, xo, units);
      double diff = std::fabs(got - expected);
      diff = std::min(diff, 360 - diff);
      EXPECT_LE(diff, 1.01) << degrees << " degrees, " << units << " units: " << got;
      VlmDeleteXform(xo);
    }
  }
}

TEST(TextAngle, CharHeight) {
  const XFORML m = {100.0f / 2048, 0, 0, 100.0f / 2048, 0, 0};
  XFORMOBJ* xo = VlmCreateXform(&m);
  EXPECT_EQ(Text_GetCharHeight(nullptr, xo, 2048), 100);
  VlmDeleteXform(xo);
  const XFORML turned = {0, -50.0f / 1000, 50.0f / 1000, 0, 0, 0};
  xo = VlmCreateXform(&turned);
  EXPECT_EQ(Text_GetCharHeight(nullptr, xo, 1000), 50);
  VlmDeleteXform(xo);
}

}  // namespace
