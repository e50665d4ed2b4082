// Scroll bars: the two bars of a window with WS_HSCROLL / WS_VSCROLL and the
// scroll bar control. The position always stays within the range the page
// leaves: nMin .. nMax - max(nPage - 1, 0).
#include <algorithm>

#include "user/window.h"

using namespace vlmplat::user;

namespace vlmplat::user {
namespace {

struct ScrollBarData : ControlData {
  SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
};

SCROLLINFO* Bar(HWND window, int bar) {
  Window* w = Find(window);
  if (w == nullptr) return nullptr;
  if (bar == SB_CTL) {
    auto* d = dynamic_cast<ScrollBarData*>(w->data.get());
    if (d == nullptr) SetLastError(ERROR_NO_SCROLLBARS);
    return d ? &d->info : nullptr;
  }
  if ((bar == SB_HORZ && (w->style & WS_HSCROLL)) || (bar == SB_VERT && (w->style & WS_VSCROLL)))
    return &w->scroll[bar];
  if (bar == SB_HORZ || bar == SB_VERT) return &w->scroll[bar];  // a bar shows itself once it has a range
  SetLastError(ERROR_NO_SCROLLBARS);
  return nullptr;
}

void Clamp(SCROLLINFO* s) {
  int maxPos = s->nMax - std::max<int>(int(s->nPage) - 1, 0);
  if (maxPos < s->nMin) maxPos = s->nMin;
  s->nPos = std::clamp(s->nPos, s->nMin, maxPos);
  s->nTrackPos = std::clamp(s->nTrackPos, s->nMin, maxPos);
}

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      if (Window* w = Find(window, false)) w->data = std::make_unique<ScrollBarData>();
      return DefWindowProcW(window, message, wParam, lParam);
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, int(wParam), BOOL(lParam));
    case SBM_GETPOS: return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE: return SetScrollRange(window, SB_CTL, int(wParam), int(lParam), FALSE);
    case SBM_GETRANGE: return GetScrollRange(window, SB_CTL, reinterpret_cast<LPINT>(wParam), reinterpret_cast<LPINT>(lParam));
    case SBM_SETSCROLLINFO: return SetScrollInfo(window, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), BOOL(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(window, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT c;
      GetClientRect(window, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_SCROLLBAR));
      Window* w = Find(window, false);
      bool vert = w && (w->style & SBS_VERT);
      int len = vert ? c.bottom - c.top : c.right - c.left;
      int thick = vert ? c.right - c.left : c.bottom - c.top;
      RECT a = vert ? RECT{0, 0, thick, thick} : RECT{0, 0, thick, thick};
      RECT b = vert ? RECT{0, len - thick, thick, len} : RECT{len - thick, 0, len, thick};
      DrawArrowBox(dc, a, vert ? 0 : 2, IsWindowEnabled(window));
      DrawArrowBox(dc, b, vert ? 1 : 3, IsWindowEnabled(window));
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(window, SB_CTL, &si);
      int span = si.nMax - si.nMin + 1;
      int track = len - 2 * thick;
      if (span > 0 && track > thick) {
        int thumb = si.nPage ? std::max(thick / 2, int(int64_t(track) * si.nPage / span)) : thick;
        int room = track - thumb;
        int range = span - std::max<int>(int(si.nPage), 1);
        int at = thick + (range > 0 ? int(int64_t(room) * (si.nPos - si.nMin) / range) : 0);
        RECT t = vert ? RECT{0, at, thick, at + thumb} : RECT{at, 0, at + thumb, thick};
        DrawButtonFace(dc, t, false, false);
      }
      EndPaint(window, &ps);
      return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

void RegisterScrollBarClass() { RegisterSystemClass(u"ScrollBar", ScrollBarProc, 0, CS_GLOBALCLASS, 0x0084); }

}  // namespace vlmplat::user

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  SCROLLINFO* s = Bar(window, bar);
  if (s == nullptr || info == nullptr || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - 4)) {
    if (s) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (info->fMask & SIF_RANGE) {
    s->nMin = info->nMin;
    s->nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->nPage = info->nPage;
  if (info->fMask & SIF_POS) s->nPos = info->nPos;
  if (s->nMax < s->nMin) s->nMax = s->nMin;
  if (s->nPage > UINT(s->nMax - s->nMin + 1)) s->nPage = UINT(s->nMax - s->nMin + 1);
  Clamp(s);
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return s->nPos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  SCROLLINFO* s = Bar(window, bar);
  if (s == nullptr || info == nullptr || !(info->fMask & SIF_ALL)) {
    if (s) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->nMin;
    info->nMax = s->nMax;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->nPage;
  if (info->fMask & SIF_POS) info->nPos = s->nPos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  SCROLLINFO* s = Bar(window, bar);
  if (s == nullptr) return 0;
  int old = s->nPos;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(window, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO* s = Bar(window, bar);
  return s ? s->nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  if (int64_t(maxPos) - minPos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  if (Bar(window, bar) == nullptr) return FALSE;
  SetScrollInfo(window, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO* s = Bar(window, bar);
  if (s == nullptr || minPos == nullptr || maxPos == nullptr) return FALSE;
  *minPos = s->nMin;
  *maxPos = s->nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (bar == SB_CTL) return ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE;
  if (show) w->style |= bits;
  else w->style &= ~bits;
  return TRUE;
}

BOOL EnableScrollBar(HWND window, int, UINT) { return Find(window) != nullptr; }
