// The static class: text, frames and rectangles, pictures (bitmap, icon)
// and owner-drawn statics. A picture static takes its picture's size.
#include <vlmplat/wingdi.h>

#include "user/window.h"

namespace vlmplat::user {
namespace {

// Implements the static control: StaticProc keeps the picture handle in a StaticData made at
// WM_NCCREATE, and Paint draws according to the style's type bits. Setting a picture stores the
// handle, fits the window to it and invalidates, so drawing happens at the next WM_PAINT. Mouse
// clicks reach the parent only under SS_NOTIFY.
struct StaticData : ControlData {
  // Borrowed: it is handed back when replaced, and nothing here deletes it.
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// A picture's size: a bitmap's own, an icon's from its colour image.
bool PictureSize(HANDLE image, SIZE* size) {
  BITMAP bm{};
  if (image == nullptr) return false;
  // GetObjectW fills a whole BITMAP only for a bitmap; any other result sends the handle down the
  // icon path.
  if (GetObjectW(image, sizeof bm, &bm) != int(sizeof bm)) {
    ICONINFO ii{};
    if (!GetIconInfo(static_cast<HICON>(image), &ii)) return false;
    int got = GetObjectW(ii.hbmColor, sizeof bm, &bm);
    // GetIconInfo hands out bitmaps that the caller must delete, so both go before the result is
    // checked.
    DeleteObject(ii.hbmMask);
    DeleteObject(ii.hbmColor);
    if (got != int(sizeof bm)) return false;
  }
  *size = SIZE{bm.bmWidth, bm.bmHeight};
  return true;
}

// Resizes the window so that its client area matches the picture. With insets of 2 on each side, a
// 32 x 32 icon gives a 36 x 36 window. A picture whose size can't be read leaves the window as it
// is.
void FitPicture(HWND h, HANDLE image) {
  LONG style = GetWindowLongW(h, GWL_STYLE);
  // Under SS_CENTERIMAGE the window keeps its size, and Paint centres the picture in it.
  if (style & (SS_CENTERIMAGE | 0x40 /* SS_REALSIZECONTROL */)) return;
  SIZE size;
  if (PictureSize(image, &size)) {
    RECT in = FrameInsets(DWORD(style), DWORD(GetWindowLongW(h, GWL_EXSTYLE)));
    SetWindowPos(h, nullptr, 0, 0, size.cx + in.left + in.right, size.cy + in.top + in.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Rectangles, frames, etched lines and owner-drawn statics finish inside the first switch; only
// pictures and text go on to the background fill and the code below it.
void Paint(HWND h, HDC dc) {
  Window* w = Find(h, false);
  auto* d = DataOf<StaticData>(h);
  if (w == nullptr || d == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  UINT type = w->style & SS_TYPEMASK;
  bool enabled = IsWindowEnabled(h);
  switch (type) {
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT di{ODT_STATIC, UINT(w->id), 0, ODA_DRAWENTIRE, enabled ? 0u : UINT(ODS_DISABLED), h, dc, c, 0};
      // The parent does the whole drawing, within this call, while the dc is still valid.
      SendMessageW(GetParent(h), WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&di));
      return;
    }
    case SS_BLACKRECT: FillRect(dc, &c, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: FillRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &c, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_BLACKFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_ETCHEDHORZ: {
      // The etched line is two pixels thick and lies at the top edge, however tall the control is.
      RECT r{c.left, c.top, c.right, c.top + 2};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT r{c.left, c.top, c.left + 2, c.bottom};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT | BF_RIGHT);
      return;
    }
    case SS_ETCHEDFRAME: DrawEdge(dc, &c, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  HBRUSH bg = ControlColour(h, dc, WM_CTLCOLORSTATIC);
  // WM_ERASEBKGND reports the background as done without painting, so this fill is what removes
  // the old text or picture.
  FillRect(dc, &c, bg);
  if (type == SS_BITMAP || type == SS_ICON) {
    SIZE size;
    if (!PictureSize(d->image, &size)) return;
    int x = c.left, y = c.top;
    if (w->style & SS_CENTERIMAGE) {
      // A picture of 32 in a width of 100 starts at 34; one of 120 starts at -10 and loses 10 on
      // either side.
      x = (c.left + c.right - size.cx) / 2;
      y = (c.top + c.bottom - size.cy) / 2;
    }
    // Icons and bitmaps alike: DrawIconEx draws a bitmap as it stands and an
    // icon through its mask.
    DrawIconEx(dc, x, y, static_cast<HICON>(d->image), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  UINT fmt = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER: fmt |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: fmt |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: fmt |= DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: break;
    default: fmt |= DT_WORDBREAK; break;
  }
  if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so wrapping is given up for vertical
  // centring.
  if (w->style & SS_CENTERIMAGE) fmt = (fmt & ~DWORD(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  if (w->style & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
  SelectObject(dc, WindowFont(h));
  DrawControlText(dc, h, c, w->text, fmt, enabled);
}

LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return CreateData<StaticData>(h, message, wParam, lParam);
    // A transparent hit passes the mouse on to the window beneath, so a static without SS_NOTIFY
    // doesn't take clicks.
    case WM_NCHITTEST: return (GetWindowLongW(h, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : -1 /* HTTRANSPARENT */;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      auto* d = DataOf<StaticData>(h);
      if (d == nullptr) return 0;
      HANDLE old = d->image;
      // STM_SETICON carries the handle in wParam; STM_SETIMAGE has the picture type there and the
      // handle in lParam.
      HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? WPARAM(wParam) : WPARAM(lParam));
      if (message == STM_SETIMAGE) d->imageType = UINT(wParam);
      d->image = image;
      FitPicture(h, image);
      InvalidateRect(h, nullptr, TRUE);
      // The caller gets the previous handle back and can free it.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: {
      auto* d = DataOf<StaticData>(h);
      return d ? reinterpret_cast<LRESULT>(d->image) : 0;
    }
    case WM_LBUTTONUP:
      if (GetWindowLongW(h, GWL_STYLE) & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongW(h, GWL_STYLE) & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT: return PaintWith(h, Paint);
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, and with it STN_DBLCLK.
void RegisterStaticClass() { RegisterSystemClass(u"Static", StaticProc, 0, CS_GLOBALCLASS | CS_DBLCLKS, 0x0082); }

}  // namespace vlmplat::user
