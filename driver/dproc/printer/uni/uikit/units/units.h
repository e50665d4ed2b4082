// Unit conversions and rounding of the size and shift dialogs. Millimetre
// values come in tenths of a millimetre (user paper sizes, image shifts,
// limits), whole millimetres (binding margins) or thousandths of a
// millimetre (custom paper entries); inch values in hundredths, or in
// thousandths where the model measures paper finely. Integer division
// truncates toward zero throughout, as the stored values expect; the sums
// run in 64 bits and a result past 32 bits is held at the nearest limit, so
// any typed number converts without overflow.
#pragma once

#include <vlmplat/wintypes.h>

// ---- user paper sizes (tenths of a millimetre; inch hundredths or thousandths) -------------------

// Inch units per inch: 1000 with fine units, else 100.
inline LONG InchScale(bool fine) { return fine ? 1000 : 100; }
// A millimetre limit in the inch unit, rounded inward so that a shown inch
// limit never lies outside the true range.
LONG InchLimitMin(LONG tenthsMin, bool fine);
LONG InchLimitMax(LONG tenthsMax, bool fine);
// An inch value to tenths of a millimetre, to the nearest tenth.
LONG UserInchToTenths(LONG inch, bool fine);
// Tenths of a millimetre to the inch unit, to the nearest, then held within
// the inch limits.
LONG UserTenthsToInch(LONG tenths, bool fine, LONG inchMin, LONG inchMax);
// A whole-millimetre limit as shown: (x + 5) / 10.
LONG WholeMm(LONG tenths);
// Whole millimetres typed to tenths. A limit that is not a whole millimetre
// shows rounded; typing that rounded number means the limit itself, so it
// stores the exact limit rather than a value just outside the range.
LONG WholeMmToTenths(LONG typed, LONG tenthsMin, LONG tenthsMax);

// ---- binding margin (whole millimetres; inch hundredths) ---------------------------------------

LONG BindInchMin(LONG mmMin);
LONG BindInchMax(LONG mmMax);
LONG BindInchFromMm(LONG mm);
// Hundredths of an inch to whole millimetres, through the nearest tenth.
LONG BindMmFromInch(LONG inch);

// ---- image shift (tenths of a millimetre, signed; inch hundredths) ------------------------------

struct ShiftRange {
  LONG min, max;
};
// A tenths-of-a-millimetre range in hundredths of an inch: a symmetric range
// stays symmetric, otherwise each limit is rounded toward zero.
ShiftRange ShiftInchRange(ShiftRange tenths);
// To the nearest, halves away from zero.
LONG ShiftTenthsToInch(LONG tenths);
LONG ShiftInchToTenths(LONG inch);
inline LONG ClampTo(LONG value, ShiftRange r) { return value < r.min ? r.min : value > r.max ? r.max : value; }

// ---- custom paper entries (thousandths of a millimetre; limits in tenths) ----------------------

// The shown value of a stored size: whole millimetres, or tenths with fine units.
LONG CustomShownMm(LONG micro, bool fine);
// The shown inch value: the inch limits for a size at or past them,
// otherwise the nearest thousandth (fine) or hundredth.
LONG CustomShownInch(LONG micro, bool fine, LONG tenthsMin, LONG tenthsMax);
// A typed value in the display unit to thousandths of a millimetre: inch
// (thousandths or hundredths, capped at the maximum), tenths (fine mm), or
// whole millimetres (with the rounded-limit rule of WholeMmToTenths).
LONG CustomInchToMicro(LONG inch, bool fine, LONG tenthsMax);
LONG CustomMmToMicro(LONG typed, bool fine, LONG tenthsMin, LONG tenthsMax);
