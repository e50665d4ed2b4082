// What the size and shift popups share beside the popup kit: their opening
// and handlers on the sheet their parameter names, the edit and spin
// plumbing in a unit's display format, and the range warning.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"
#include "sheetui/popupkit/popup_def.h"

namespace sizedlg {

// The guards of a size popup's edit notifications. They live in the popup's
// state (the kit's slot); a popup that keeps more derives its state from it.
struct Edits {
  bool spinSet = false;  // the edit's text was written by its spin
  bool showing = false;  // the dialog is writing its edits itself
};

// A size popup's source is Own, so that one opened without a sheet still
// closes on OK and Cancel; its handlers get the sheet context its parameter
// names (PopupKit_SheetOf: dialog, page and settings) and its state, and run
// only with a sheet.

// WM_INITDIALOG: the save area and the popup's copy of the settings taken
// (so a popup opened over another cancels to what it found), and with
// `withTips` the tooltip window the rules report to. The popup's state, its
// sheet context in *sheet; null when the dialog has no sheet.
template <class T = Edits>
T* Open(const PopupCtx& c, bool withTips, PopupCtx* sheet) {
  *sheet = PopupKit_SheetOf(c);
  T* state = sheet->oemdev ? PopupKit_State<T>(c.dialog) : nullptr;
  if (!state) return nullptr;
  PopupKit_Save(*sheet);
  if (withTips) PopupKit_MakeTooltip(c.dialog);
  return state;
}
// The popup's state, its sheet context in *sheet; null without a sheet.
template <class T = Edits>
T* Of(const PopupCtx& c, PopupCtx* sheet) {
  *sheet = PopupKit_SheetOf(c);
  return sheet->oemdev ? PopupKit_State<T>(c.dialog) : nullptr;
}

// The popup's handlers, run only with a sheet.
template <class T, void (*Run)(const PopupCtx&, T&, int, WORD)>
void OnSheet(const PopupCtx& c, int id, WORD code) {
  PopupCtx sheet;
  if (T* state = Of<T>(c, &sheet)) Run(sheet, *state, id, code);
}
template <class T, void (*Run)(const PopupCtx&, T&)>
void DefaultOf(const PopupCtx& c) {
  PopupCtx sheet;
  if (T* state = Of<T>(c, &sheet)) Run(sheet, *state);
}
template <class T, bool (*Run)(const PopupCtx&, T&)>
bool OkOf(const PopupCtx& c) {
  PopupCtx sheet;
  T* state = Of<T>(c, &sheet);
  if (!state) EndDialog(c.dialog, IDCANCEL);
  return state && Run(sheet, *state);
}
template <class T, void (*Run)(const PopupCtx&, T&)>
void CancelOf(const PopupCtx& c) {
  PopupCtx sheet;
  if (T* state = Of<T>(c, &sheet)) Run(sheet, *state);
  else EndDialog(c.dialog, IDCANCEL);
}
// Cancel of most: the settings as they were at open (the kit's Cancel).
void Cancel(const PopupCtx& c);
// A size popup's PopupDef: `own` with what every size popup shares filled
// in: the source (the kit keeps the parameter and makes the template id the
// dialog's id, the rules finding the items of a change by it), help on F1
// and on the Help button, and Default and OK run only with a sheet; Cancel
// is the kit's unless `own` names one.
template <class T, void (*Default)(const PopupCtx&, T&), bool (*Ok)(const PopupCtx&, T&)>
constexpr PopupDef SizePopup(PopupDef own) {
  own.source = PopupSource::Own;
  own.helpButton = IDHELP;
  own.defaults = DefaultOf<T, Default>;
  own.ok = OkOf<T, Ok>;
  if (!own.cancel) own.cancel = Cancel;
  return own;
}

// A width or length edit with its up-down and range label.
struct Dim {
  int edit, spin, range;
  bool length;
};

// The stop icon `stopIcon` (0 for none), drawn with or without a sheet.
bool DrawStopIcon(HWND dialog, const DRAWITEMSTRUCT* item, int stopIcon);
// The hint pane of template `templateId`.
void Hints(const PopupCtx& c, DWORD templateId);

std::u16string Text(HWND dialog, int id);
// Writes an edit's text without its change being read back as typing.
void Show(HWND dialog, Edits& e, int id, const std::u16string& text);
// The edit takes any text (the dialog filters what may be typed) and the
// spin leaves the edit's text to the dialog, which writes it in the unit's
// format.
void OwnEdit(HWND dialog, int edit, int spin);
void SetSpin(HWND dialog, int spin, LONG low, LONG high, LONG pos);
void SetSpinPos(HWND dialog, int spin, LONG pos);
// UDN_DELTAPOS: the new position within the spin's range.
LONG SpinTarget(const NMUPDOWN* change);
// EN_CHANGE filter: true when the text held characters other than digits
// (and "-" or "." where allowed); it is then cut and written back, and the
// change that follows carries the clean text.
bool CutToNumber(HWND dialog, int edit, bool minus, bool point);

std::u16string Fixed(LONG value, int decimals);  // "%d.%0Nd", decimals 0 for "%d"
// The warning box of an out-of-range value: MessageStr 1 as caption, 2 and
// `textSlot` as text, with the two limit texts; focus on `focus`.
void RangeWarning(HWND dialog, LONG textSlot, const std::u16string& low, const std::u16string& high, int focus);
// The limit pair as "low...high" where the text is longer: the edit limit.
void LimitToRange(HWND dialog, int edit, const std::u16string& low, const std::u16string& high);
bool Checked(HWND dialog, int id);
void Check(HWND dialog, int id, bool on);

}  // namespace sizedlg
