// What the size and shift popups share: the frame of the popup (its user
// slot, texts, tooltip window, save area), the edit and spin plumbing in a
// unit's display format, and the range warning.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"

namespace sizedlg {

// Per dialog: the sheet it edits and the guards of its edit notifications.
struct Frame {
  HWND dialog = nullptr;
  const PROPSHEETPAGEW* page = nullptr;
  OEMDEV* d = nullptr;
  HWND tips = nullptr;  // the tooltip window the rules report to; none for a popup without one
  bool spinSet = false;   // the edit's text was written by its spin
  bool showing = false;   // the dialog is writing its edits itself
};

// WM_INITDIALOG: the page in the user slot, the template id as the dialog's
// id (the rules find the items of a change by it), the display strings of `table`,
// the save area and the dialog's own copy of the settings taken (so a popup
// opened over another cancels to what it found); `withTips` makes the tooltip window and records the
// stop icons. Null when the dialog has no sheet.
Frame* Open(HWND dialog, WORD templateId, LPARAM param, const char* table, bool withTips);
Frame* Of(HWND dialog);
// The display strings of a dialog's table.
void ApplyTexts(HWND dialog, const char* table);
void Close(HWND dialog);
// Cancel: the settings as they were at open.
void RestoreSaved(const Frame& f);
// DoConstraints on a change of `control`, the frame's tooltip window as the
// hint owner; true when the rules refused (100 or 101).
bool Refused(HWND dialog, const Frame& f, int control);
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
// The messages every size popup answers alike: Help (button 9 and F1 open
// `helpContext`) and the stop icon `stopIcon` (0 for none). True when handled.
bool CommonMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ULONG_PTR helpContext, int stopIcon);
bool Checked(HWND dialog, int id);
void Check(HWND dialog, int id, bool on);

}  // namespace sizedlg
