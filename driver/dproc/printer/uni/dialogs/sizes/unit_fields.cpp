/*
 * Moves a number between its pair of stored values in OEMDEV and the edit and up-down that show
 * it. The unit field in OEMDEV picks which of the pair is shown and parsed, and it is read afresh
 * on each call, so TakeUnit has to run before ShowField or LimitField can work in a newly chosen
 * unit. Typed and Spun keep edit and up-down in step through the flags in Edits, while Commit is
 * what turns typed text into both stored values.
 */
#include "dialogs/sizes/unit_fields.h"

#include <dialog_ids.h>

#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_kit.h"
#include "uikit/numtext/numtext.h"

namespace sizedlg {
namespace {

LONG Stored(const PopupCtx& c, const UnitField& f, bool inch) { return inch ? c.oemdev->*f.inch : c.oemdev->*f.mm; }

// The number a text names, in the unit's steps: hundredths of an inch, and
// tenths or (cut off) whole millimetres.
LONG Parsed(const UnitScale& s, const std::u16string& text, bool inch) {
  if (inch) return ParseFixed2Text(text.c_str());
  return s.mmDecimals ? ParseFixed1(text.c_str()) : ParseFixed2Text(text.c_str()) / 100;
}

// The up-down's position for a typed text: whole millimetres are rounded.
LONG SpinOf(const UnitScale& s, const std::u16string& text, bool inch) {
  if (inch) return ParseFixed2Text(text.c_str());
  // With whole millimetres, 12.7 puts the up-down at (127 + 5) / 10 = 13, while Parsed cuts the
  // same text to 12.
  return s.mmDecimals ? ParseFixed1(text.c_str()) : (ParseFixed1(text.c_str()) + 5) / 10;
}

}  // namespace

bool InInch(const UnitScale& s, const OEMDEV& d) { return PageKit_ReadField(d, s.unit) == 1; }

ShiftRange RangeOf(const UnitScale& s, const UnitField& f, bool inch) {
  const ShiftRange mm{f.min(), f.max()};
  return inch ? s.inchRange(mm) : mm;
}

// The same count reads differently by unit: 125 is 1.25 in inches, 12.5 in tenths and 125 in whole
// millimetres.
std::u16string Shown(const UnitScale& s, LONG v, bool inch) { return Fixed(v, inch ? 2 : s.mmDecimals); }

void ShowUnit(const PopupCtx& c, const UnitScale& s) {
  const bool inch = InInch(s, *c.oemdev);
  Check(c.dialog, ctl::kUnitMm, !inch);
  Check(c.dialog, ctl::kUnitInch, inch);
}

void TakeUnit(const PopupCtx& c, const UnitScale& s) {
  PageKit_WriteField(*c.oemdev, s.unit, Checked(c.dialog, ctl::kUnitInch) ? 1 : 0);
}

void LimitField(const PopupCtx& c, const UnitScale& s, const UnitField& f) {
  const bool inch = InInch(s, *c.oemdev);
  const ShiftRange r = RangeOf(s, f, inch);
  LimitToRange(c.dialog, f.edit, Shown(s, r.min, inch), Shown(s, r.max, inch));
}

void ShowField(const PopupCtx& c, Edits& e, const UnitScale& s, const UnitField& f) {
  const bool inch = InInch(s, *c.oemdev);
  const ShiftRange r = RangeOf(s, f, inch);
  const LONG v = Stored(c, f, inch);
  SetSpin(c.dialog, f.spin, r.min, r.max, v);
  Show(c.dialog, e, f.edit, Shown(s, v, inch));
}

bool Commit(const PopupCtx& c, const UnitScale& s, const UnitField& f, bool clamp) {
  const std::u16string text = Text(c.dialog, f.edit);
  if (text.empty()) return false;
  const bool inch = InInch(s, *c.oemdev);
  const ShiftRange r = RangeOf(s, f, inch);
  const LONG stored = Stored(c, f, inch);
  // The range test matters too: an untouched text whose stored value lies outside the range goes
  // on to be clamped or refused.
  if (text == Shown(s, stored, inch) && stored == ClampTo(stored, r)) return true;
  LONG v = Parsed(s, text, inch);
  if (v < r.min || v > r.max) {
    if (!clamp) return false;
    // Only the stored value is clamped; the edit keeps the typed text until ShowField runs.
    v = ClampTo(v, r);
  }
  c.oemdev->*f.mm = SHORT(inch ? s.mmFromInch(v) : v);
  // In millimetres r holds the millimetre range, so the inch range is worked out separately for
  // the conversion.
  c.oemdev->*f.inch = SHORT(inch ? v : s.inchFromMm(v, RangeOf(s, f, true)));
  return true;
}

void TakeDefault(const PopupCtx& c, const UnitScale& s, const UnitField& f, const OEMDEV& def) {
  c.oemdev->*f.mm = def.*f.mm;
  c.oemdev->*f.inch = SHORT(s.inchFromMm(c.oemdev->*f.mm, RangeOf(s, f, true)));
}

bool Typed(const PopupCtx& c, Edits& e, const UnitScale& s, const UnitField& f) {
  if (e.showing) return false;
  const bool inch = InInch(s, *c.oemdev);
  if (CutToNumber(c.dialog, f.edit, s.minus, inch || s.mmDecimals > 0)) return false;
  const std::u16string text = Text(c.dialog, f.edit);
  // The flag covers one change: it is cleared here so that the next typed text moves the up-down
  // again.
  if (e.spinSet) e.spinSet = false;
  else SetSpinPos(c.dialog, f.spin, SpinOf(s, text, inch));
  return true;
}

void Spun(const PopupCtx& c, Edits& e, const UnitScale& s, const UnitField& f, const NMHDR* header) {
  // Set before the text is written, because the edit sends EN_CHANGE during that call and Typed
  // must find the flag.
  e.spinSet = true;
  const LONG v = SpinTarget(reinterpret_cast<const NMUPDOWN*>(header));
  SetDlgItemTextW(c.dialog, f.edit, Shown(s, v, InInch(s, *c.oemdev)).c_str());
}

bool UnitChanged(const PopupCtx& c, const UnitScale& s, int id) {
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), id);
  // Comes before TakeUnit, while the field still holds the old unit.
  change.Keep(s.unit);
  TakeUnit(c, s);
  change.Test();
  return change.Refused();
}

void RangeRefused(const PopupCtx& c, const UnitScale& s, const UnitField& f) {
  const bool inch = InInch(s, *c.oemdev);
  const ShiftRange r = RangeOf(s, f, inch);
  if (inch) {
    RangeWarning(c.dialog, s.inchSlot, Shown(s, r.min, true), Shown(s, r.max, true), f.edit);
  } else {
    // Tenths are cut to whole millimetres: a limit of 305 is shown as 30.
    const LONG whole = s.mmDecimals ? 10 : 1;
    RangeWarning(c.dialog, s.mmSlot, Fixed(r.min / whole, 0), Fixed(r.max / whole, 0), f.edit);
  }
}

}  // namespace sizedlg
