// What the size and shift popups share: the frame of the popup (its user
// slot, texts, tooltip window, save area), the edit and spin plumbing in a
// unit's display format, and the range warning.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"
#include "sheetui/popupkit/popup_def.h"

namespace sizedlg {

// Per dialog: the sheet it edits and the guards of its edit notifications.
// It lives in the popup's state; a popup that keeps more derives its state
// from it.
struct Frame {
  HWND dialog = nullptr;
  const PROPSHEETPAGEW* page = nullptr;
  OEMDEV* d = nullptr;
  HWND tips = nullptr;  // the tooltip window the rules report to; none for a popup without one
  bool spinSet = false;   // the edit's text was written by its spin
  bool showing = false;   // the dialog is writing its edits itself
};

// WM_INITDIALOG of a size popup (its PopupDef's source is Own, the kit having
// kept the parameter and made the template id the dialog's id: the rules
// find the items of a change by it): the display strings of `table`, the
// save area and the dialog's own copy of the settings taken (so a popup
// opened over another cancels to what it found); `withTips` makes the
// tooltip window and records the stop icons. False when the dialog has no
// sheet.
bool OpenFrame(Frame& f, HWND dialog, LPARAM param, const char* table, bool withTips);
template <class T = Frame>
T* Open(const PopupCtx& c, const char* table, bool withTips) {
  T* f = PopupKit_State<T>(c.dialog);
  return f && OpenFrame(*f, c.dialog, c.param, table, withTips) ? f : nullptr;
}
// The popup's frame (T derives from Frame); null without a sheet.
template <class T = Frame>
T* Of(HWND dialog) {
  T* f = PopupKit_State<T>(dialog);
  return f && f->d ? f : nullptr;
}
// The display strings of a dialog's table.
void ApplyTexts(HWND dialog, const char* table);

// A size popup without a sheet does nothing but close: OK and Cancel end it
// with IDCANCEL. These run the popup's own handlers only when it has its frame.
template <class T, void (*Run)(HWND, T&, int, WORD)>
void OnFrame(const PopupCtx& c, int id, WORD code) {
  if (T* f = Of<T>(c.dialog)) Run(c.dialog, *f, id, code);
}
template <class T, void (*Run)(HWND, T&)>
void DefaultOf(const PopupCtx& c) {
  if (T* f = Of<T>(c.dialog)) Run(c.dialog, *f);
}
template <class T, bool (*Run)(HWND, T&)>
bool OkOf(const PopupCtx& c) {
  T* f = Of<T>(c.dialog);
  if (!f) EndDialog(c.dialog, IDCANCEL);
  return f && Run(c.dialog, *f);
}
template <class T, void (*Run)(HWND, T&)>
void CancelOf(const PopupCtx& c) {
  if (T* f = Of<T>(c.dialog)) Run(c.dialog, *f);
  else EndDialog(c.dialog, IDCANCEL);
}
// Cancel of most: the settings as they were at open.
template <class T>
void CancelFrame(HWND dialog, T& f) {
  RestoreSaved(f);
  EndDialog(dialog, IDCANCEL);
}
// A size popup's PopupDef: `own` with what every size popup shares filled
// in: the parameter is the page context its frame reads (the kit keeps it and
// makes the template id the dialog's id, the rules finding the items of a
// change by it), help on F1 and on the Help button, and Default, OK and
// Cancel run only with a frame.
template <class T, void (*Default)(HWND, T&), bool (*Ok)(HWND, T&), void (*Cancel)(HWND, T&) = CancelFrame<T>>
constexpr PopupDef SizePopup(PopupDef own) {
  own.source = PopupSource::Own;
  own.helpButton = IDHELP;
  own.defaults = DefaultOf<T, Default>;
  own.ok = OkOf<T, Ok>;
  own.cancel = CancelOf<T, Cancel>;
  return own;
}

// A width or length edit with its up-down and range label.
struct Dim {
  int edit, spin, range;
  bool length;
};

// The stop icon `stopIcon` (0 for none), drawn with or without a sheet.
bool DrawStopIcon(HWND dialog, const DRAWITEMSTRUCT* item, int stopIcon);
// Cancel: the settings as they were at open.
void RestoreSaved(const Frame& f);
// The hint pane of template `templateId`.
void Hints(HWND dialog, const Frame& f, DWORD templateId);

std::u16string Text(HWND dialog, int id);
// Writes an edit's text without its change being read back as typing.
void Show(HWND dialog, Frame& f, int id, const std::u16string& text);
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
