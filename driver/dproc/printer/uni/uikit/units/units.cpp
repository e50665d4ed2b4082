/*
 * Converts lengths between metric and inch units in 64-bit integer arithmetic, with 254 tenths of
 * a millimetre to the inch. The bias added before a division selects the rounding of a positive
 * value: half the divisor gives the nearest, the divisor less one rounds up, and none rounds down.
 * Held then pins the quotient to the 32-bit range. The custom paper functions call the limit and
 * whole-millimetre functions of the user paper sizes, so both follow the same rules at a limit.
 */
#include "uikit/units/units.h"

#include <cstdint>

namespace {

using Wide = long long;

LONG Held(Wide v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : LONG(v); }
Wide Abs(Wide v) { return v < 0 ? -v : v; }

}  // namespace

LONG InchLimitMin(LONG tenthsMin, bool fine) { return Held((Wide(tenthsMin) * InchScale(fine) + 253) / 254); }
LONG InchLimitMax(LONG tenthsMax, bool fine) { return Held(Wide(tenthsMax) * InchScale(fine) / 254); }

LONG UserInchToTenths(LONG inch, bool fine) {
  return Held(fine ? (Wide(inch) * 254 + 500) / 1000 : (Wide(inch) * 254 + 50) / 100);
}

LONG UserTenthsToInch(LONG tenths, bool fine, LONG inchMin, LONG inchMax) {
  const LONG inch = Held((Wide(tenths) * InchScale(fine) + 127) / 254);
  return inch < inchMin ? inchMin : inch > inchMax ? inchMax : inch;
}

LONG WholeMm(LONG tenths) { return Held((Wide(tenths) + 5) / 10); }

LONG WholeMmToTenths(LONG typed, LONG tenthsMin, LONG tenthsMax) {
  // The second condition matters: a minimum of 1386 also shows as 139, but 1390 lies inside the
  // range and is kept as typed.
  if (typed == WholeMm(tenthsMin) && Wide(typed) * 10 < tenthsMin) return tenthsMin;
  if (typed == WholeMm(tenthsMax) && Wide(typed) * 10 > tenthsMax) return tenthsMax;
  return Held(Wide(typed) * 10);
}

LONG BindInchMin(LONG mmMin) { return Held((Wide(mmMin) * 1000 + 253) / 254); }
LONG BindInchMax(LONG mmMax) { return Held(Wide(mmMax) * 1000 / 254); }
LONG BindInchFromMm(LONG mm) { return Held((Wide(mm) * 1000 + 127) / 254); }
// Rounding twice can differ from rounding once: 57 is 14.478 mm, which becomes 145 tenths and then
// 15 mm, not 14.
LONG BindMmFromInch(LONG inch) { return Held(((Wide(inch) * 254 + 50) / 100 + 5) / 10); }

ShiftRange ShiftInchRange(ShiftRange tenths) {
  if (Abs(tenths.min) == Abs(tenths.max)) {
    const LONG m = Held(Abs(tenths.max) * 100 / 254);
    return {-m, m};
  }
  return {Held((Wide(tenths.min) * 100 + 253) / 254), Held(Wide(tenths.max) * 100 / 254)};
}

LONG ShiftTenthsToInch(LONG tenths) {
  return Held(tenths >= 0 ? (Wide(tenths) * 100 + 127) / 254 : (Wide(tenths) * 100 - 127) / 254);
}

LONG ShiftInchToTenths(LONG inch) {
  // The bias takes the sign of the value because division truncates toward zero: -25 gives (-6350
  // - 50) / 100 = -64, mirroring 64 for 25.
  return Held(inch >= 0 ? (Wide(inch) * 254 + 50) / 100 : (Wide(inch) * 254 - 50) / 100);
}

LONG CustomShownMm(LONG micro, bool fine) { return Held(fine ? (Wide(micro) + 50) / 100 : (Wide(micro) + 500) / 1000); }

LONG CustomShownInch(LONG micro, bool fine, LONG tenthsMin, LONG tenthsMax) {
  if (micro <= Wide(tenthsMin) * 100) return InchLimitMin(tenthsMin, fine);
  if (micro < Wide(tenthsMax) * 100) return Held(fine ? (Wide(micro) * 10 + 127) / 254 : (Wide(micro) + 127) / 254);
  return InchLimitMax(tenthsMax, fine);
}

LONG CustomInchToMicro(LONG inch, bool fine, LONG tenthsMax) {
  const Wide micro = fine ? (Wide(inch) * 254 + 5) / 10 : Wide(inch) * 254;
  return Held(micro > Wide(tenthsMax) * 100 ? Wide(tenthsMax) * 100 : micro);
}

LONG CustomMmToMicro(LONG typed, bool fine, LONG tenthsMin, LONG tenthsMax) {
  return Held(fine ? Wide(typed) * 100 : Wide(WholeMmToTenths(typed, tenthsMin, tenthsMax)) * 100);
}
