// Scroll bars: the two bars of a window with WS_HSCROLL / WS_VSCROLL and the
// scroll bar control. The position always stays within the range the page
// leaves: nMin .. nMax - max(nPage - 1, 0).
#include <algorithm>

#include "user/window.h"

using namespace vlmplat::user;

namespace vlmplat::user {
namespace {

// Keeps the range, page and position of a window's two bars and of the scroll bar control, and
// paints a bar from them. Bar finds the state: the window's own scroll array for SB_HORZ and
// SB_VERT, a ScrollBarData for SB_CTL. SetScrollPos, SetScrollRange, FitScrollBar and the
// control's SBM_ messages all write through SetScrollInfo, which brings page and position back
// within limits. ScrollTarget only works out where a request leads; storing the result is left to
// its caller.
struct ScrollBarData : ControlData {
  SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
};

// The pointer leads straight into the window's state, so writes through it take effect at once.
// Null comes with ERROR_NO_SCROLLBARS for an unknown bar, or for SB_CTL on a window whose data is
// not a ScrollBarData.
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
  // With range 0..99 and page 10 the last position is 99 - 9 = 90, where the page just reaches
  // nMax. Pages 0 and 1 both leave nMax itself.
  int maxPos = s->nMax - std::max<int>(int(s->nPage) - 1, 0);
  // std::clamp needs its low bound not above its high one, so a page larger than the range must
  // not push the limit below nMin.
  if (maxPos < s->nMin) maxPos = s->nMin;
  s->nPos = std::clamp(s->nPos, s->nMin, maxPos);
  s->nTrackPos = std::clamp(s->nTrackPos, s->nMin, maxPos);
}

}  // namespace

bool Scrollable(const SCROLLINFO& s) {
  // Counted in 64 bits, because nMax - nMin + 1 can exceed an int. A page that covers the whole
  // span leaves nothing to scroll; page 0 means no page was given and counts as scrollable.
  const int64_t span = int64_t(s.nMax) - s.nMin + 1;
  return span > 0 && (s.nPage == 0 || int64_t(s.nPage) < span);
}

void DrawScrollBar(HDC dc, RECT r, bool vertical, const SCROLLINFO& si, bool enabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  const bool live = enabled && Scrollable(si);
  const int len = vertical ? r.bottom - r.top : r.right - r.left;
  const int thick = vertical ? r.right - r.left : r.bottom - r.top;
  RECT a = vertical ? RECT{r.left, r.top, r.right, r.top + thick} : RECT{r.left, r.top, r.left + thick, r.bottom};
  RECT b = vertical ? RECT{r.left, r.bottom - thick, r.right, r.bottom} : RECT{r.right - thick, r.top, r.right, r.bottom};
  DrawArrowBox(dc, a, vertical ? 0 : 2, live);
  DrawArrowBox(dc, b, vertical ? 1 : 3, live);
  // A bar with nothing to scroll shows no thumb, as Windows draws a disabled one.
  const int64_t span = int64_t(si.nMax) - si.nMin + 1;
  const int track = len - 2 * thick;
  // Leaving here also keeps the divisions below away from a span of zero or less, since Scrollable
  // has required a positive one.
  if (!live || track <= thick / 2) return;
  // The thumb takes the page's share of the track, but at least half the bar's thickness so that
  // it stays visible. Without a page it is square.
  int thumb = si.nPage ? std::max(thick / 2, int(int64_t(track) * si.nPage / span)) : thick;
  thumb = std::min(thumb, track);
  const int room = track - thumb;
  const int64_t range = span - std::max<int64_t>(int64_t(si.nPage), 1);
  // The last position puts the thumb flush against the far arrow. Length 134, thickness 17, range
  // 0..99, page 10: track 100, thumb 10, room 90, range 90, so position 90 gives 17 + 90 = 107 and
  // the thumb ends at 117, where the arrow begins. A range of 0 has one position, at the near
  // arrow.
  const int at = thick + (range > 0 ? int(int64_t(room) * (si.nPos - si.nMin) / range) : 0);
  RECT t = vertical ? RECT{r.left, r.top + at, r.right, r.top + at + thumb} : RECT{r.left + at, r.top, r.left + at + thumb, r.bottom};
  DrawButtonFace(dc, t, false, false);
}

// Sets a bar for `total` units of content with `page` of them in view, and returns whether the bar
// is shown. Content that fits goes back to position 0; `keep` leaves its bar visible but without
// travel. A total of 50 and a page of 20 give range 0..49 and a last position of 30.
bool FitScrollBar(HWND window, int bar, int total, int page, int pos, bool keep) {
  Window* w = Find(window, false);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  const bool overflow = total > page;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(total - 1, 0), UINT(std::max(page, 0)),
                overflow ? pos : 0, 0};
  SetScrollInfo(window, bar, &si, FALSE);
  const bool show = overflow || keep;
  // The style is touched only when visibility changes. ShowScrollBar does not repaint for these
  // bars, so the invalidation below covers both the new values and the bar's coming or going.
  if (((w->style & bit) != 0) != show) ShowScrollBar(window, bar, show);
  InvalidateRect(window, nullptr, TRUE);
  return show;
}

int ScrollTarget(HWND window, int bar, WPARAM request, int line) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window, bar, &si)) return 0;
  const int page = std::max(int(si.nPage), 1);
  // The same limit as in Clamp, so the result can be stored without being moved again.
  const int last = std::max(si.nMin, si.nMax - std::max(int(si.nPage) - 1, 0));
  int pos = si.nPos;
  switch (LOWORD(request)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The request carries the thumb position in its high word; SHORT restores the sign, so 0xFFFB
    // reads as -5.
    case SB_THUMBPOSITION: pos = SHORT(HIWORD(request)); break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = last; break;
    // Other requests, such as SB_ENDSCROLL, yield the current position.
    default: break;
  }
  return std::clamp(pos, si.nMin, last);
}

int WheelLines(WPARAM wParam) {
  // Away from the user scrolls up, three lines a notch.
  return -int(GET_WHEEL_DELTA_WPARAM(wParam)) * 3 / WHEEL_DELTA;
}

namespace {

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // The data must be in place before any SBM_ message, because Bar recognises the control by
      // it.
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
      Window* w = Find(window, false);
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(window, SB_CTL, &si);
      DrawScrollBar(dc, c, w && (w->style & SBS_VERT), si, IsWindowEnabled(window));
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
  // The size four bytes shorter is the structure without nTrackPos, a member this function never
  // reads.
  if (s == nullptr || info == nullptr || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - 4)) {
    if (s) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (info->fMask & SIF_RANGE) {
    s->nMin = info->nMin;
    s->nMax = info->nMax;
  }
  // Fields left out of the mask keep their values but are still checked against the new range and
  // page below.
  if (info->fMask & SIF_PAGE) s->nPage = info->nPage;
  if (info->fMask & SIF_POS) s->nPos = info->nPos;
  if (s->nMax < s->nMin) s->nMax = s->nMin;
  if (s->nPage > UINT(s->nMax - s->nMin + 1)) s->nPage = UINT(s->nMax - s->nMin + 1);
  // Must come last, since the limit depends on the final range and page. The return value is the
  // position after this, which may differ from the one asked for.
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
  // Read before the call below, which overwrites the same structure.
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
  // SetScrollInfo's result cannot show failure, as 0 is also a valid position, so the bar is
  // looked up first.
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
  // The control is a window of its own and is shown or hidden as one; the other bars are only
  // style bits of their window.
  if (bar == SB_CTL) return ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE;
  if (show) w->style |= bits;
  else w->style &= ~bits;
  return TRUE;
}

BOOL EnableScrollBar(HWND window, int, UINT) { return Find(window) != nullptr; }
