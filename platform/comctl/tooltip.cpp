// Tooltips: a list of tools; a tip shows when the mouse rests on a tool for
// the initial delay (virtual clock) and goes after the auto-pop delay, or
// shows at a tracking position while a TTF_TRACK tool is activated.
// Delays default to 500 ms (initial), 5,000 ms (auto-pop) and 100 ms (reshow).
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstring>

#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

// At most one timer of each id runs per tooltip window, and Hide stops both.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;

// The pair of hwnd and id is the key FindTool looks up. The text comes in one of three forms: a
// callback, a resource id or a stored string. With TTF_IDISHWND in flags, id is itself a window
// handle.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  bool callback = false;
  UINT_PTR resourceId = 0;
  std::u16string text;
  LPARAM lParam = 0;
};

// A current of 0 or more doesn't mean a tip is visible; only shown says that. Hide leaves current
// and shownText as they were, and the mouse handling relies on current staying.
struct TipData : ControlData {
  std::vector<Tool> tools;
  bool active = true;
  // Only a value above 0 wraps the text at that width; 0 or less keeps it on one line.
  int maxWidth = -1;
  int initial = 500, autopop = 5000, reshow = 100;
  bool shown = false;
  bool tracking = false;
  int current = -1;   // the tool shown or waited for
  POINT track{0, 0};
  std::u16string shownText;
};

// Adding doesn't refuse a duplicate key, and the first match wins here.
int FindTool(const TipData& d, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < d.tools.size(); ++i)
    if (d.tools[i].hwnd == hwnd && d.tools[i].id == id) return int(i);
  return -1;
}

// The text a tool shows; a callback tool asks its window.
std::u16string ToolText(HWND tip, Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = t.id;
  info.hdr.code = TTN_GETDISPINFOW;
  info.uFlags = t.flags;
  info.lParam = t.lParam;
  // The send returns only after the tool's window has answered, so info can live on the stack. The
  // handler may change the tool list, so t must not be read after this point.
  SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
  // A string the handler points to wins. Otherwise the text is taken from szText, up to its
  // terminator or all 80 units if there is none.
  if (info.lpszText && !IS_INTRESOURCE(info.lpszText)) return info.lpszText;
  return std::u16string(info.szText, std::find(info.szText, info.szText + 80, u'\0'));
}

void Notify(HWND tip, const Tool& t, UINT code) {
  NMHDR hdr{tip, t.id, code};
  SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&hdr));
}

// Stops whatever is shown or pending. TTN_POP goes out only if a tip was really visible, while the
// timers and the tracking flag are reset in either case.
void Hide(HWND tip, TipData* d) {
  KillTimer(tip, kShowTimer);
  KillTimer(tip, kPopTimer);
  if (d->shown && d->current >= 0 && d->current < int(d->tools.size())) {
    // The tool is copied, and shown cleared, before any call that can run other code. The list may
    // change meanwhile, and a nested Hide then finds nothing shown and sends no second TTN_POP.
    Tool t = d->tools[size_t(d->current)];
    d->shown = false;
    ShowWindow(tip, SW_HIDE);
    Notify(tip, t, TTN_POP);
  }
  d->shown = false;
  d->tracking = false;
}

// Fetches the text, sizes the window to it and reports TTN_SHOW. Both the text callback and the
// window calls can run application code, so d is read again after each.
void Show(HWND tip, TipData* d, POINT at) {
  if (d->current < 0 || d->current >= int(d->tools.size())) return;
  d->shownText = ToolText(tip, d->tools[size_t(d->current)]);
  if ((d = DataOf<TipData>(tip)) == nullptr) return;
  HDC dc = GetDC(tip);
  SelectObject(dc, WindowFont(tip));
  // DT_CALCRECT draws nothing but sets r to the size the text needs; 10000 is just a wide limit
  // for the single line case.
  RECT r{0, 0, d->maxWidth > 0 ? d->maxWidth : 10000, 0};
  UINT fmt = DT_CALCRECT | ((GetWindowLongW(tip, GWL_STYLE) & TTS_NOPREFIX) ? DT_NOPREFIX : 0) |
             (d->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, d->shownText.c_str(), int(d->shownText.size()), &r, fmt);
  ReleaseDC(tip, dc);
  d->shown = true;
  SetWindowTextW(tip, d->shownText.c_str());
  // Text of 60 by 16 gives a window of 68 by 20, which leaves the margins of 4 and 2 that WM_PAINT
  // takes off each side. SWP_NOACTIVATE keeps the tip from taking activation from the user's
  // window.
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, r.right + 8, r.bottom + 4, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if ((d = DataOf<TipData>(tip)) == nullptr) return;
  Notify(tip, d->tools[size_t(d->current)], TTN_SHOW);
}

// With TTF_IDISHWND the whole window named by id counts and the rectangle is ignored. Otherwise
// the point is in client coordinates, and the right and bottom edges are outside: 0, 0, 10, 10
// holds 9, 9 but not 10, 10.
bool ToolAt(const Tool& t, HWND window, POINT client) {
  if (t.flags & TTF_IDISHWND) return reinterpret_cast<HWND>(t.id) == window;
  return t.hwnd == window && PtInRect(&t.rect, client);
}

LRESULT TooltipProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<TipData>(h);
  if (message == WM_NCCREATE) return CreateData<TipData>(h, message, wParam, lParam);
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  // The cast is made for every message but has meaning only for those that carry a TOOLINFOW, so
  // ti must not be read elsewhere.
  auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
  // The shorter V1 layout is accepted. It has no lParam field, which is why that field is touched
  // only after a separate V2 size check.
  auto validInfo = [&]() { return ti != nullptr && ti->cbSize >= TTTOOLINFOW_V1_SIZE; };
  switch (message) {
    case TTM_ADDTOOLW: {
      if (!validInfo()) return FALSE;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.hinst = ti->hinst;
      // The callback marker and resource ids are not readable pointers, so both must be ruled out
      // before the text is copied as a string.
      if (ti->lpszText == LPSTR_TEXTCALLBACKW) t.callback = true;
      else if (ti->lpszText && IS_INTRESOURCE(ti->lpszText)) t.resourceId = reinterpret_cast<UINT_PTR>(ti->lpszText);
      else if (ti->lpszText) t.text = ti->lpszText;
      if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) t.lParam = ti->lParam;
      d->tools.push_back(std::move(t));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      if (!validInfo()) return 0;
      int i = FindTool(*d, ti->hwnd, ti->uId);
      if (i < 0) return 0;
      if (i == d->current) {
        // Hide must run before the erase, because it looks up the current tool to send TTN_POP.
        Hide(h, d);
        d->current = -1;
      } else if (i < d->current) {
        // Keeps current on the same tool: with current 3, deleting tool 1 makes it 2.
        --d->current;
      }
      d->tools.erase(d->tools.begin() + i);
      return 0;
    }
    case TTM_UPDATETIPTEXTW:
    case TTM_SETTOOLINFOW:
    case TTM_NEWTOOLRECTW: {
      if (!validInfo()) return 0;
      int i = FindTool(*d, ti->hwnd, ti->uId);
      if (i < 0) return 0;
      Tool& t = d->tools[size_t(i)];
      // The three messages share the lookup but differ in reach: TTM_UPDATETIPTEXTW changes the
      // text, TTM_NEWTOOLRECTW the rectangle, and TTM_SETTOOLINFOW both as well as the flags.
      if (message != TTM_NEWTOOLRECTW) {
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
        t.resourceId = 0;
        t.text.clear();
        if (!t.callback && ti->lpszText && IS_INTRESOURCE(ti->lpszText)) t.resourceId = reinterpret_cast<UINT_PTR>(ti->lpszText);
        else if (!t.callback && ti->lpszText) t.text = ti->lpszText;
      }
      if (message == TTM_SETTOOLINFOW) t.flags = ti->uFlags, t.rect = ti->rect;
      if (message == TTM_NEWTOOLRECTW) t.rect = ti->rect;
      if (d->shown && d->current == i && message != TTM_NEWTOOLRECTW) {
        d->shownText = ToolText(h, d->tools[size_t(i)]);
        SetWindowTextW(h, d->shownText.c_str());
      }
      return 0;
    }
    case TTM_GETTOOLINFOW:
    case TTM_ENUMTOOLSW:
    case TTM_GETCURRENTTOOLW: {
      int i;
      // An index past the end gives -1, and one that turns negative as an int fails the same check
      // below. The current tool counts only while its tip is shown, not while it is waited for.
      if (message == TTM_ENUMTOOLSW) i = int(wParam) < int(d->tools.size()) ? int(wParam) : -1;
      else if (message == TTM_GETCURRENTTOOLW) i = d->shown ? d->current : -1;
      else i = validInfo() ? FindTool(*d, ti->hwnd, ti->uId) : -1;
      if (i < 0) return FALSE;
      // A null structure makes the message a plain test of whether there is such a tool.
      if (ti == nullptr) return TRUE;
      const Tool& t = d->tools[size_t(i)];
      ti->uFlags = t.flags;
      ti->hwnd = t.hwnd;
      ti->uId = t.id;
      ti->rect = t.rect;
      ti->hinst = t.hinst;
      if (t.callback) {
        ti->lpszText = LPSTR_TEXTCALLBACKW;
      } else if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACKW) {
        // The structure carries no buffer length, so the caller must provide room for 80 units: up
        // to 79 of text and the terminator.
        size_t n = std::min<size_t>(t.text.size(), 79);
        std::copy(t.text.begin(), t.text.begin() + n, ti->lpszText);
        ti->lpszText[n] = 0;
      }
      if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) ti->lParam = t.lParam;
      return TRUE;
    }
    case TTM_GETTEXTW: {
      if (!validInfo() || ti->lpszText == nullptr) return 0;
      int i = FindTool(*d, ti->hwnd, ti->uId);
      if (i < 0) {
        ti->lpszText[0] = 0;
        return 0;
      }
      std::u16string text = ToolText(h, d->tools[size_t(i)]);
      // The limit includes the terminator: 5 turns "Hello" into "Hell" and returns 4, and 1 writes
      // only the terminator. A zero wParam means 80.
      size_t cap = wParam ? size_t(wParam) : 80;
      size_t n = std::min(text.size(), cap - 1);
      std::copy(text.begin(), text.begin() + n, ti->lpszText);
      ti->lpszText[n] = 0;
      return LRESULT(n);
    }
    case TTM_GETTOOLCOUNT: return LRESULT(d->tools.size());
    case TTM_SETMAXTIPWIDTH: {
      int old = d->maxWidth;
      d->maxWidth = int(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return d->maxWidth;
    case TTM_SETDELAYTIME: {
      // The delay is a signed 16-bit value, and a negative one restores the default. 40000 reads
      // as -25536 and so counts as negative too.
      int v = SHORT(LOWORD(lParam));
      switch (wParam) {
        case TTDT_INITIAL: d->initial = v < 0 ? 500 : v; break;
        case TTDT_AUTOPOP: d->autopop = v < 0 ? 5000 : v; break;
        case TTDT_RESHOW: d->reshow = v < 0 ? 100 : v; break;
        case TTDT_AUTOMATIC:
          if (v < 0) v = 500;
          // One value sets all three: 300 gives 300, 3000 and 60. A negative one becomes 500 and
          // gives the defaults again.
          d->initial = v;
          d->autopop = v * 10;
          d->reshow = v / 5;
          break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_INITIAL: return d->initial;
        case TTDT_AUTOPOP: return d->autopop;
        case TTDT_RESHOW: return d->reshow;
        default: return d->initial;
      }
    case TTM_ACTIVATE:
      d->active = wParam != 0;
      if (!d->active) Hide(h, d);
      return 0;
    case TTM_TRACKPOSITION:
      // The halves are signed because screen positions can be negative: 0xFFF6 is -10. The
      // position is kept even with no tip shown, and the next TTM_TRACKACTIVATE shows the tip
      // there.
      d->track = POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
      if (d->tracking && d->shown) SetWindowPos(h, HWND_TOPMOST, d->track.x, d->track.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    case TTM_TRACKACTIVATE: {
      if (!validInfo()) return 0;
      int i = FindTool(*d, ti->hwnd, ti->uId);
      if (i < 0 || !(d->tools[size_t(i)].flags & TTF_TRACK)) return 0;
      if (wParam) {
        // Another tool's tip is hidden first, while current still names it, so that TTN_POP goes
        // to the right tool. Hide also clears tracking, so the flag has to be set after it.
        if (d->shown && d->current != i) Hide(h, d);
        d->current = i;
        d->tracking = true;
        Show(h, d, d->track);
        if ((d = DataOf<TipData>(h)) != nullptr) d->tracking = true;
      } else if (d->current == i) {
        Hide(h, d);
      }
      return 0;
    }
    case TTM_POP: Hide(h, d); return 0;
    case TTM_UPDATE:
      if (d->shown && d->current >= 0) {
        d->shownText = ToolText(h, d->tools[size_t(d->current)]);
        SetWindowTextW(h, d->shownText.c_str());
      }
      return 0;
    case TTM_RELAYEVENT: {
      auto* msg = reinterpret_cast<const MSG*>(lParam);
      if (msg && msg->message == WM_MOUSEMOVE) {
        POINT p{SHORT(LOWORD(msg->lParam)), SHORT(HIWORD(msg->lParam))};
        int found = -1;
        // The loop doesn't stop at the first hit, so where tools overlap the one added last wins.
        for (size_t i = 0; i < d->tools.size(); ++i)
          if (ToolAt(d->tools[i], msg->hwnd, p)) found = int(i);
        // Moves within the same tool do nothing: they neither restart the delay nor bring back a
        // tip that has timed out. The mouse has to reach another tool, or none, first.
        if (found != d->current || !d->active) {
          Hide(h, d);
          d->current = found;
          if (found >= 0 && d->active) SetTimer(h, kShowTimer, UINT(std::max(d->initial, 1)), nullptr);
        }
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Window timers repeat, so this one is stopped at once to fire a single time per wait.
        KillTimer(h, kShowTimer);
        POINT c;
        GetCursorPos(&c);
        // The tip goes 20 pixels below the pointer: a cursor at 100, 50 puts it at 100, 70.
        Show(h, d, POINT{c.x, c.y + 20});
        // An auto-pop delay of 0 starts no timer, so the tip stays until something else hides it.
        if ((d = DataOf<TipData>(h)) != nullptr && d->autopop > 0) SetTimer(h, kPopTimer, UINT(d->autopop), nullptr);
      } else if (wParam == kPopTimer) {
        Hide(h, d);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_INFOBK));
      FrameRect(dc, &c, GetSysColorBrush(COLOR_INFOTEXT));
      SelectObject(dc, WindowFont(h));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      RECT t{c.left + 4, c.top + 2, c.right - 4, c.bottom - 2};
      DrawTextW(dc, d->shownText.c_str(), int(d->shownText.size()), &t, d->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterTooltipClass() { RegisterSystemClass(TOOLTIPS_CLASSW, TooltipProc, 0, CS_GLOBALCLASS); }

}  // namespace vlmplat::comctl

// The tool fields are also filled while a tool is only waited for, and the text is that of the
// last tip even after it was hidden, so callers should check shown first.
BOOL VlmGetTooltipState(HWND tooltip, VLM_TOOLTIP_STATE* state) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<TipData>(tooltip);
  if (d == nullptr || state == nullptr) return FALSE;
  *state = VLM_TOOLTIP_STATE{};
  state->shown = d->shown;
  state->tracking = d->tracking;
  state->trackPosition = d->track;
  if (d->current >= 0 && d->current < int(d->tools.size())) {
    state->toolWindow = d->tools[size_t(d->current)].hwnd;
    state->toolId = d->tools[size_t(d->current)].id;
  }
  // At most 255 units are copied, and no terminator is written here: the zero after the text comes
  // from clearing the state above.
  size_t n = std::min<size_t>(d->shownText.size(), 255);
  std::copy(d->shownText.begin(), d->shownText.begin() + n, state->text);
  return TRUE;
}

// Puts the cursor at the centre of the window and relays one mouse move. That only starts the
// initial delay for a tool found there; the tip itself comes with the timer.
BOOL VlmHover(HWND window) {
  using namespace vlmplat::comctl;
  if (!IsWindow(window) || !IsWindowVisible(window)) return FALSE;
  POINT p = ClientCentre(window);
  POINT s = p;
  ClientToScreen(window, &s);
  VlmSetCursorPos(s.x, s.y);
  // Every tooltip that subclasses its tools hears of the move.
  std::vector<HWND> tips;
  // The handles are collected before anything is sent, since a handler may reorder or destroy
  // windows during the walk. For the same reason each one is looked up again before its turn.
  for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t; t = GetWindow(t, GW_HWNDNEXT)) {
    if (DataOf<TipData>(t)) tips.push_back(t);
  }
  // The message holds client coordinates in lParam, which ToolAt expects, and the screen position
  // in its point.
  MSG msg{window, WM_MOUSEMOVE, 0, MAKELONG(WORD(SHORT(p.x)), WORD(SHORT(p.y))), VlmClockNow(), s};
  for (HWND t : tips) {
    auto* d = DataOf<TipData>(t);
    if (d == nullptr) continue;
    bool subclassed = false;
    for (const auto& tool : d->tools) subclassed = subclassed || (tool.flags & TTF_SUBCLASS);
    // A tooltip whose tools are not subclassed only hears of moves over its own tools' windows.
    bool over = false;
    for (const auto& tool : d->tools) over = over || ToolAt(tool, window, p);
    // A tooltip with a current tool is told even when the mouse is now elsewhere; otherwise it
    // would never learn that the mouse had left, and its tip would stay.
    if (subclassed || over || d->current >= 0) SendMessageW(t, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  VlmDrainMessages(0);
  return TRUE;
}
