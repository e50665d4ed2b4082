// What a user does with the mouse and keyboard, sent as the messages a real
// action produces. Posted messages an action causes are delivered before it
// returns, as a message loop would.
#include <vlmplat/useract.h>

#include "base/internal.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::user {

// A user can reach a window that shows and whose every ancestor is enabled.
bool Reachable(HWND window) {
  if (!IsWindowVisible(window)) return false;
  for (HWND w = window; w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    if (!IsWindowEnabled(w)) return false;
  }
  return true;
}

bool ClassIs(HWND window, const char16_t* name) {
  WCHAR cls[64];
  return GetClassNameW(window, cls, 64) > 0 && EqualsNoCase(cls, name);
}

}  // namespace vlmplat::user

BOOL VlmClick(HWND window) {
  if (!Find(window) || !Reachable(window)) return FALSE;
  POINT p = ClientCentre(window);
  POINT s = p;
  ClientToScreen(window, &s);
  VlmSetCursorPos(s.x, s.y);
  LPARAM at = MAKELONG(WORD(SHORT(p.x)), WORD(SHORT(p.y)));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(window)) SendMessageW(window, WM_LBUTTONUP, 0, at);
  VlmDrainMessages(0);
  return TRUE;
}

BOOL VlmClickDlgItem(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? VlmClick(c) : FALSE;
}

BOOL VlmPressKey(int key) {
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  if (target == nullptr) return FALSE;
  HWND root = GetAncestor(target, GA_ROOT);
  MSG msg{target, WM_KEYDOWN, WPARAM(key), 0, VlmClockNow(), {}};
  if (root && IsDialogWindow(root)) IsDialogMessageW(root, &msg);
  else DispatchMessageW(&msg);
  if (IsWindow(target) && GetFocus() == target) {
    WCHAR ch = 0;
    if (key == VK_BACK || key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB || key == VK_SPACE) ch = WCHAR(key);
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) ch = WCHAR(key);
    if (ch && (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB)) SendMessageW(target, WM_CHAR, ch, 0);
    if (IsWindow(target)) SendMessageW(target, WM_KEYUP, WPARAM(key), 0);
  }
  VlmDrainMessages(0);
  return TRUE;
}

BOOL VlmTypeText(HWND window, LPCWSTR text) {
  if (!Find(window) || !Reachable(window) || text == nullptr) return FALSE;
  if (GetFocus() != window) SetFocus(window);
  for (const WCHAR* p = text; *p && IsWindow(window); ++p) SendMessageW(window, WM_CHAR, *p, 1);
  VlmDrainMessages(0);
  return TRUE;
}

BOOL VlmComboDropDown(HWND combo) {
  if (!Find(combo) || !Reachable(combo) || !ClassIs(combo, u"ComboBox")) return FALSE;
  if (GetFocus() != combo) SetFocus(combo);
  BOOL ok = ComboDropDown(combo);
  VlmDrainMessages(0);
  return ok;
}

BOOL VlmComboHover(HWND combo, int index) {
  if (!Find(combo) || !ClassIs(combo, u"ComboBox")) return FALSE;
  BOOL ok = ComboHover(combo, index);
  VlmDrainMessages(0);
  return ok;
}

BOOL VlmComboCloseUp(HWND combo, BOOL ok) {
  if (!Find(combo) || !ClassIs(combo, u"ComboBox")) return FALSE;
  BOOL done = ComboCloseUp(combo, ok);
  VlmDrainMessages(0);
  return done;
}

BOOL VlmSelectItem(HWND control, int index) {
  if (!Find(control) || !Reachable(control)) return FALSE;
  if (ClassIs(control, u"ComboBox")) {
    if (index < 0 || index >= ComboCount(control)) return FALSE;
    if (!VlmComboDropDown(control)) return FALSE;
    BOOL ok = ComboClickItem(control, index);
    VlmDrainMessages(0);
    return ok;
  }
  if (ClassIs(control, u"ListBox")) {
    LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    if (index < 0 || index >= count) return FALSE;
    RECT r{};
    if (SendMessageW(control, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return FALSE;
    RECT c;
    GetClientRect(control, &c);
    if (r.top < 0 || r.bottom > c.bottom) {
      SendMessageW(control, LB_SETTOPINDEX, WPARAM(index), 0);
      SendMessageW(control, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    }
    LPARAM at = MAKELONG(WORD(SHORT((r.left + r.right) / 2)), WORD(SHORT((r.top + r.bottom) / 2)));
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(control)) SendMessageW(control, WM_LBUTTONUP, 0, at);
    VlmDrainMessages(0);
    return TRUE;
  }
  if (ClassIs(control, u"SysListView32")) return VlmClickListViewItem(control, index);
  if (ClassIs(control, u"SysTabControl32")) return VlmSelectTab(control, index);
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL VlmSelectItemByText(HWND control, LPCWSTR text) {
  if (!Find(control) || text == nullptr) return FALSE;
  UINT msg = ClassIs(control, u"ComboBox") ? CB_FINDSTRINGEXACT : ClassIs(control, u"ListBox") ? LB_FINDSTRINGEXACT : 0;
  if (msg == 0) return FALSE;
  LRESULT i = SendMessageW(control, msg, WPARAM(-1), reinterpret_cast<LPARAM>(text));
  if (i < 0) return FALSE;
  return VlmSelectItem(control, int(i));
}

BOOL VlmCheck(HWND button, UINT check) {
  if (!Find(button) || !Reachable(button)) return FALSE;
  for (int i = 0; i < 3; ++i) {
    if (UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) == check) return TRUE;
    VlmClick(button);
  }
  return UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) == check;
}
