#include "stamp/stamp_geometry.h"

#include <algorithm>
#include <ostream>

#include <gtest/gtest.h>

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, const POINT& p) { return os << "(" << p.x << ", " << p.y << ")"; }

namespace stamp {
namespace {

TEST(StampTables, HalfTurnEitherWaySharesTheFirstEntry) {
  for (const DegreeTable* t : {&RoundedDegrees(), &TruncatedDegrees()}) {
    EXPECT_EQ(DegreeIndex(180), 0u);
    EXPECT_EQ(DegreeIndex(-180), 0u);
    EXPECT_EQ(t->cos[0], -1000000);
    EXPECT_EQ(t->sin[0], 0);
    EXPECT_EQ(TurnOf(*t, 180).c, -10000);
    EXPECT_EQ(TurnOf(*t, -180).s, 0);
  }
  // Angles beyond a turn still land in the table.
  EXPECT_EQ(DegreeIndex(-540), 0u);
  EXPECT_EQ(DegreeIndex(-181), 359u);
  EXPECT_EQ(DegreeIndex(0x7FFFFFFF), size_t((int64_t(0x7FFFFFFF) + 180) % 360));
  // The printing table rounds, the preview's truncates: sin 30 is 0.49999999999999994 in floating point.
  EXPECT_EQ(RoundedDegrees().sin[210], 500000);
  EXPECT_EQ(TruncatedDegrees().sin[210], 499999);
  EXPECT_EQ(RoundedDegrees().cos[270], 0);
  EXPECT_EQ(RoundedDegrees().sin[270], 1000000);
}

TEST(StampTables, TenthDegreesNeverReachOne) {
  struct Case { WORD index; SHORT sin; SHORT cos; } cases[] = {
      {0, 8, 999}, {895, 999, 0}, {900, 999, -8}, {1800, -8, -999}, {3595, 0, 999},
      {3601, 10, 999},  // 3601 is 1 again
      {7200, 8, 999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SinTenthDeg(c.index), c.sin) << c.index;
    EXPECT_EQ(CosTenthDeg(c.index), c.cos) << c.index;
  }
  for (WORD i = 0; i <= 3600; ++i) {
    ASSERT_LE(std::abs(SinTenthDeg(i)), 999) << i;
    ASSERT_LE(std::abs(CosTenthDeg(i)), 999) << i;
  }
}

TEST(StampGeometry, RotationTruncatesTowardZero) {
  struct Case { LONG angle; const DegreeTable* table; POINT p; POINT want; } cases[] = {
      {0, &RoundedDegrees(), {137, 80}, {137, 80}},
      {90, &RoundedDegrees(), {110, 100}, {100, 90}},     // counter-clockwise on a page whose y grows down
      {30, &RoundedDegrees(), {200, 100}, {186, 50}},
      {30, &TruncatedDegrees(), {200, 100}, {186, 51}},   // -49.99 becomes -49
      {45, &RoundedDegrees(), {110, 100}, {107, 93}},     // not 92: toward zero, not down
      {-45, &RoundedDegrees(), {110, 100}, {107, 107}},
      {180, &RoundedDegrees(), {110, 120}, {90, 80}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rotate(POINT{100, 100}, TurnOf(*c.table, c.angle), c.p), c.want) << c.angle;
}

TEST(StampGeometry, SingleCentreIsAPercentOfHalfThePage) {
  EXPECT_EQ(SingleCentre(4960, 7016, 0, 0), (POINT{2480, 3508}));
  EXPECT_EQ(SingleCentre(4960, 7016, 50, -50), (POINT{3720, 5262}));
  EXPECT_EQ(SingleCentre(4961, 7017, -33, 33), (POINT{1662, 2351}));
  EXPECT_EQ(SingleCentre(4960, 7016, 100, 100), (POINT{4960, 0}));
}

TEST(StampGeometry, RotatedSpan) {
  const Turn none = TurnOf(RoundedDegrees(), 0);
  EXPECT_EQ(RotatedSpan(100, 50, none).cx, 200);
  EXPECT_EQ(RotatedSpan(100, 50, none).cy, 100);
  const SIZE upright = RotatedSpan(100, 50, TurnOf(RoundedDegrees(), 90));
  EXPECT_EQ(upright.cx, 100);
  EXPECT_EQ(upright.cy, 200);
  const SIZE diagonal = RotatedSpan(100, 50, TurnOf(RoundedDegrees(), 45));
  EXPECT_EQ(diagonal.cx, 212);
  EXPECT_EQ(diagonal.cy, 212);
  // A narrow text is widened to its height.
  EXPECT_EQ(RotatedSpan(30, 50, none).cx, 100);
}

TEST(StampGeometry, TiledGridPassesThroughThePageCentre) {
  std::vector<POINT> c;
  ASSERT_TRUE(TileCentres(1000, 600, 0, 0, 300, 200, &c));
  ASSERT_EQ(c.size(), 20u);  // rows -100..500, columns -100..1100
  EXPECT_EQ(c.front(), (POINT{-100, -100}));
  EXPECT_EQ(c.back(), (POINT{1100, 500}));
  EXPECT_NE(std::find(c.begin(), c.end(), POINT{500, 300}), c.end());

  // Half a step right and up.
  ASSERT_TRUE(TileCentres(1000, 600, 50, 50, 300, 200, &c));
  ASSERT_EQ(c.size(), 20u);
  EXPECT_EQ(c.front(), (POINT{-250, 0}));
  EXPECT_NE(std::find(c.begin(), c.end(), POINT{650, 200}), c.end());
}

TEST(StampGeometry, TiledGridRefusesStepsThatNeverAdvance) {
  struct Case { LONG dx, dy; } cases[] = {{0, 200}, {300, 0}, {-300, 200}, {300, -1}, {1, 1}};
  for (const Case& k : cases) {
    std::vector<POINT> c{{1, 1}};
    EXPECT_FALSE(TileCentres(1000, 600, 0, 0, k.dx, k.dy, &c)) << k.dx << "x" << k.dy;
    EXPECT_TRUE(c.empty());
  }
}

TEST(StampGeometry, Frames) {
  const POINT centre{500, 300};
  const std::vector<POINT> box = BoxFrame(centre, 100, 40, TurnOf(RoundedDegrees(), 0));
  EXPECT_EQ(box, (std::vector<POINT>{{400, 340}, {600, 340}, {600, 260}, {400, 260}, {400, 340}}));
  const std::vector<POINT> upright = BoxFrame(centre, 100, 40, TurnOf(RoundedDegrees(), 90));
  EXPECT_EQ(upright, (std::vector<POINT>{{540, 400}, {540, 200}, {460, 200}, {460, 400}, {540, 400}}));

  const std::vector<POINT> ring = EllipseFrame(centre, 100, 40, RoundedDegrees(), TurnOf(RoundedDegrees(), 0));
  ASSERT_EQ(ring.size(), 361u);
  EXPECT_EQ(ring[0], (POINT{600, 300}));
  EXPECT_EQ(ring[90], (POINT{500, 340}));
  EXPECT_EQ(ring[180], (POINT{400, 300}));
  EXPECT_EQ(ring[360], ring[0]);
  const std::vector<POINT> turned = EllipseFrame(centre, 100, 40, RoundedDegrees(), TurnOf(RoundedDegrees(), 90));
  EXPECT_EQ(turned[0], (POINT{500, 200}));
}

TEST(StampGeometry, Colours) {
  EXPECT_EQ(GreyOf(RGB(255, 0, 0)), RGB(76, 76, 76));
  EXPECT_EQ(GreyOf(RGB(0, 0, 255)), RGB(28, 28, 28));
  EXPECT_EQ(GreyOf(0xFF000000 | RGB(255, 255, 255)), RGB(255, 255, 255));
  EXPECT_EQ(LightenedOf(RGB(255, 0, 0)), RGB(252, 125, 125));
}

TEST(StampGeometry, PreviewPaper) {
  EXPECT_EQ(TenthMmToHundredthInch(2100), 827);
  EXPECT_EQ(TenthMmToHundredthInch(2970), 1169);
  EXPECT_EQ(HundredthInchToPoints(827), 595);
  EXPECT_EQ(HundredthInchToPoints(1169), 841);
  EXPECT_EQ(TenthMmToHundredthInch(2159), 850);
  const RECT portrait = PlacePage(200, 300, 595, 841);
  EXPECT_EQ(portrait.left, 15);
  EXPECT_EQ(portrait.top, 30);
  EXPECT_EQ(portrait.right, 184);
  EXPECT_EQ(portrait.bottom, 270);
  const RECT landscape = PlacePage(300, 200, 841, 595);
  EXPECT_EQ(landscape.left, 30);
  EXPECT_EQ(landscape.top, 15);
  // A landscape page in a wide, low control: by its width it would be 186
  // pixels high in a control of 130, so its height decides.
  const RECT wide = PlacePage(330, 130, 841, 595);
  EXPECT_EQ(wide.bottom - wide.top, 104);
  EXPECT_EQ(wide.right - wide.left, 146);
  EXPECT_EQ(wide.left, 92);
  EXPECT_EQ(wide.top, 13);
}

}  // namespace
}  // namespace stamp
