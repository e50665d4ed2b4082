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
  // Arbitrary angles within a degree of the rotation they come from.
  for (int degrees : {10, 30, 45, 60, 120, 200, 300, 350}) {
    const double a = degrees * 3.14159265358979 / 180;
    // Device y grows downwards: a counter-clockwise turn on the page.
    const XFORML m = {FLOATL(std::cos(a)), FLOATL(-std::sin(a)), FLOATL(std::sin(a)), FLOATL(std::cos(a)), 0, 0};
    XFORMOBJ* xo = VlmCreateXform(&m);
    const LONG got = Text_ComputeAngle(nullptr, xo, 2048);
    EXPECT_NEAR(got, degrees, 1) << degrees;
    VlmDeleteXform(xo);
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
