// Painting windows: each top-level window owns a 32-bit surface that holds
// it and its children; the DCs of GetDC and BeginPaint draw onto it at the
// window's place, clipped to the parts of its ancestors it shows through.
// The frames and the plain classic look the controls share live here too.
#include <vlmplat/wingdi.h>

#include <algorithm>

#include "gdi/display_internal.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::user {
namespace {

HBITMAP EnsureSurface(HWND root) {
  Window* w = Find(root, false);
  if (w == nullptr) return nullptr;
  LONG cx = std::max<LONG>(1, w->rect.right - w->rect.left), cy = std::max<LONG>(1, w->rect.bottom - w->rect.top);
  if (w->surface) {
    BITMAP bm{};
    if (GetObjectW(w->surface, sizeof bm, &bm) && bm.bmWidth == cx && bm.bmHeight == cy) return w->surface;
    DeleteObject(w->surface);
    w->surface = nullptr;
  }
  w->surface = CreateBitmap(cx, cy, 1, 32, nullptr);
  return w->surface;
}

// The part of the root's surface a window's client may paint: its client
// cut by every ancestor's client.
RECT VisibleClient(HWND window) {
  RECT r = ClientInRoot(window);
  RECT rootRect = ScreenRect(RootOf(window));
  for (HWND p = GetParent(window); p && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD); p = GetParent(p)) {
    RECT pc = ClientInRoot(p);
    IntersectRect(&r, &r, &pc);
    if (!(GetWindowLongW(p, GWL_STYLE) & WS_CHILD)) break;
  }
  (void)rootRect;
  return r;
}

RECT WindowInRoot(HWND window) {
  RECT r = ScreenRect(window);
  RECT root = ScreenRect(RootOf(window));
  OffsetRect(&r, -root.left, -root.top);
  return r;
}

HDC SurfaceDC(HWND window, bool whole) {
  HWND root = RootOf(window);
  HBITMAP surface = EnsureSurface(root);
  if (surface == nullptr) return nullptr;
  RECT clip = VisibleClient(window);
  RECT place = whole ? WindowInRoot(window) : ClientInRoot(window);
  if (whole) {
    clip = place;
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
      RECT pc = VisibleClient(GetParent(window));
      IntersectRect(&clip, &clip, &pc);
    }
  }
  return gdi::MakeSurfaceDC(surface, POINT{place.left, place.top}, clip, window);
}

void PaintOne(HWND window) {
  Window* w = Find(window, false);
  if (w == nullptr || !(w->style & WS_VISIBLE)) return;
  HDC dc = SurfaceDC(window, true);
  if (dc) {
    PaintFrame(dc, window);
    DeleteDC(dc);
  }
  InvalidateRect(window, nullptr, TRUE);
  SendMessageW(window, WM_PAINT, 0, 0);
  if ((w = Find(window, false)) == nullptr) return;
  std::vector<HWND> kids = w->children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) PaintOne(*it);
}

}  // namespace

void PaintTree(HWND window) { PaintOne(window); }

void PaintFrame(HDC dc, HWND window) {
  Window* w = Find(window, false);
  if (w == nullptr) return;
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  const DWORD style = w->style, ex = w->exStyle;
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (style & WS_THICKFRAME) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (ex & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (ex & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    RECT cap{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION) - 1};
    FillRect(dc, &cap, GetSysColorBrush(COLOR_ACTIVECAPTION));
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    const char16_t* face = u"MS Shell Dlg";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT t = cap;
    t.left += 4;
    DrawTextW(dc, w->text.c_str(), int(w->text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
    r.top = cap.bottom + 1;
  }
  const bool live = IsWindowEnabled(window) != FALSE;
  if (style & WS_VSCROLL) {
    int sb = GetSystemMetrics(SM_CXVSCROLL);
    RECT bar{r.right - sb, r.top, r.right, r.bottom - ((style & WS_HSCROLL) ? sb : 0)};
    DrawScrollBar(dc, bar, true, w->scroll[SB_VERT], live);
  }
  if (style & WS_HSCROLL) {
    int sb = GetSystemMetrics(SM_CYHSCROLL);
    RECT bar{r.left, r.bottom - sb, r.right - ((style & WS_VSCROLL) ? sb : 0), r.bottom};
    DrawScrollBar(dc, bar, false, w->scroll[SB_HORZ], live);
    if (style & WS_VSCROLL) {
      RECT corner{bar.right, bar.top, r.right, r.bottom};
      FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
}

void DrawButtonFace(HDC dc, RECT r, bool pushed, bool isDefault) {
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (pushed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void DrawSunken(HDC dc, RECT r) { DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT); }

void DrawControlText(HDC dc, HWND window, RECT r, const std::u16string& text, UINT format, bool enabled) {
  SelectObject(dc, WindowFont(window));
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) {
    RECT shadow = r;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, text.c_str(), int(text.size()), &shadow, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetTextColor(dc) == GetSysColor(COLOR_WINDOWTEXT) ? GetSysColor(COLOR_BTNTEXT) : GetTextColor(dc));
  }
  DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
}

void DrawArrowBox(HDC dc, RECT r, int direction, bool enabled) {
  DrawButtonFace(dc, r, false, false);
  HBRUSH b = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    RECT line;
    switch (direction) {
      case 0: line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}; break;
      case 1: line = RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}; break;
      case 2: line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}; break;
      default: line = RECT{cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i}; break;
    }
    FillRect(dc, &line, b);
  }
}

LRESULT PaintWith(HWND window, void (*paint)(HWND, HDC)) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc) paint(window, dc);
  EndPaint(window, &ps);
  return 0;
}

TEXTMETRICW FontMetricsOf(HWND window) {
  TEXTMETRICW tm{};
  HDC dc = GetDC(window);
  SelectObject(dc, WindowFont(window));
  GetTextMetricsW(dc, &tm);
  ReleaseDC(window, dc);
  return tm;
}

POINT ClientCentre(HWND window) {
  RECT c{};
  GetClientRect(window, &c);
  return POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
}

HBRUSH ControlColour(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  HBRUSH b = nullptr;
  if (parent) b = reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  if (b == nullptr) b = reinterpret_cast<HBRUSH>(DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return b;
}

}  // namespace vlmplat::user

HDC GetDC(HWND window) {
  if (window == nullptr) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!Find(window)) return nullptr;
  return SurfaceDC(window, false);
}

HDC GetWindowDC(HWND window) {
  if (!Find(window)) return nullptr;
  return SurfaceDC(window, true);
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  Window* w = Find(window);
  if (w == nullptr || paint == nullptr) return nullptr;
  RECT client;
  GetClientRect(window, &client);
  *paint = PAINTSTRUCT{};
  paint->rcPaint = IsRectEmpty(&w->update) ? client : w->update;
  bool erase = w->erase;
  w->update = RECT{};
  w->erase = false;
  HDC dc = SurfaceDC(window, false);
  paint->hdc = dc;
  if (erase && dc) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) DeleteDC(paint->hdc);
  return TRUE;
}
