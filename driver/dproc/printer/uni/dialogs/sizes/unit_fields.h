// A number field of the shift and margin popups, stored in two units at
// once (millimetres and hundredths of an inch) so the unit changes without
// loss: what Binding Margin Setting and Image Shift Setting do alike with
// their fields, driven by a row of what they differ in.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "dialogs/sizes/size_common.h"
#include "sheetui/pagekit/page_def.h"
#include "uikit/units/units.h"

namespace sizedlg {

// What the popups of two-unit fields differ in.
struct UnitScale {
  FieldRef unit;    // the unit in use: 1 inches, else millimetres
  int mmDecimals;   // the millimetre unit: 0 whole millimetres, 1 tenths
  bool minus;       // a value below zero may be typed
  LONG mmSlot, inchSlot;  // the range messages (after MessageStr 2)
  ShiftRange (*inchRange)(ShiftRange mm);  // a field's range in hundredths of an inch
  LONG (*mmFromInch)(LONG inch);
  LONG (*inchFromMm)(LONG mm, ShiftRange inchRange);
};

// A field: its edit and up-down, its two stored values and its range in the
// millimetre unit.
struct UnitField {
  int edit, spin;
  SHORT OEMDEV::*mm;
  SHORT OEMDEV::*inch;
  LONG (*min)();
  LONG (*max)();
};

bool InInch(const UnitScale& s, const OEMDEV& d);
// The field's range in the unit on show (`inch`).
ShiftRange RangeOf(const UnitScale& s, const UnitField& f, bool inch);
// A value as the edit shows it: hundredths of an inch, or the millimetre unit.
std::u16string Shown(const UnitScale& s, LONG v, bool inch);

// The radio buttons of the unit in use.
void ShowUnit(const PopupCtx& c, const UnitScale& s);
// The unit the radio buttons choose, stored.
void TakeUnit(const PopupCtx& c, const UnitScale& s);
// The edit's length limit, from the longer of the range's two texts.
void LimitField(const PopupCtx& c, const UnitScale& s, const UnitField& f);
// The up-down's range and position and the edit's text, from the stored value.
void ShowField(const PopupCtx& c, Edits& e, const UnitScale& s, const UnitField& f);
// The field from its edit, both units stored. An empty text, or (without
// `clamp`) a value out of range, fails and stores nothing; an edit that
// still shows the stored value leaves both units as stored (re-reading a
// rounded inch text would move the millimetres).
bool Commit(const PopupCtx& c, const UnitScale& s, const UnitField& f, bool clamp);
// The field's default: the millimetres of `def`, the inches made from them.
void TakeDefault(const PopupCtx& c, const UnitScale& s, const UnitField& f, const OEMDEV& def);

// EN_CHANGE: the text cut to a number and the up-down following it unless
// the up-down wrote it. True when the text is the user's to store; false
// when the change was the dialog's own writing or a cut (the clean text
// comes back).
bool Typed(const PopupCtx& c, Edits& e, const UnitScale& s, const UnitField& f);
// UDN_DELTAPOS: the new position, within the range, written into the edit in
// the unit's format.
void Spun(const PopupCtx& c, Edits& e, const UnitScale& s, const UnitField& f, const NMHDR* header);
// A click on a unit: the unit stored and judged by the rules; true when
// they refused it (the unit is then as it was).
bool UnitChanged(const PopupCtx& c, const UnitScale& s, int id);
// The warning of a value out of range: millimetre limits in whole
// millimetres, inch limits in hundredths; focus on the field.
void RangeRefused(const PopupCtx& c, const UnitScale& s, const UnitField& f);

}  // namespace sizedlg
