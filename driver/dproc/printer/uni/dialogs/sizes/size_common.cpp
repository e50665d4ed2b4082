/*
 * Helper functions that the size popups call on their dialog's controls: edit text, spin
 * positions, check boxes, hints, warnings and cancelling. They keep no state of their own; the one
 * flag written here sits in the caller's Edits. A spin's range must be set before its target is
 * worked out, since the target is clamped to the range read back from the control.
 */
#include "dialogs/sizes/size_common.h"

#include <utility>

#include <vlmplat/text.h>

#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_kit.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace sizedlg {
namespace {

constexpr LONG kCaptionSlot = 1, kRangeSlot = 2;

}  // namespace

void Cancel(const PopupCtx& c) {
  const PopupCtx sheet = PopupKit_SheetOf(c);
  // Restoring needs the sheet's settings; a popup without them can only be closed.
  if (sheet.oemdev) PopupKit_Cancel(sheet);
  else EndDialog(c.dialog, IDCANCEL);
}

bool DrawStopIcon(HWND dialog, const DRAWITEMSTRUCT* item, int stopIcon) {
  if (!stopIcon || item->CtlID != UINT(stopIcon)) return false;
  ReqDrawStopInfoIconExp(dialog, DWORD(stopIcon), item);
  return true;
}

void Hints(const PopupCtx& c, DWORD templateId) { DispHintControl(c.dialog, c.page, templateId); }

std::u16string Text(HWND dialog, int id) {
  // Holds 63 characters and the terminator; longer text comes back cut.
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

void Show(HWND dialog, Edits& e, int id, const std::u16string& text) {
  // Setting the text sends EN_CHANGE before the call returns, so the flag must be up around it for
  // a handler to tell this write from typing.
  e.showing = true;
  SetDlgItemTextW(dialog, id, text.c_str());
  e.showing = false;
}

void OwnEdit(HWND dialog, int edit, int spin) {
  if (HWND e = GetDlgItem(dialog, edit)) SetWindowLongW(e, GWL_STYLE, GetWindowLongW(e, GWL_STYLE) & ~LONG(ES_NUMBER));
  if (HWND s = GetDlgItem(dialog, spin)) {
    SetWindowLongW(s, GWL_STYLE, GetWindowLongW(s, GWL_STYLE) & ~LONG(UDS_SETBUDDYINT));
    SendMessageW(s, UDM_SETBASE, 10, 0);
  }
}

void SetSpin(HWND dialog, int spin, LONG low, LONG high, LONG pos) {
  UpDown_SetRange32(dialog, spin, high, low);
  SetSpinPos(dialog, spin, pos);
}

void SetSpinPos(HWND dialog, int spin, LONG pos) { UpDown_SetPos32(dialog, spin, pos); }

LONG SpinTarget(const NMUPDOWN* change) {
  int low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // SetSpin passes the range high first, so the limits may come back reversed, and the clamp needs
  // them in order.
  if (low > high) std::swap(low, high);
  // Summed in 64 bits so that a position near the LONG limit cannot overflow. With range 0 to 100,
  // position 98 and delta 5 give 103, returned as 100.
  const long long target = (long long)change->iPos + change->iDelta;
  return LONG(target < low ? low : target > high ? high : target);
}

bool CutToNumber(HWND dialog, int edit, bool minus, bool point) {
  return PopupKit_CutToNumber(dialog, edit, minus, point);
}

std::u16string Fixed(LONG value, int decimals) {
  WCHAR text[32] = {};
  switch (decimals) {
    case 0: VlmFormatW(text, 32, u"%d", int(value)); break;
    case 1: FormatFixed1(value, text, 32); break;
    case 2: FormatFixed2(value, text, 32); break;
    // Any other count, negative ones included, gets three decimals.
    default: FormatFixed3(value, text, 32); break;
  }
  return text;
}

void RangeWarning(HWND dialog, LONG textSlot, const std::u16string& low, const std::u16string& high, int focus) {
  PoolMessageBoxText(dialog, kCaptionSlot, kRangeSlot, textSlot, MB_OK | MB_ICONWARNING, low.c_str(), high.c_str());
  SetFocus(GetDlgItem(dialog, focus));
}

void LimitToRange(HWND dialog, int edit, const std::u16string& low, const std::u16string& high) {
  // The longer text sets the limit: "5.0" and "100.0" allow 5 characters. It binds typing only,
  // not text set by the program, and two empty texts would lift it, as 0 means the control's
  // maximum.
  SendDlgItemMessageW(dialog, edit, EM_LIMITTEXT, WPARAM(low.size() > high.size() ? low.size() : high.size()), 0);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

}  // namespace sizedlg
