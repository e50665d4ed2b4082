// Trackbars and progress bars: positions within a range, with fixed
// geometry (channel 8 pixels in from each end, 4 thick; thumb 11 by 18).
#include <vlmplat/useract.h>

#include <algorithm>

#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

struct TrackData : ControlData {
  LONG min = 0, max = 100, pos = 0;
  LONG page = -1, line = 1, ticFreq = 1;
  std::vector<LONG> tics;
  LONG Page() const { return page >= 0 ? page : std::max<LONG>(1, (max - min) / 5); }
};

bool Vertical(HWND h) { return (GetWindowLongW(h, GWL_STYLE) & TBS_VERT) != 0; }

RECT Channel(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  if (Vertical(h)) return RECT{8, 8, 12, std::max<LONG>(c.bottom - 8, 9)};
  return RECT{8, 8, std::max<LONG>(c.right - 8, 9), 12};
}

RECT Thumb(HWND h, const TrackData& d) {
  RECT ch = Channel(h);
  LONG span = std::max<LONG>(d.max - d.min, 1);
  if (Vertical(h)) {
    LONG y = ch.top + LONG(int64_t(ch.bottom - ch.top - 1) * (d.pos - d.min) / span);
    return RECT{1, y - 5, 19, y + 6};
  }
  LONG x = ch.left + LONG(int64_t(ch.right - ch.left - 1) * (d.pos - d.min) / span);
  return RECT{x - 5, 1, x + 6, 19};
}

void Notify(HWND h, WORD code, LONG pos) {
  UINT msg = Vertical(h) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageW(GetParent(h), msg, MAKELONG(code, WORD(SHORT(pos))), reinterpret_cast<LPARAM>(h));
}

LRESULT TrackbarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<TrackData>(h);
  if (message == WM_NCCREATE) return CreateData<TrackData>(h, message, wParam, lParam);
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  auto redraw = [&] { InvalidateRect(h, nullptr, TRUE); };
  switch (message) {
    case TBM_GETPOS: return d->pos;
    case TBM_SETPOS:
      d->pos = std::clamp<LONG>(LONG(lParam), d->min, std::max(d->min, d->max));
      if (wParam) redraw();
      return 0;
    case TBM_GETRANGEMIN: return d->min;
    case TBM_GETRANGEMAX: return d->max;
    case TBM_SETRANGE:
      d->min = SHORT(LOWORD(lParam));
      d->max = SHORT(HIWORD(lParam));
      d->pos = std::clamp(d->pos, d->min, std::max(d->min, d->max));
      if (wParam) redraw();
      return 0;
    case TBM_SETRANGEMIN:
      d->min = LONG(lParam);
      d->pos = std::clamp(d->pos, d->min, std::max(d->min, d->max));
      if (wParam) redraw();
      return 0;
    case TBM_SETRANGEMAX:
      d->max = LONG(lParam);
      d->pos = std::clamp(d->pos, d->min, std::max(d->min, d->max));
      if (wParam) redraw();
      return 0;
    case TBM_SETPAGESIZE: {
      LONG old = d->Page();
      d->page = LONG(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return d->Page();
    case TBM_SETLINESIZE: {
      LONG old = d->line;
      d->line = LONG(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return d->line;
    case TBM_SETTICFREQ: d->ticFreq = std::max<LONG>(1, LONG(wParam)); return 0;
    case TBM_SETTIC:
      if (LONG(lParam) < d->min || LONG(lParam) > d->max) return FALSE;
      d->tics.push_back(LONG(lParam));
      return TRUE;
    case TBM_CLEARTICS: d->tics.clear(); return 0;
    case TBM_GETNUMTICS: return (GetWindowLongW(h, GWL_STYLE) & TBS_NOTICKS) ? 0 : LRESULT(d->tics.size() + 2);
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb(h, *d);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel(h);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_KEYDOWN: {
      LONG p = d->pos;
      WORD code;
      switch (wParam) {
        case VK_LEFT: case VK_UP: p -= d->line; code = TB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: p += d->line; code = TB_LINEDOWN; break;
        case VK_PRIOR: p -= d->Page(); code = TB_PAGEUP; break;
        case VK_NEXT: p += d->Page(); code = TB_PAGEDOWN; break;
        case VK_HOME: p = d->min; code = TB_TOP; break;
        case VK_END: p = d->max; code = TB_BOTTOM; break;
        default: return 0;
      }
      d->pos = std::clamp(p, d->min, std::max(d->min, d->max));
      redraw();
      Notify(h, code, 0);
      if (IsWindow(h)) Notify(h, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      FillRect(dc, &c, ControlColour(h, dc, WM_CTLCOLORSTATIC));
      RECT ch = Channel(h);
      DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
      if (!(GetWindowLongW(h, GWL_STYLE) & TBS_NOTICKS) && d->max > d->min) {
        for (LONG v = d->min; v <= d->max; v += d->ticFreq) {
          TrackData at = *d;
          at.pos = v;
          RECT t = Thumb(h, at);
          RECT tick = Vertical(h) ? RECT{21, (t.top + t.bottom) / 2, 24, (t.top + t.bottom) / 2 + 1}
                                  : RECT{(t.left + t.right) / 2, 21, (t.left + t.right) / 2 + 1, 24};
          FillRect(dc, &tick, GetSysColorBrush(COLOR_BTNTEXT));
          if ((d->max - d->min) / d->ticFreq > 200) break;
        }
      }
      if (!(GetWindowLongW(h, GWL_STYLE) & TBS_NOTHUMB)) {
        const RECT thumb = Thumb(h, *d);
        DrawButtonFace(dc, thumb, false, false);
        // A disabled thumb is hatched in the highlight colour: it cannot be taken.
        if (!IsWindowEnabled(h)) {
          for (LONG y = thumb.top + 2; y < thumb.bottom - 2; ++y)
            for (LONG x = thumb.left + 2 + (y & 1); x < thumb.right - 2; x += 2) {
              RECT dot{x, y, x + 1, y + 1};
              FillRect(dc, &dot, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            }
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

struct ProgressData : ControlData {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT;
};

LRESULT ProgressProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<ProgressData>(h);
  if (message == WM_NCCREATE) return CreateData<ProgressData>(h, message, wParam, lParam);
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  auto set = [&](int p) {
    int old = d->pos;
    d->pos = std::clamp(p, std::min(d->low, d->high), std::max(d->low, d->high));
    if (d->pos != old) InvalidateRect(h, nullptr, TRUE);
    return old;
  };
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(WORD(d->low), WORD(d->high));
      d->low = message == PBM_SETRANGE ? int(LOWORD(lParam)) : int(wParam);
      d->high = message == PBM_SETRANGE ? int(HIWORD(lParam)) : int(lParam);
      set(d->pos);
      return old;
    }
    case PBM_GETRANGE: {
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{d->low, d->high};
      return wParam ? d->low : d->high;
    }
    case PBM_SETPOS: return set(int(wParam));
    case PBM_GETPOS: return d->pos;
    case PBM_SETBARCOLOR: {
      COLORREF old = d->bar;
      d->bar = COLORREF(lParam);
      InvalidateRect(h, nullptr, TRUE);
      return LRESULT(old);
    }
    case PBM_DELTAPOS: return set(d->pos + int(wParam));
    case PBM_SETSTEP: {
      int old = d->step;
      d->step = int(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int old = d->pos;
      int p = d->pos + d->step;
      // Past the end the bar starts over from the beginning.
      if (d->high > d->low && p > d->high) p = (p - d->low) % (d->high - d->low) + d->low;
      if (d->high > d->low && p < d->low) p = (p - d->low) % (d->high - d->low) + d->high;
      set(p);
      return old;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
      RECT in = c;
      DrawEdge(dc, &in, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      int span = std::max(d->high - d->low, 1);
      bool vert = (GetWindowLongW(h, GWL_STYLE) & PBS_VERTICAL) != 0;
      RECT bar = in;
      if (vert) bar.top = in.bottom - LONG(int64_t(in.bottom - in.top) * (d->pos - d->low) / span);
      else bar.right = in.left + LONG(int64_t(in.right - in.left) * (d->pos - d->low) / span);
      if (d->bar == CLR_DEFAULT) {
        FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
      } else {
        HBRUSH brush = CreateSolidBrush(d->bar);
        FillRect(dc, &bar, brush);
        DeleteObject(brush);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterTrackbarClass() { RegisterSystemClass(TRACKBAR_CLASSW, TrackbarProc, 0, CS_GLOBALCLASS); }
void RegisterProgressClass() { RegisterSystemClass(PROGRESS_CLASSW, ProgressProc, 0, CS_GLOBALCLASS); }

}  // namespace vlmplat::comctl

BOOL VlmMoveTrackbar(HWND trackbar, int pos) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<TrackData>(trackbar);
  if (d == nullptr || !IsWindowVisible(trackbar) || !IsWindowEnabled(trackbar)) return FALSE;
  SetFocus(trackbar);
  if ((d = DataOf<TrackData>(trackbar)) == nullptr) return FALSE;
  d->pos = std::clamp<LONG>(pos, d->min, std::max(d->min, d->max));
  LONG p = d->pos;
  InvalidateRect(trackbar, nullptr, TRUE);
  Notify(trackbar, TB_THUMBTRACK, p);
  if (IsWindow(trackbar)) Notify(trackbar, TB_THUMBPOSITION, p);
  if (IsWindow(trackbar)) Notify(trackbar, TB_ENDTRACK, 0);
  VlmDrainMessages(0);
  return TRUE;
}
