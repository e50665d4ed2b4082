// The control message wrappers and the focus and visibility rules.
#include "uikit/uictl/uictl.h"

namespace {

LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}
LPARAM Text(LPCWSTR text) { return reinterpret_cast<LPARAM>(text); }
// Sign extension carries -1 to the control as all ones, the value that clears the selection in
// CB_SETCURSEL and appends at the end in CB_INSERTSTRING and LB_INSERTSTRING.
WPARAM Index(int index) { return static_cast<WPARAM>(static_cast<INT_PTR>(index)); }

}  // namespace

LRESULT EditLimitText(HWND d, int id, int characters) { return Send(d, id, EM_LIMITTEXT, Index(characters), 0); }
LRESULT ComboAddString(HWND d, int id, WPARAM wParam, LPCWSTR text) { return Send(d, id, CB_ADDSTRING, wParam, Text(text)); }
LRESULT ComboInsertString(HWND d, int id, int index, LPCWSTR text) { return Send(d, id, CB_INSERTSTRING, Index(index), Text(text)); }
LRESULT ComboSetItemData(HWND d, int id, int index, LPARAM data) { return Send(d, id, CB_SETITEMDATA, Index(index), data); }
LRESULT ComboSetCurSel(HWND d, int id, int index) { return Send(d, id, CB_SETCURSEL, Index(index), 0); }
LRESULT ComboGetCurSel(HWND d, int id) { return Send(d, id, CB_GETCURSEL, 0, 0); }
LRESULT ComboGetCount(HWND d, int id) { return Send(d, id, CB_GETCOUNT, 0, 0); }
LRESULT ComboGetItemData(HWND d, int id, int index) { return Send(d, id, CB_GETITEMDATA, Index(index), 0); }
LRESULT ComboResetContent(HWND d, int id) { return Send(d, id, CB_RESETCONTENT, 0, 0); }

// Returns the number of characters stored, without the terminator, or CB_ERR. The item is measured
// first because CB_GETLBTEXT takes no buffer size.
LRESULT ComboGetLBText(HWND d, int id, int index, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return CB_ERR;
  buffer[0] = 0;
  const LRESULT length = Send(d, id, CB_GETLBTEXTLEN, Index(index), 0);
  if (length < 0) return CB_ERR;
  // The length leaves out the terminator, hence the strict test: with a capacity of 10, an item of
  // 9 characters is copied directly and one of 10 is cut.
  if (length < capacity) return Send(d, id, CB_GETLBTEXT, Index(index), Text(buffer));
  // CB_GETLBTEXT copies the whole item: a long one goes through a buffer of its size.
  auto* whole = static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(length + 1) * sizeof(WCHAR)));
  if (!whole) return CB_ERR;
  Send(d, id, CB_GETLBTEXT, Index(index), Text(whole));
  // lstrcpynW stores at most capacity - 1 characters and a terminator, so a capacity of 10
  // receives 9 characters and the function returns 9.
  lstrcpynW(buffer, whole, capacity);
  LocalFree(whole);
  return capacity - 1;
}

LRESULT ListBoxInsertString(HWND d, int id, int index, LPCWSTR text) { return Send(d, id, LB_INSERTSTRING, Index(index), Text(text)); }
LRESULT ListBoxSetItemData(HWND d, int id, int index, LPARAM data) { return Send(d, id, LB_SETITEMDATA, Index(index), data); }
LRESULT ListBoxSetCurSel(HWND d, int id, int index) { return Send(d, id, LB_SETCURSEL, Index(index), 0); }
LRESULT ListBoxGetCurSel(HWND d, int id) { return Send(d, id, LB_GETCURSEL, 0, 0); }
LRESULT ListBoxGetItemData(HWND d, int id, int index) { return Send(d, id, LB_GETITEMDATA, Index(index), 0); }
LRESULT ListBoxResetContent(HWND d, int id) { return Send(d, id, LB_RESETCONTENT, 0, 0); }
LRESULT ListBoxDeleteString(HWND d, int id, int index) { return Send(d, id, LB_DELETESTRING, WPARAM(index), 0); }
LRESULT ButtonSetCheck(HWND d, int id, UINT state) { return Send(d, id, BM_SETCHECK, state, 0); }
LRESULT ButtonGetCheck(HWND d, int id) { return Send(d, id, BM_GETCHECK, 0, 0); }
LRESULT TrackbarSetPos(HWND d, int id, int position) { return Send(d, id, TBM_SETPOS, TRUE, position); }
LRESULT TrackbarSetRange(HWND d, int id, int minimum, int maximum) {
  // Both limits share one 32-bit value, minimum in the low word, so each is cut to 16 bits: 70000
  // would arrive as 4464.
  return Send(d, id, TBM_SETRANGE, TRUE, MAKELONG(minimum, maximum));
}
LRESULT TrackbarGetPos(HWND d, int id) { return Send(d, id, TBM_GETPOS, 0, 0); }
LRESULT TrackbarSetPageSize(HWND d, int id, int size) { return Send(d, id, TBM_SETPAGESIZE, 0, size); }
LRESULT TrackbarSetLineSize(HWND d, int id, int size) { return Send(d, id, TBM_SETLINESIZE, 0, size); }

void UpDownSetBuddy(HWND d, int id, int editId) {
  Send(d, id, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(d, editId)), 0);
}
void UpDownSetBase(HWND d, int id, int base) {
  if (Send(d, id, UDM_GETBASE, 0, 0) != base) Send(d, id, UDM_SETBASE, Index(base), 0);
}
// UDM_SETRANGE takes the upper limit in the low word, the reverse of the trackbar range message.
void UpDownSetRange(HWND d, int id, int upper, int lower) { Send(d, id, UDM_SETRANGE, 0, MAKELONG(upper, lower)); }
int UpDownSetPos(HWND d, int id, int position) {
  // Positions travel as 16-bit words: -5 is sent as 65531, and the cast to SHORT turns a previous
  // position of 65531 back into -5.
  return static_cast<SHORT>(LOWORD(Send(d, id, UDM_SETPOS, 0, static_cast<LPARAM>(LOWORD(position)))));
}
int UpDownGetPos(HWND d, int id) { return LOWORD(Send(d, id, UDM_GETPOS, 0, 0)); }
void UpDown_SetRange32(HWND d, int id, LONG maximum, LONG minimum) {
  // The function takes the maximum first, but the message wants the minimum in wParam and the
  // maximum in lParam.
  Send(d, id, UDM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
}
LONG UpDown_SetPos32(HWND d, int id, LONG position) { return LONG(Send(d, id, UDM_SETPOS32, 0, LPARAM(position))); }

void SetDlgFocus(HWND dialog, int controlId) {
  // TRUE marks wParam as a control handle. Unlike a bare SetFocus, this message also keeps the
  // default button in step with the focus.
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, controlId)), TRUE);
}

void FocusDlgItem(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  // A control that already has the focus is left alone, since moving to an edit again would select
  // its whole text.
  if (!control || GetFocus() != control) SetDlgFocus(dialog, controlId);
}

// Hiding also disables, because the mnemonic of a hidden but enabled control still works.
void ShowWindowItem(HWND window, BOOL show) {
  if (!window) return;
  ShowWindow(window, show ? SW_SHOW : SW_HIDE);
  EnableWindow(window, show);
}

void ShowDlgItem(HWND dialog, int controlId, BOOL show) { ShowWindowItem(GetDlgItem(dialog, controlId), show); }

// Enables a window only if it was already visible; a hidden one ends hidden and disabled, the
// state ShowWindowItem gives it. Disabling needs no such test and leaves the visibility alone.
void EnableVisibleWindow(HWND window, BOOL enable) {
  if (!window) return;
  if (!enable) {
    EnableWindow(window, FALSE);
    return;
  }
  // ShowWindow answers the window's own visible bit, which holds before the
  // dialog around it is shown.
  const BOOL wasVisible = ShowWindow(window, SW_SHOW);
  if (wasVisible) {
    EnableWindow(window, TRUE);
  } else {
    // The visibility test above has just shown the window, so it must be hidden again.
    ShowWindow(window, SW_HIDE);
    EnableWindow(window, FALSE);
  }
}

void EnableDlgItem(HWND dialog, int controlId, BOOL enable) { EnableVisibleWindow(GetDlgItem(dialog, controlId), enable); }

// The high bit means down and the low bit is the toggle state, which the mask drops. The answer is
// the key state as of the last message this thread took from its queue.
BOOL IsKeyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }
BOOL IsEnterKeyDown() { return IsKeyDown(VK_RETURN); }

void SetWindowUserData(HWND window, LONG_PTR value) { SetWindowLongPtrW(window, GWLP_USERDATA, value); }
void InvalidateWindow(HWND window) { InvalidateRect(window, nullptr, FALSE); }
