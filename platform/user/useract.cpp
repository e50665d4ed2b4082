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
  // The walk ends at the first window without WS_CHILD. GetParent would return the owner of a
  // pop-up, and an owner is not an ancestor, so it is not asked there.
  for (HWND w = window; w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    if (!IsWindowEnabled(w)) return false;
  }
  return true;
}

// A class name longer than 63 characters is cut to fit before the comparison, and a dead handle
// gives length 0 and so no match.
bool ClassIs(HWND window, const char16_t* name) {
  WCHAR cls[64];
  return GetClassNameW(window, cls, 64) > 0 && EqualsNoCase(cls, name);
}

}  // namespace vlmplat::user

// The click lands in the middle of the client area. The cursor is placed in screen coordinates
// while the button messages carry client ones, so both forms of the point are kept.
BOOL VlmClick(HWND window) {
  if (!Find(window) || !Reachable(window)) return FALSE;
  POINT p = ClientCentre(window);
  POINT s = p;
  ClientToScreen(window, &s);
  VlmSetCursorPos(s.x, s.y);
  // Going through SHORT keeps a negative coordinate as its 16-bit pattern, -1 as 0xFFFF, inside
  // its own half of the LPARAM.
  LPARAM at = MAKELONG(WORD(SHORT(p.x)), WORD(SHORT(p.y)));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The handler of the button-down may destroy the window, so the release is sent only if it still
  // exists.
  if (IsWindow(window)) SendMessageW(window, WM_LBUTTONUP, 0, at);
  VlmDrainMessages(0);
  return TRUE;
}

BOOL VlmClickDlgItem(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? VlmClick(c) : FALSE;
}

namespace {

// A key message as the focus window's loop hands it on: a dialog's keyboard
// handling first.
void RouteKey(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND root = GetAncestor(target, GA_ROOT);
  MSG msg{target, message, wParam, lParam, VlmClockNow(), {}};
  if (root && IsDialogWindow(root)) IsDialogMessageW(root, &msg);
  else DispatchMessageW(&msg);
}

}  // namespace

BOOL VlmPressKey(int key) {
  HWND target = GetFocus();
  // Without a focus window the key goes to the active window; with neither, nothing can receive
  // it.
  if (target == nullptr) target = GetActiveWindow();
  if (target == nullptr) return FALSE;
  if (GetKeyState(VK_MENU) & 0x8000) {
    // With Alt held Windows sends system keys (the context bit 29 set), and
    // a letter or digit as a system character: a dialog's mnemonic.
    const LPARAM context = LPARAM(1) << 29;
    RouteKey(target, WM_SYSKEYDOWN, WPARAM(key), context);
    WCHAR ch = 0;
    if (key >= '0' && key <= '9') ch = WCHAR(key);
    else if (key >= 'A' && key <= 'Z') ch = WCHAR((GetKeyState(VK_SHIFT) & 0x8000) ? key : key - 'A' + 'a');
    if (ch && IsWindow(target)) RouteKey(target, WM_SYSCHAR, ch, context);
    if (IsWindow(target)) SendMessageW(target, WM_SYSKEYUP, WPARAM(key), context);
    VlmDrainMessages(0);
    return TRUE;
  }
  RouteKey(target, WM_KEYDOWN, WPARAM(key), 0);
  // The key-down may have closed the window or moved the focus, as Tab does in a dialog. The old
  // target then gets neither the character nor the key-up.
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

// Characters go straight to the window as WM_CHAR with a repeat count of 1, without key-down or
// key-up, so a dialog's keyboard handling does not see them. Typing ends at the terminating null,
// or earlier if a handler destroys the window.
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

// Each kind of control is worked through its own mouse path, so its parent hears what a user's
// action would cause. For combo and list boxes the index is checked first, so a bad one opens or
// clicks nothing.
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
    // An item partly outside the client area is scrolled into view and its rectangle asked for
    // again, since the click needs the position after the scroll. A rectangle from 0,32 to 100,48
    // is clicked at 50,40.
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
  // Starting after index -1 searches from the first item. A missing text gives a negative result;
  // a found index goes through VlmSelectItem, which also tests whether the user can reach the
  // control.
  LRESULT i = SendMessageW(control, msg, WPARAM(-1), reinterpret_cast<LPARAM>(text));
  if (i < 0) return FALSE;
  return VlmSelectItem(control, int(i));
}

namespace {

// The window whose bar the user works: a combo box's dropped list; null
// when the bar does not show or has nothing to scroll.
HWND BarOwner(HWND window, int bar) {
  if (!Find(window) || !Reachable(window) || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  // A combo box whose list is closed gives null here, so nothing is scrolled.
  if (ClassIs(window, u"ComboBox")) window = ComboDroppedList(window);
  if (window == nullptr || !(GetWindowLongW(window, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return nullptr;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &si) && Scrollable(si) ? window : nullptr;
}

}  // namespace

BOOL VlmClickScrollBar(HWND window, int bar, int part) {
  HWND owner = BarOwner(window, bar);
  // The accepted parts run from SB_LINEUP (0) to SB_PAGEDOWN (3), one line or one page either way.
  if (owner == nullptr || part < SB_LINEUP || part > SB_PAGEDOWN) return FALSE;
  const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  SendMessageW(owner, message, WPARAM(part), 0);
  if (IsWindow(owner)) SendMessageW(owner, message, SB_ENDSCROLL, 0);
  VlmDrainMessages(0);
  return TRUE;
}

BOOL VlmDragScrollThumb(HWND window, int bar, int pos) {
  HWND owner = BarOwner(window, bar);
  // The position travels in the high 16 bits of wParam; the limit keeps it positive even for a
  // handler that reads it as a signed short.
  if (owner == nullptr || pos < 0 || pos > 0x7FFF) return FALSE;
  const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // A drag reports the movement, then the release position, then the end of scrolling. Any of
  // these may destroy the owner, so it is checked before each one.
  for (WORD code : {WORD(SB_THUMBTRACK), WORD(SB_THUMBPOSITION), WORD(SB_ENDSCROLL)}) {
    if (!IsWindow(owner)) break;
    SendMessageW(owner, message, MAKELONG(code, code == SB_ENDSCROLL ? 0 : WORD(pos)), 0);
  }
  VlmDrainMessages(0);
  return TRUE;
}

// Positive notches scroll down, which WM_MOUSEWHEEL expresses as a negative turn: 3 notches send
// -360. The limit of 100 gives at most 12000, which fits the signed 16-bit high word.
BOOL VlmTurnWheel(HWND window, int notches) {
  if (!Find(window) || !Reachable(window) || notches == 0 || notches < -100 || notches > 100) return FALSE;
  SendMessageW(window, WM_MOUSEWHEEL, MAKELONG(0, WORD(SHORT(-notches * WHEEL_DELTA))), 0);
  VlmDrainMessages(0);
  return TRUE;
}

// Clicks until the button reports the wanted state. An automatic three-state button goes 0, 1, 2,
// so from 0 to 2 takes two clicks; one that never reaches the state gives FALSE after three.
BOOL VlmCheck(HWND button, UINT check) {
  if (!Find(button) || !Reachable(button)) return FALSE;
  for (int i = 0; i < 3; ++i) {
    if (UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) == check) return TRUE;
    VlmClick(button);
  }
  return UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) == check;
}
