// Every conversion and rounding rule of the size and shift dialogs, as
// tables of cases: the whole-millimetre limit exception, inch limits rounded
// inward, halves away from zero for negative shifts, and the three
// millimetre scales (thousandths, tenths, whole) against the two inch scales.
#include <gtest/gtest.h>

#include <cstdint>

#include "uikit/units/units.h"

namespace {

TEST(UserPaperUnits, InchLimitsRoundInwardAndConversionsRoundToNearest) {
  struct Case {
    LONG tenths;
    bool fine;
    LONG min, max;  // as inch limits
  } cases[] = {
      {1394, false, 549, 548},    // 139.4 mm = 5.488 in: up to 5.49 as a minimum, down to 5.48 as a maximum
      {1394, true, 5489, 5488},   // 5.4882 in
      {2540, false, 1000, 1000},  // exactly 10 in either way
      {12000, true, 47245, 47244},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InchLimitMin(c.tenths, c.fine), c.min) << c.tenths << " " << c.fine;
    EXPECT_EQ(InchLimitMax(c.tenths, c.fine), c.max) << c.tenths << " " << c.fine;
  }
  struct Convert {
    LONG inch;
    bool fine;
    LONG tenths;
  } converts[] = {
      {827, false, 2101},   // 8.27 in = 210.058 mm
      {8268, true, 2100},   // 8.268 in = 210.007 mm
      {850, false, 2159},   // letter width
      {1100, false, 2794},  // letter length
      {8500, true, 2159},
  };
  for (const Convert& c : converts) EXPECT_EQ(UserInchToTenths(c.inch, c.fine), c.tenths) << c.inch;
  // Millimetres to inches: nearest, then held within the inch limits.
  EXPECT_EQ(UserTenthsToInch(2100, false, 0, 100000), 827);
  EXPECT_EQ(UserTenthsToInch(2100, true, 0, 100000), 8268);
  EXPECT_EQ(UserTenthsToInch(1394, false, 549, 10000), 549);  // 5.488 rounds to 5.49: at the limit
  EXPECT_EQ(UserTenthsToInch(900, false, 355, 10000), 355);   // 3.543 would round to 3.54, below 3.55
  EXPECT_EQ(UserTenthsToInch(12000, true, 0, 47244), 47244);
}

TEST(UserPaperUnits, WholeMillimetresNameALimitThatIsNoWholeMillimetre) {
  struct Case {
    LONG typed, min, max, tenths;
  } cases[] = {
      {139, 1394, 4318, 1394},  // 139 shows for 139.4: it means the limit
      {138, 1394, 4318, 1380},  // below: stored as typed, refused by the range check
      {140, 1394, 4318, 1400},
      {432, 1394, 4318, 4318},  // 431.8 shows as 432
      {431, 1394, 4318, 4310},
      {433, 1394, 4318, 4330},
      {90, 900, 2970, 900},  // whole limits need no exception
      {139, 1386, 4322, 1390},  // 138.6 shows as 139, and 139 lies inside
  };
  for (const Case& c : cases) EXPECT_EQ(WholeMmToTenths(c.typed, c.min, c.max), c.tenths) << c.typed;
  EXPECT_EQ(WholeMm(1394), 139);
  EXPECT_EQ(WholeMm(1395), 140);
}

TEST(BindingUnits, WholeMillimetresAndHundredthsOfAnInch) {
  EXPECT_EQ(BindInchMin(0), 0);
  EXPECT_EQ(BindInchMin(1), 4);     // 0.039 in up to 0.04
  EXPECT_EQ(BindInchMax(50), 196);  // 1.968 in down to 1.96
  struct Case {
    LONG mm, inch;
  } mmToInch[] = {{0, 0}, {10, 39}, {13, 51}, {25, 98}, {50, 197}};
  for (const Case& c : mmToInch) EXPECT_EQ(BindInchFromMm(c.mm), c.inch) << c.mm;
  // Inches to millimetres through the nearest tenth.
  Case inchToMm[] = {{13, 50}, {0, 0}, {25, 100}, {50, 196}, {1, 4}, {12, 48}};
  for (const Case& c : inchToMm) EXPECT_EQ(BindMmFromInch(c.inch), c.mm) << c.inch;
}

TEST(ImageShiftUnits, HalvesAwayFromZeroAndRangesRoundedTowardZero) {
  struct Case {
    LONG tenths, inch;
  } cases[] = {{127, 50}, {-127, -50}, {0, 0}, {1, 0}, {-1, 0}, {13, 5}, {-13, -5}, {1000, 394}, {-1000, -394}};
  for (const Case& c : cases) EXPECT_EQ(ShiftTenthsToInch(c.tenths), c.inch) << c.tenths;
  Case back[] = {{127, 50}, {-127, -50}, {3, 1}, {-3, -1}, {0, 0}, {2540, 1000}, {-2540, -1000}};
  for (const Case& c : back) EXPECT_EQ(ShiftInchToTenths(c.inch), c.tenths) << c.inch;
  struct Range {
    ShiftRange tenths, inch;
  } ranges[] = {
      {{-1000, 1000}, {-393, 393}},  // symmetric stays symmetric: -3.93 ... +3.93
      {{-500, 1000}, {-195, 393}},   // -19.685 toward zero
      {{0, 1000}, {0, 393}},
      {{-5000, 5000}, {-1968, 1968}},
  };
  for (const Range& r : ranges) {
    const ShiftRange got = ShiftInchRange(r.tenths);
    EXPECT_EQ(got.min, r.inch.min) << r.tenths.min;
    EXPECT_EQ(got.max, r.inch.max) << r.tenths.max;
  }
}

TEST(CustomPaperUnits, MicrometresShownAndCommittedInEachUnit) {
  // Shown: whole mm (v + 500) / 1000, tenths (v + 50) / 100.
  EXPECT_EQ(CustomShownMm(139400, false), 139);
  EXPECT_EQ(CustomShownMm(139500, false), 140);
  EXPECT_EQ(CustomShownMm(139449, true), 1394);
  EXPECT_EQ(CustomShownMm(139450, true), 1395);
  // Inches: the limits at or past them, the nearest between.
  EXPECT_EQ(CustomShownInch(90000, false, 900, 2970), 355);  // at the minimum: 3.543 up to 3.55
  EXPECT_EQ(CustomShownInch(0, true, 900, 2970), 3544);
  EXPECT_EQ(CustomShownInch(210000, false, 900, 2970), 827);
  EXPECT_EQ(CustomShownInch(210000, true, 900, 2970), 8268);
  EXPECT_EQ(CustomShownInch(297000, false, 900, 2970), 1169);  // at the maximum: 11.693 down
  // Committed: inch thousandths to the nearest micrometre, hundredths exactly,
  // both capped at the maximum; tenths x 100; whole mm with the limit rule.
  EXPECT_EQ(CustomInchToMicro(8268, true, 2970), 210007);
  EXPECT_EQ(CustomInchToMicro(827, false, 2970), 210058);
  EXPECT_EQ(CustomInchToMicro(1200, false, 2970), 297000);
  EXPECT_EQ(CustomMmToMicro(1394, true, 1394, 4318), 139400);
  EXPECT_EQ(CustomMmToMicro(139, false, 1394, 4318), 139400);
  EXPECT_EQ(CustomMmToMicro(138, false, 1394, 4318), 138000);
}

// A number as large as an edit can hold converts without overflow: it is
// held at the 32-bit limits and then refused by the range checks.
TEST(Units, ValuesPastEveryRangeAreHeldNotWrapped) {
  EXPECT_EQ(UserInchToTenths(INT32_MAX, false), INT32_MAX);
  EXPECT_EQ(UserInchToTenths(INT32_MIN, false), INT32_MIN);
  EXPECT_EQ(WholeMmToTenths(INT32_MAX, 900, 2970), INT32_MAX);
  EXPECT_EQ(ShiftInchToTenths(INT32_MIN), INT32_MIN);
  EXPECT_EQ(ShiftTenthsToInch(INT32_MAX), 845466003);
  EXPECT_EQ(BindMmFromInch(INT32_MAX), 545460846);
  EXPECT_EQ(CustomMmToMicro(INT32_MAX, true, 0, 10), INT32_MAX);
  EXPECT_EQ(CustomInchToMicro(INT32_MAX, false, 2970), 297000);
}

}  // namespace
