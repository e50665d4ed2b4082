// The header control: a row of column titles with their widths. A report
// list view keeps one as its child at the top of its client area; with
// HDS_BUTTONS the titles look and act as buttons (HDN_ITEMCLICK), without it
// they are flat labels.
#include <algorithm>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

// Keeps an ordered row of titled, sized items for one window and draws them side by side from the
// left edge. HeaderProc creates the window's HeaderData on WM_NCCREATE, then edits its items
// through Store and Load and invalidates the window after each change. No position is stored:
// painting, hit testing and HDM_GETITEMRECT all ask ItemRect, so they agree after an insertion or
// a width change. The parent hears of changed items and of clicks by notification, and its handler
// may change the header or destroy it.
struct HeaderItem {
  int cxy = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  std::u16string text;
  LPARAM param = 0;
  int image = 0;
};

struct HeaderData : ControlData {
  std::vector<HeaderItem> items;
  HIMAGELIST images = nullptr;  // not the header's: its owner destroys it
};

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }

// The index is signed, so a WPARAM made from -1 is refused here and does not pass as a huge
// position.
bool Valid(const HeaderData& d, int i) { return i >= 0 && i < int(d.items.size()); }

// Copies just the fields named in the mask, so a set leaves the rest of the item alone and an
// insertion keeps the defaults. The callback marker is no real string pointer and must not be
// read; the old text stays.
void Store(HeaderItem& it, const HDITEMW& in) {
  // A negative width would make the next item start left of this one, so it becomes 0.
  if (in.mask & HDI_WIDTH) it.cxy = std::max(0, in.cxy);
  if (in.mask & HDI_FORMAT) it.fmt = in.fmt;
  if ((in.mask & HDI_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKW) it.text = in.pszText;
  if (in.mask & HDI_LPARAM) it.param = in.lParam;
  if (in.mask & HDI_IMAGE) it.image = in.iImage;
}

void Load(const HeaderItem& it, HDITEMW& out) {
  if (out.mask & HDI_WIDTH) out.cxy = it.cxy;
  if (out.mask & HDI_FORMAT) out.fmt = it.fmt;
  if (out.mask & HDI_LPARAM) out.lParam = it.param;
  if (out.mask & HDI_IMAGE) out.iImage = it.image;
  // A room of 0 must be kept out, because the subtraction below would wrap to a huge size. With
  // room for 3, "Name" is copied as "Na" and a terminator.
  if ((out.mask & HDI_TEXT) && out.pszText && out.cchTextMax > 0) {
    const size_t n = std::min<size_t>(it.text.size(), size_t(out.cchTextMax) - 1);
    std::copy(it.text.begin(), it.text.begin() + n, out.pszText);
    out.pszText[n] = 0;
  }
}

// Adds up the widths before item i, so widths 60 and 40 put item 1 at 60 to 100. The index must be
// valid; the right edge may lie beyond the client area.
RECT ItemRect(HWND h, const HeaderData& d, int i) {
  RECT c;
  GetClientRect(h, &c);
  LONG x = 0;
  for (int k = 0; k < i; ++k) x += d.items[size_t(k)].cxy;
  return RECT{x, 0, x + d.items[size_t(i)].cxy, c.bottom};
}

void Paint(HWND h, HDC dc) {
  auto* d = DataOf<HeaderData>(h);
  RECT c;
  GetClientRect(h, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  SelectObject(dc, WindowFont(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const bool buttons = (Style(h) & HDS_BUTTONS) != 0;
  // HDM_GETBITMAPMARGIN answers the same product, so the two must change together.
  const int margin = 3 * GetSystemMetrics(SM_CXEDGE);
  for (int i = 0; i < int(d->items.size()); ++i) {
    RECT r = ItemRect(h, *d, i);
    if (buttons) {
      DrawButtonFace(dc, r, false, false);
    } else {
      // A flat title: only a divider on its right and a line under the row.
      RECT divider{r.right - 1, r.top + 2, r.right, r.bottom - 2};
      FillRect(dc, &divider, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    const HeaderItem& it = d->items[size_t(i)];
    RECT t{r.left + margin, r.top, r.right - margin, r.bottom};
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    // Left alignment has no bit of its own in DrawText, so only right and centre are added.
    if ((it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) fmt |= DT_RIGHT;
    if ((it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) fmt |= DT_CENTER;
    int iw = 0, ih = 0;
    // The size call comes last in the chain, so iw and ih are filled whenever this is true. A
    // missing list, a dead handle (which counts 0 images) or an index out of range falls back to
    // the title alone.
    const bool image = (it.fmt & HDF_IMAGE) && d->images && it.image >= 0 && it.image < ImageList_GetImageCount(d->images) &&
                       ImageList_GetIconSize(d->images, &iw, &ih);
    if (!image) {
      DrawTextW(dc, it.text.c_str(), int(it.text.size()), &t, fmt);
      continue;
    }
    // The image takes its width and a margin out of the title's room: after
    // the title with HDF_BITMAP_ON_RIGHT, before it otherwise. The title
    // keeps its alignment in what is left, and the image follows it there.
    SIZE ext{};
    GetTextExtentPoint32W(dc, it.text.c_str(), int(it.text.size()), &ext);
    // For an item 100 wide at 0 with margin 6 and a 16-pixel image, the title's room is 88 - 16 -
    // 6 = 66. A centred title 40 wide gets textLeft 6 + 13 = 19. With the image before it, the
    // title moves to 41 and the image stands at 19; with the image on the right, the title stays
    // at 19 and the image goes to 19 + 40 + 6 = 65.
    const LONG room = std::max<LONG>(0, t.right - t.left - iw - margin);
    const LONG textWidth = std::min<LONG>(ext.cx, room);
    LONG textLeft = t.left;
    if ((it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) textLeft = t.left + room - textWidth;
    if ((it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) textLeft = t.left + (room - textWidth) / 2;
    if (!(it.fmt & HDF_BITMAP_ON_RIGHT)) textLeft += iw + margin;
    const LONG imageLeft = (it.fmt & HDF_BITMAP_ON_RIGHT) ? textLeft + textWidth + margin : textLeft - iw - margin;
    RECT tr{textLeft, t.top, textLeft + textWidth, t.bottom};
    // The alignment is already in textLeft, so its bits are dropped. A title wider than its room
    // was capped to it and ends in an ellipsis.
    DrawTextW(dc, it.text.c_str(), int(it.text.size()), &tr, (fmt & ~UINT(DT_RIGHT | DT_CENTER)));
    // An image that does not fit the item is cut at its edge.
    SaveDC(dc);
    // Stopping one pixel short of the right edge keeps the image off the divider.
    IntersectClipRect(dc, r.left, r.top, r.right - 1, r.bottom);
    ImageList_Draw(d->images, it.image, dc, imageLeft, r.top + (r.bottom - r.top - ih) / 2, ILD_TRANSPARENT);
    // Lifts this item's clip, which would otherwise hide the images of the items after it.
    RestoreDC(dc, -1);
  }
  // Drawn after the items so that no image covers it, and across the whole client width, past the
  // last title.
  if (!buttons) {
    RECT line{c.left, c.bottom - 1, c.right, c.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  }
}

LRESULT HeaderProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) return CreateData<HeaderData>(h, message, wParam, lParam);
  auto* d = DataOf<HeaderData>(h);
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case HDM_GETITEMCOUNT: return LRESULT(d->items.size());
    case HDM_INSERTITEMW: {
      auto* in = reinterpret_cast<const HDITEMW*>(lParam);
      if (in == nullptr || int(wParam) < 0) return -1;
      HeaderItem it;
      Store(it, *in);
      // An index past the end appends: with 3 items, index 10 inserts at 3 and 3 is returned.
      const int at = std::min<int>(int(wParam), int(d->items.size()));
      d->items.insert(d->items.begin() + at, it);
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case HDM_DELETEITEM:
      if (!Valid(*d, int(wParam))) return FALSE;
      d->items.erase(d->items.begin() + int(wParam));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEMW: {
      auto* out = reinterpret_cast<HDITEMW*>(lParam);
      if (out == nullptr || !Valid(*d, int(wParam))) return FALSE;
      Load(d->items[wParam], *out);
      return TRUE;
    }
    case HDM_SETITEMW: {
      auto* in = reinterpret_cast<const HDITEMW*>(lParam);
      if (in == nullptr || !Valid(*d, int(wParam))) return FALSE;
      // Stored before the parent is told, so a parent that reads the item back in its handler gets
      // the new values.
      Store(d->items[wParam], *in);
      InvalidateRect(h, nullptr, TRUE);
      NMHEADERW nm{};
      nm.iItem = int(wParam);
      nm.pitem = const_cast<HDITEMW*>(in);
      // The record passed on is the caller's own, and its mask tells the parent which fields were
      // set. Nothing after this call may use d, since the window may be gone.
      NotifyParentHdr(h, HDN_ITEMCHANGEDW, &nm.hdr);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr || !Valid(*d, int(wParam))) return FALSE;
      *r = ItemRect(h, *d, int(wParam));
      return TRUE;
    }
    // Where the header goes in its parent's rectangle: the top band, one
    // line of its font high (nothing when hidden).
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) return FALSE;
      // A reference into the caller's rectangle: lowering its top below hands back the room left
      // for the rows. The header does not move itself; the caller applies the WINDOWPOS.
      RECT& r = *layout->prc;
      // A font 13 high gives a band of 19.
      const LONG height = (Style(h) & HDS_HIDDEN) ? 0 : FontMetricsOf(h).tmHeight + 6;
      *layout->pwpos = WINDOWPOS{h, nullptr, int(r.left), int(r.top), int(r.right - r.left), int(height),
                                 UINT(height ? SWP_NOZORDER : SWP_NOZORDER | SWP_HIDEWINDOW)};
      r.top += height;
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      if (wParam != HDSIL_NORMAL) return 0;
      HIMAGELIST old = d->images;
      d->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return wParam == HDSIL_NORMAL ? reinterpret_cast<LRESULT>(d->images) : 0;
    case HDM_GETBITMAPMARGIN: return 3 * GetSystemMetrics(SM_CXEDGE);
    case WM_LBUTTONDOWN: {
      if (!(Style(h) & HDS_BUTTONS)) return 0;
      // The coordinate is signed; read as unsigned, a point left of the client area would become a
      // large positive one.
      const LONG at = SHORT(LOWORD(lParam));
      for (int i = 0; i < int(d->items.size()); ++i) {
        const RECT r = ItemRect(h, *d, i);
        // The right edge belongs to the next item: with widths 60 and 40, a click at 60 is item 1.
        // An item of width 0 can't be hit.
        if (at < r.left || at >= r.right) continue;
        NMHEADERW nm{};
        nm.iItem = i;
        nm.iButton = 0;
        NotifyParentHdr(h, HDN_ITEMCLICKW, &nm.hdr);
        // The search has to end here, because the parent's handler may have changed the items or
        // destroyed the window.
        break;
      }
      return 0;
    }
    case WM_PAINT: return PaintWith(h, Paint);
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterHeaderClass() { RegisterSystemClass(WC_HEADERW, HeaderProc, 0, CS_GLOBALCLASS | CS_DBLCLKS); }

}  // namespace vlmplat::comctl
