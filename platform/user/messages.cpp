// Messages between windows: sent messages run the window procedure at once;
// posted ones wait in the thread's queue until the host or a modal loop
// drains it. A broadcast reaches no top-level window of another program
// (there are none) and is only recorded.
#include <vlmplat/trace.h>
#include <vlmplat/useract.h>

#include <cstdio>
#include <deque>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "user/user_internal.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::user {
namespace {

struct Queue {
  std::deque<MSG> posted;
  POINT cursor{0, 0};
  BYTE keys[256]{};
};

Queue& Q() {
  static Queue* q = new Queue;
  return *q;
}

}  // namespace

void DropPosted(HWND window) {
  auto& p = Q().posted;
  for (auto it = p.begin(); it != p.end();) {
    if (it->hwnd == window) it = p.erase(it);
    else ++it;
  }
}

}  // namespace vlmplat::user

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT, ULONG_PTR* result) {
  if (result) *result = 0;
  if (window != HWND_BROADCAST) {
    if (!Find(window)) return FALSE;
    LRESULT r = SendMessageW(window, message, wParam, lParam);
    if (result) *result = ULONG_PTR(r);
    return TRUE;
  }
  std::string event = "SendMessageTimeout ";
  if (message == WM_DEVMODECHANGE) {
    event += "WM_DEVMODECHANGE";
    if (lParam) event += ' ' + ToUtf8(reinterpret_cast<LPCWSTR>(lParam));
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", message);
    event += number;
  }
  VlmTraceAdd(event.c_str());
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(window);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) return TRUE;
  if (window != nullptr && !Find(window)) return FALSE;
  POINT pt = Q().cursor;
  Q().posted.push_back(MSG{window, message, wParam, lParam, ClockNow(), pt});
  return TRUE;
}

void PostQuitMessage(int exitCode) { Q().posted.push_back(MSG{nullptr, WM_QUIT, WPARAM(exitCode), 0, ClockNow(), Q().cursor}); }

BOOL PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  auto& p = Q().posted;
  for (auto it = p.begin(); it != p.end(); ++it) {
    if (window != nullptr && it->hwnd != window && !IsChild(window, it->hwnd)) continue;
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (msg) *msg = *it;
    if (remove & PM_REMOVE) p.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!PeekMessageW(msg, window, first, last, PM_REMOVE)) {
    // Nothing more will come: the loop ends as on WM_QUIT, so that a
    // `while (GetMessageW(...))` loop cannot spin.
    *msg = MSG{nullptr, WM_QUIT, 0, 0, ClockNow(), Q().cursor};
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  return msg->message != WM_QUIT;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

DWORD VlmDrainMessages(DWORD limit) {
  DWORD n = 0;
  MSG msg;
  while ((limit == 0 || n < limit) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    ++n;
    // A dialog's keys go through its keyboard handling first.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && IsDialogWindow(root) && IsDialogMessageW(root, &msg)) continue;
    DispatchMessageW(&msg);
  }
  return n;
}

DWORD GetMessagePos() { return DWORD(MAKELONG(WORD(SHORT(Q().cursor.x)), WORD(SHORT(Q().cursor.y)))); }
LONG GetMessageTime() { return LONG(ClockNow()); }

// ---- input state -----------------------------------------------------------------------------------

void VlmSetKeyState(int key, BOOL down) {
  if (key <= 0 || key > 255) return;
  BYTE* k = Q().keys;
  if (down && !(k[key] & 0x80)) k[key] ^= 0x01;
  k[key] = BYTE((k[key] & 0x01) | (down ? 0x80 : 0));
  auto pair = [&](int both, int left, int right) { k[both] = BYTE((k[both] & 0x01) | ((k[left] | k[right]) & 0x80)); };
  pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  pair(VK_MENU, VK_LMENU, VK_RMENU);
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
    int left = key == VK_SHIFT ? VK_LSHIFT : key == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    k[left] = BYTE((k[left] & 0x01) | (down ? 0x80 : 0));
    k[key] = BYTE((k[key] & 0x01) | (down ? 0x80 : 0));
  }
}

SHORT GetKeyState(int key) {
  if (key <= 0 || key > 255) return 0;
  BYTE v = Q().keys[key];
  return SHORT(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

SHORT GetAsyncKeyState(int key) {
  if (key <= 0 || key > 255) return 0;
  return SHORT((Q().keys[key] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keys) {
  if (keys == nullptr) return FALSE;
  for (int i = 0; i < 256; ++i) keys[i] = Q().keys[i];
  return TRUE;
}

void VlmSetCursorPos(int x, int y) { Q().cursor = POINT{x, y}; }
BOOL SetCursorPos(int x, int y) {
  VlmSetCursorPos(x, y);
  return TRUE;
}
BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  *point = Q().cursor;
  return TRUE;
}

namespace {
HCURSOR g_cursor = nullptr;
}
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  return old;
}
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // The system cursors are handles of their own ids; this machine has no
  // cursor resources of modules.
  if (instance == nullptr && IS_INTRESOURCE(name)) return reinterpret_cast<HCURSOR>(ULONG_PTR(reinterpret_cast<ULONG_PTR>(name)) << 4);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
BOOL MessageBeep(UINT) {
  VlmTraceAdd("MessageBeep");
  return TRUE;
}

// ---- the default window procedure ---------------------------------------------------------------------

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(window, false);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: {
      LPWSTR out = reinterpret_cast<LPWSTR>(lParam);
      if (out == nullptr || wParam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::copy(w->text.begin(), w->text.begin() + n, out);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_DRAWITEM: {
      // An owner-drawn list view row its parent did not draw: our list view
      // draws it as it would without the style, so that a window giving a
      // list the style but no drawing code still shows its rows.
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (di && di->CtlType == ODT_LISTVIEW && IsWindow(di->hwndItem))
        SendMessageW(di->hwndItem, vlmplat::comctl::kListViewDrawDefault, 0, lParam);
      return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = w->cls->background;
      if (b == nullptr) return 0;
      if (ULONG_PTR(b) <= 31) b = GetSysColorBrush(int(ULONG_PTR(b)) - 1);
      RECT c;
      GetClientRect(window, &c);
      FillRect(reinterpret_cast<HDC>(wParam), &c, b);
      return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_NCHITTEST: {
      // Screen point in lParam: the client area, the caption band above it,
      // the frame around both, or nowhere.
      const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT frame{}, client{};
      GetWindowRect(window, &frame);
      GetClientRect(window, &client);
      POINT origin{0, 0};
      ClientToScreen(window, &origin);
      OffsetRect(&client, origin.x, origin.y);
      if (!PtInRect(&frame, pt)) return HTNOWHERE;
      if (PtInRect(&client, pt)) return HTCLIENT;
      if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < client.top && pt.x >= client.left && pt.x < client.right)
        return HTCAPTION;
      return HTBORDER;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
      // A child passes the request up to its parent.
      if (w->style & WS_CHILD) return SendMessageW(w->parent, message, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE && !vlmplat::SystemCloseDisabled(window)) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_PRINTCLIENT: return 0;
    default: return 0;
  }
}
