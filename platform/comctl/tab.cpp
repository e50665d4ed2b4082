// The tab control: one row of tabs, each as wide as its text plus 12 pixels
// (at least 40), as tall as the font plus 7. A click on another tab asks the
// parent with TCN_SELCHANGING (non-zero keeps the old tab), then changes
// and reports TCN_SELCHANGE; TCM_SETCURSEL changes silently.
#include <vlmplat/useract.h>

#include <algorithm>

#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

// An image of -1 means the tab has no picture. The state bits start at 0 and change only through
// the masked write in TCM_SETITEMW.
struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// Both cur and focus are indexes into tabs, with -1 for none, so code that adds or removes tabs
// has to keep cur on the same tab.
struct TabData : ControlData {
  std::vector<Tab> tabs;
  int cur = -1;
  int focus = -1;
  HWND tooltip = nullptr;
  HIMAGELIST images = nullptr;
};

LONG TabHeight(HWND h) {
  return FontMetricsOf(h).tmHeight + 7;
}

// Between a tab's picture and its title.
constexpr LONG kIconGap = 3;

// Gives one client rectangle per tab, in the order of d.tabs, so an index into the result is also
// a tab index. Nothing is cached: each call measures again and so picks up a new text, font or
// image list.
std::vector<RECT> Layout(HWND h, const TabData& d) {
  std::vector<RECT> out;
  HDC dc = GetDC(h);
  // The window's own font must be selected before measuring, or the widths would be those of the
  // device context's default font.
  SelectObject(dc, WindowFont(h));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int iconW = 0, iconH = 0;
  if (d.images) ImageList_GetIconSize(d.images, &iconW, &iconH);
  // The taller of font and icon sets the height: a 16 pixel font with 32 pixel icons gives 32 + 7
  // = 39.
  LONG x = 2, height = std::max<LONG>(tm.tmHeight, iconH) + 7;
  for (const Tab& t : d.tabs) {
    SIZE ext{};
    GetTextExtentPoint32W(dc, t.text.c_str(), int(t.text.size()), &ext);
    // A tab with a picture holds it left of its title.
    const LONG picture = d.images && t.image >= 0 ? iconW + kIconGap : 0;
    // A 50 pixel title alone gives 62, so the first tab spans x 2 to 64 and the next starts at 64.
    // With a 16 pixel icon it is 50 + 19 + 12 = 81. A 20 pixel title would give 32 and is raised
    // to 40.
    LONG w = std::max<LONG>(40, ext.cx + picture + 12);
    out.push_back(RECT{x, 2, x + w, 2 + height});
    x += w;
  }
  ReleaseDC(h, dc);
  return out;
}

LRESULT TabProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<TabData>(h);
  switch (message) {
    // Creation is handled ahead of the null check below, because the control has no data until
    // this message has made it.
    case WM_NCCREATE: return CreateData<TabData>(h, message, wParam, lParam);
    case WM_CREATE:
      if (d && (GetWindowLongW(h, GWL_STYLE) & TCS_TOOLTIPS)) {
        d->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, h,
                                     nullptr, nullptr, nullptr);
      }
      return 0;
    case WM_DESTROY:
      if (d && d->tooltip) {
        HWND t = d->tooltip;
        // The field is cleared before the call, so a message that arrives during the destruction
        // can't pick up the dying handle.
        d->tooltip = nullptr;
        DestroyWindow(t);
      }
      return 0;
    default: break;
  }
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (item == nullptr || int(wParam) < 0) return -1;
      Tab t;
      if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
      if (item->mask & TCIF_IMAGE) t.image = item->iImage;
      if (item->mask & TCIF_PARAM) t.param = item->lParam;
      // An index past the end appends: with three tabs, index 10 becomes 3. The index really used
      // is returned.
      int at = std::min<int>(int(wParam), int(d->tabs.size()));
      d->tabs.insert(d->tabs.begin() + at, t);
      // The selection stays on the same tab, not the same number: with cur 1, an insert at 0 makes
      // it 2.
      if (d->cur >= at) ++d->cur;
      // The first tab put into an empty control becomes current without any notification to the
      // parent.
      if (d->tabs.size() == 1) d->cur = d->focus = 0;
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      int i = int(wParam);
      if (item == nullptr || i < 0 || i >= int(d->tabs.size())) return FALSE;
      Tab& t = d->tabs[size_t(i)];
      if (message == TCM_SETITEMW) {
        if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
        if (item->mask & TCIF_IMAGE) t.image = item->iImage;
        if (item->mask & TCIF_PARAM) t.param = item->lParam;
        // Only bits in the mask change: state 1 with mask 2 and new bits 3 keeps bit 1, takes bit
        // 2 and ends as 3.
        if (item->mask & TCIF_STATE) t.state = (t.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // cchTextMax counts the terminator, so a limit of 4 turns "Hello" into "Hel" plus a zero.
        size_t n = std::min<size_t>(t.text.size(), size_t(item->cchTextMax) - 1);
        std::copy(t.text.begin(), t.text.begin() + n, item->pszText);
        item->pszText[n] = 0;
      }
      if (item->mask & TCIF_IMAGE) item->iImage = t.image;
      if (item->mask & TCIF_PARAM) item->lParam = t.param;
      if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
      return TRUE;
    }
    case TCM_GETITEMCOUNT: return LRESULT(d->tabs.size());
    case TCM_DELETEITEM: {
      int i = int(wParam);
      if (i < 0 || i >= int(d->tabs.size())) return FALSE;
      d->tabs.erase(d->tabs.begin() + i);
      // Deleting the current tab leaves none selected rather than choosing a neighbour. Deleting
      // an earlier one shifts the index: cur 3 becomes 2 when tab 1 goes.
      if (d->cur == i) d->cur = -1;
      else if (d->cur > i) --d->cur;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      d->tabs.clear();
      d->cur = d->focus = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return d->cur;
    case TCM_SETCURSEL: {
      int i = int(wParam);
      if (i < 0 || i >= int(d->tabs.size())) return -1;
      // The caller gets the former index, so -1 comes back both for a bad index and when nothing
      // was selected before.
      int old = d->cur;
      d->cur = d->focus = i;
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return d->focus;
    case TCM_GETITEMRECT: {
      int i = int(wParam);
      auto rects = Layout(h, *d);
      if (i < 0 || i >= int(rects.size()) || lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = rects[size_t(i)];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return 0;
      LONG top = 2 + TabHeight(h);
      // A non-zero wParam grows a display area into the control rectangle around it; zero shrinks
      // a control rectangle to its display area.
      if (wParam) {
        r->top -= top;
        r->left -= 4;
        r->right += 4;
        r->bottom += 4;
      } else {
        // With a font height of 16, top is 2 + 23 = 25, so a rectangle of 0, 0, 200, 100 becomes
        // 4, 27, 196, 96.
        r->top += top + 2;
        r->left += 4;
        r->right -= 4;
        r->bottom -= 4;
      }
      return 0;
    }
    case TCM_GETROWCOUNT: return 1;
    case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(d->tooltip);
    case TCM_SETTOOLTIPS: d->tooltip = reinterpret_cast<HWND>(wParam); return 0;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = d->images;
      d->images = reinterpret_cast<HIMAGELIST>(lParam);
      // The former list goes back to the caller, since nothing in this procedure destroys an image
      // list.
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(d->images);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
      auto rects = Layout(h, *d);
      // The body begins where the tabs end, or at 2 when there are none and rects[0] would not
      // exist.
      LONG top = rects.empty() ? 2 : rects[0].bottom;
      RECT body{c.left, top, c.right, c.bottom};
      DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
      SelectObject(dc, WindowFont(h));
      for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        bool sel = int(i) == d->cur;
        // The selected tab is drawn larger: 2, 2, 62, 25 becomes 0, 0, 64, 26. The extra pixel at
        // the bottom covers the body's top edge, which is why the body is drawn first.
        if (sel) InflateRect(&r, 2, 0), r.top -= 2, r.bottom += 1;
        RECT face = r;
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
        // The bottom edge is left out so that the tab stays open towards the body.
        DrawEdge(dc, &face, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        RECT t = r;
        if (d->images && d->tabs[i].image >= 0) {
          int iconW = 0, iconH = 0;
          ImageList_GetIconSize(d->images, &iconW, &iconH);
          ImageList_Draw(d->images, d->tabs[i].image, dc, t.left + 6, (t.top + t.bottom - iconH) / 2, ILD_TRANSPARENT);
          // The net shift is iconW + kIconGap, the same amount Layout added to the width, so the
          // title is centred in the space right of the picture.
          t.left += 6 + iconW + kIconGap - 6;
        }
        DrawControlText(dc, h, t, d->tabs[i].text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, IsWindowEnabled(h));
      }
      EndPaint(h, &ps);
      return 0;
    }
    // WM_PAINT fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterTabClass() { RegisterSystemClass(WC_TABCONTROLW, TabProc, 0, CS_GLOBALCLASS | CS_DBLCLKS); }

}  // namespace vlmplat::comctl

// Acts as a click would, so a hidden or disabled control and an index out of range are refused.
// TRUE means the click was made, not that the tab changed: it is also returned when the parent
// keeps the old tab.
BOOL VlmSelectTab(HWND tab, int index) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<TabData>(tab);
  if (d == nullptr || !IsWindowVisible(tab) || !IsWindowEnabled(tab)) return FALSE;
  if (index < 0 || index >= int(d->tabs.size())) return FALSE;
  if (index != d->cur) {
    if (!NotifyParentHdr(tab, TCN_SELCHANGING, nullptr)) {
      // The parent's handler may have destroyed the control, so the data pointer has to be fetched
      // again before it is used.
      if ((d = DataOf<TabData>(tab)) == nullptr) return TRUE;
      // The new index is stored before TCN_SELCHANGE goes out, so a parent that asks for
      // TCM_GETCURSEL in its handler gets the new tab.
      d->cur = d->focus = index;
      InvalidateRect(tab, nullptr, TRUE);
      NotifyParentHdr(tab, TCN_SELCHANGE, nullptr);
    }
  }
  VlmDrainMessages(0);
  return TRUE;
}
