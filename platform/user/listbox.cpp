// The list box class: single, multiple and extended selection, sorted
// lists, item data, owner-drawn items measured through WM_MEASUREITEM.
// Notifications (LBS_NOTIFY) follow the user's clicks only; messages from
// the program change the list silently. The scroll bars the control was
// given show exactly while the items overflow it (always, disabled, with
// LBS_DISABLENOSCROLL); the top item leaves no blank rows below the last.
#include <vlmplat/wingdi.h>

#include <algorithm>
#include <vector>

#include "user/itemlist.h"

namespace vlmplat::user {
namespace {

// Runs the list box window procedure over an ItemList kept in per-window data, which WM_NCCREATE
// sets up before other messages can use it. Messages change the items, the selection or the scroll
// offsets, and most then call Fit, which brings the offsets back into range, updates the bars and
// asks for a repaint. Paint later draws from that same state. Clicks and keys take the same path
// but also notify the parent, single selection going through UserSelect.
struct ListBoxData : ControlData {
  ItemList list;
  UINT itemHeight = 13;
  bool focused = false;
  std::vector<int> tabStops;  // dialog units; empty: every 32
  DWORD bars = 0;             // WS_HSCROLL / WS_VSCROLL given at creation
  int extent = 0;             // LB_SETHORIZONTALEXTENT
  int left = 0;               // pixels scrolled to the left
};

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }
// With either style each item carries its own selected flag and list.cur is just the caret;
// otherwise list.cur is the selection itself.
bool Multi(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS stores the lParam of an added item as item data;
// other lists copy it as text.
bool HasStrings(HWND h) {
  DWORD s = Style(h);
  return !(s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (s & LBS_HASSTRINGS);
}

void Notify(HWND h, WORD code) {
  if (Style(h) & LBS_NOTIFY) NotifyParent(h, code);
}

// The height is filled in before the parent is asked, so a parent that leaves the structure alone
// gets the fallback. A zero answer gives the fallback too, because the common height is used as a
// divisor.
UINT Measure(HWND h, UINT itemId, ULONG_PTR data, UINT fallback) {
  MEASUREITEMSTRUCT mi{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), itemId, 0, fallback, data};
  SendMessageW(GetParent(h), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  return mi.itemHeight ? mi.itemHeight : fallback;
}

// Counts whole rows: a client area 100 pixels high with 13-pixel items gives 7. The minimum of 1
// keeps the paging and clamping sums meaningful in a tiny window.
int Visible(HWND h, const ListBoxData& d) {
  RECT c;
  GetClientRect(h, &c);
  return std::max<int>(1, (c.bottom - c.top) / int(d.itemHeight));
}

// The bars and the top item after any change of the items, the size or the
// scroll: the top item within 0 .. count - page, `show` (when valid) in view.
void Fit(HWND h, ListBoxData* d, int show = -1) {
  const bool keep = (Style(h) & LBS_DISABLENOSCROLL) != 0;
  for (int pass = 0; pass < 2; ++pass) {  // a horizontal bar takes rows away
    // Measured again in each pass, since the bars set in the first pass can change the client
    // area.
    const int rows = Visible(h, *d);
    // Scrolls no further than needed: with 7 rows and top 0, showing item 9 sets top to 3, so 9 is
    // the last row. The default of -1 is not valid and leaves top alone.
    if (d->list.Valid(show)) {
      if (show < d->list.top) d->list.top = show;
      else if (show >= d->list.top + rows) d->list.top = show - rows + 1;
    }
    // With 20 items and 7 rows top can be at most 13; a list shorter than the page stays at 0.
    // Callers rely on this and may store an out-of-range top before calling Fit.
    d->list.top = std::clamp(d->list.top, 0, std::max(0, d->list.Count() - rows));
    if (d->bars & WS_VSCROLL) FitScrollBar(h, SB_VERT, d->list.Count(), rows, d->list.top, keep);
    RECT c;
    GetClientRect(h, &c);
    // The same rule in pixels: an extent no wider than the client area forces left back to 0.
    d->left = std::clamp(d->left, 0, std::max(0, d->extent - int(c.right)));
    if (d->bars & WS_HSCROLL) FitScrollBar(h, SB_HORZ, d->extent, int(c.right), d->left, keep);
  }
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT Add(HWND h, ListBoxData* d, LONG_PTR index, LPARAM lParam, bool sorted) {
  int at = d->list.Add(HasStrings(h), index, lParam, sorted);
  if (at < 0) return LB_ERR;
  // The parent is asked once per item, after insertion, because sorting may have changed the index
  // and the message must carry the final one.
  if (Style(h) & LBS_OWNERDRAWVARIABLE) d->list.items[size_t(at)].height = Measure(h, UINT(at), ULONG_PTR(lParam), d->itemHeight);
  Fit(h, d);
  return at;
}

// Selects item `i` for the user (a single-selection list): scrolled into view, LBN_SELCHANGE.
void UserSelect(HWND h, ListBoxData* d, int i) {
  if (!d->list.Valid(i)) return;
  Fit(h, d, i);
  // Choosing the current item again still scrolls it into view, but sends no notification.
  if (d->list.cur == i) return;
  d->list.cur = i;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, LBN_SELCHANGE);
}

// Text with tab characters: each part after a tab starts at the next stop
// (dialog units of the system font, as LB_SETTABSTOPS takes them).
void DrawTabbed(HDC dc, const ListBoxData& d, const std::u16string& text, RECT t) {
  // A horizontal dialog unit is a quarter of this base width, hence the division by 4 below.
  const int unit = std::max<int>(1, LOWORD(GetDialogBaseUnits()));
  const int left = t.left;
  size_t start = 0;
  for (size_t part = 0;; ++part) {
    const size_t tab = text.find(u'\t', start);
    const size_t end = tab == std::u16string::npos ? text.size() : tab;
    DrawTextW(dc, text.c_str() + start, int(end - start), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (tab == std::u16string::npos) return;
    // Past the given stops the default grid applies: part 0 ends at 32 units and part 1 at 64,
    // which is 64 and 128 pixels with a base width of 8.
    const int stop = part < d.tabStops.size() ? d.tabStops[part] : int(part + 1) * 32;
    // Stops count from the left edge of the item, not from the previous part, and a stop behind
    // the current start does not move the text back.
    t.left = std::max<LONG>(t.left, left + stop * unit / 4);
    start = tab + 1;
  }
}

void Paint(HWND h, HDC dc) {
  auto* d = DataOf<ListBoxData>(h);
  if (d == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  HBRUSH bg = ControlColour(h, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &c, bg);
  SelectObject(dc, WindowFont(h));
  bool owner = (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  int y = 0;
  for (int i = d->list.top; i < d->list.Count() && y < c.bottom; ++i) {
    const ListItem& it = d->list.items[size_t(i)];
    bool sel = Multi(h) ? it.selected : i == d->list.cur;
    // The row covers the whole scrollable width: with extent 300, left 40 and a client width of
    // 200 it runs from -40 to 260. An item without a height of its own uses the common one.
    RECT r{-d->left, y, std::max<LONG>(c.right, d->extent - d->left), y + int(it.height ? it.height : d->itemHeight)};
    if (owner) {
      DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(i), ODA_DRAWENTIRE,
                        UINT((sel ? ODS_SELECTED : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED)), h, dc, r, it.data};
      SendMessageW(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    } else {
      // A disabled list greys its text and keeps its selection only as a
      // face-coloured band: nothing in it looks as if it could be chosen.
      const bool enabled = IsWindowEnabled(h) != FALSE;
      if (sel) FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT t = r;
      t.left += 2;
      if (Style(h) & LBS_USETABSTOPS) DrawTabbed(dc, *d, it.text, t);
      else DrawTextW(dc, it.text.c_str(), int(it.text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // The loop tests only the top of a row, so a last row that fits partly is still drawn.
    y = r.bottom;
  }
}

LRESULT ListBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<ListBoxData>(h);
  switch (message) {
    case WM_NCCREATE: return CreateData<ListBoxData>(h, message, wParam, lParam);
    case WM_CREATE: {
      // Returning -1 here makes the creation of the window fail.
      if (d == nullptr) return -1;
      // The bars show only once the items need them.
      d->bars = Style(h) & (WS_HSCROLL | WS_VSCROLL);
      if (!(Style(h) & LBS_DISABLENOSCROLL)) ShowScrollBar(h, SB_BOTH, FALSE);
      // At least 1, because row counts and hit tests divide by this height.
      d->itemHeight = UINT(std::max<LONG>(FontMetricsOf(h).tmHeight, 1));
      // A fixed owner-drawn list asks once, with item 0, and uses the answer for all its rows.
      if (Style(h) & LBS_OWNERDRAWFIXED) d->itemHeight = Measure(h, 0, 0, d->itemHeight);
      Fit(h, d);
      return 0;
    }
    case WM_SETFONT: {
      DefWindowProcW(h, message, wParam, lParam);
      // Owner-drawn lists keep the height their parent gave; only text lists follow the new font.
      if (d && !(Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) {
        d->itemHeight = UINT(std::max<LONG>(FontMetricsOf(h).tmHeight, 1));
        Fit(h, d);
      }
      return 0;
    }
    // Tells the dialog manager to leave arrow keys and characters to the list instead of moving
    // the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: break;
  }
  // Messages that arrive while the window has no data get default handling, so the cases below can
  // use d freely.
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  ItemList& list = d->list;
  switch (message) {
    case LB_ADDSTRING: return Add(h, d, -1, lParam, (Style(h) & LBS_SORT) != 0);
    // The cast through int turns 0xFFFFFFFF back into -1, meaning the end. The given place holds
    // even in an LBS_SORT list.
    case LB_INSERTSTRING: return Add(h, d, LONG_PTR(int(wParam)), lParam, false);
    case LB_DELETESTRING: {
      LRESULT left = list.Delete(LONG_PTR(int(wParam)));
      Fit(h, d);
      return left;
    }
    case LB_RESETCONTENT:
      list.Clear();
      Fit(h, d);
      return 0;
    case LB_GETCOUNT: return list.Count();
    case LB_GETTEXT: return list.CopyText(LONG_PTR(int(wParam)), reinterpret_cast<LPWSTR>(lParam));
    case LB_GETTEXTLEN: return list.Valid(LONG_PTR(int(wParam))) ? LRESULT(list.items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return list.Valid(LONG_PTR(int(wParam))) ? LRESULT(list.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!list.Valid(LONG_PTR(int(wParam)))) return LB_ERR;
      list.items[wParam].data = ULONG_PTR(lParam);
      return TRUE;
    case LB_SETCURSEL: {
      if (Multi(h)) return LB_ERR;
      LONG_PTR i = LONG_PTR(int(wParam));
      // An index out of range, -1 included, clears the selection and is answered with LB_ERR.
      d->list.cur = list.Valid(i) ? int(i) : -1;
      Fit(h, d, d->list.cur);
      return d->list.cur >= 0 ? d->list.cur : LB_ERR;
    }
    case LB_GETCURSEL: return Multi(h) ? d->list.cur : (d->list.cur >= 0 ? d->list.cur : LB_ERR);
    case LB_SETSEL: {
      if (!Multi(h)) return LB_ERR;
      LONG_PTR i = LONG_PTR(int(lParam));
      // -1 sets or clears every item and leaves the caret where it was.
      if (i == -1) {
        for (auto& it : list.items) it.selected = wParam != 0;
      } else if (list.Valid(i)) {
        list.items[size_t(i)].selected = wParam != 0;
        d->list.cur = int(i);
      } else {
        return LB_ERR;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL: {
      LONG_PTR i = LONG_PTR(int(wParam));
      if (!list.Valid(i)) return LB_ERR;
      return Multi(h) ? list.items[size_t(i)].selected : d->list.cur == int(i);
    }
    case LB_GETSELCOUNT: {
      if (!Multi(h)) return LB_ERR;
      return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multi(h) || lParam == 0) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Stops after wParam entries, the room the caller says its buffer has.
      for (int i = 0; i < list.Count() && n < int(wParam); ++i)
        if (list.items[size_t(i)].selected) out[n++] = i;
      return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
      if (!lParam) return LB_ERR;
      // The search wraps: with 5 items and start 3 it tries 4, 0, 1, 2, 3. LB_SELECTSTRING matches
      // by prefix, like LB_FINDSTRING.
      int i = list.Find(LONG_PTR(int(wParam)), reinterpret_cast<LPCWSTR>(lParam), message == LB_FINDSTRINGEXACT);
      if (i < 0) return LB_ERR;
      if (message == LB_SELECTSTRING && !Multi(h)) {
        d->list.cur = i;
        Fit(h, d, i);
      }
      return i;
    }
    case LB_GETTOPINDEX: return d->list.top;
    case LB_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      if (wParam > 0 && !stops) return FALSE;
      // A count of 0 empties the list, which brings back the default stops, and needs no pointer.
      d->tabStops.assign(stops, stops + (wParam > 0 && wParam < 1024 ? wParam : 0));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LB_SETTOPINDEX:
      // Index 0 is accepted even for an empty list. Fit may lower a valid one: 18 becomes 13 with
      // 20 items and 7 rows.
      if (!list.Valid(LONG_PTR(int(wParam))) && wParam != 0) return LB_ERR;
      d->list.top = int(wParam);
      Fit(h, d);
      return 0;
    case LB_SETHORIZONTALEXTENT:
      d->extent = std::max(0, int(wParam));
      Fit(h, d);
      return 0;
    case LB_GETHORIZONTALEXTENT: return d->extent;
    case WM_VSCROLL:
      if (LOWORD(wParam) != SB_ENDSCROLL) {
        d->list.top = ScrollTarget(h, SB_VERT, wParam, 1);
        Fit(h, d);
      }
      return 0;
    case WM_HSCROLL:
      if (LOWORD(wParam) != SB_ENDSCROLL) {
        // One step sideways is the base character width, and at least one pixel.
        d->left = ScrollTarget(h, SB_HORZ, wParam, std::max<int>(1, LOWORD(GetDialogBaseUnits())));
        Fit(h, d);
      }
      return 0;
    case WM_MOUSEWHEEL:
      // This may leave the valid range at either end until Fit clamps it.
      d->list.top += WheelLines(wParam);
      Fit(h, d);
      return 0;
    case WM_SIZE: Fit(h, d); return 0;
    case LB_GETITEMHEIGHT: return d->itemHeight;
    case LB_SETITEMHEIGHT:
      // Zero is refused because the height is a divisor.
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      d->itemHeight = LOWORD(lParam);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETITEMRECT: {
      LONG_PTR i = LONG_PTR(int(wParam));
      if (!list.Valid(i) || lParam == 0) return LB_ERR;
      RECT c;
      GetClientRect(h, &c);
      // Items above the top get a negative position: item 3 with top 5 and height 13 starts at
      // -26.
      int y = (int(i) - d->list.top) * int(d->itemHeight);
      *reinterpret_cast<RECT*>(lParam) = RECT{-d->left, y, std::max<LONG>(c.right, d->extent - d->left), y + int(d->itemHeight)};
      return 1;
    }
    case LB_SETCARETINDEX:
      if (!list.Valid(LONG_PTR(int(wParam)))) return LB_ERR;
      d->list.cur = int(wParam);
      return 0;
    case LB_GETCARETINDEX: return d->list.cur;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      int y = SHORT(HIWORD(lParam));
      // With top 5 and height 13, a click at y 30 hits item 7.
      int i = d->list.top + y / int(d->itemHeight);
      if (!IsWindow(h) || !list.Valid(i) || (Style(h) & LBS_NOSEL)) return 0;
      if (Multi(h)) {
        // Each click flips just this item and notifies every time, in multiple and extended lists
        // alike.
        list.items[size_t(i)].selected = !list.items[size_t(i)].selected;
        d->list.cur = i;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, LBN_SELCHANGE);
      } else {
        UserSelect(h, d, i);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: Notify(h, LBN_DBLCLK); return 0;
    case WM_KEYDOWN: {
      int n = list.Count();
      if (n == 0 || Multi(h)) return 0;
      const int i = d->list.cur, rows = Visible(h, *d), top = d->list.top;
      // The page keys go first to the edge of the view and then on by one row less than a page:
      // with 7 rows and top 0, VK_NEXT moves from 2 to 6, then to 12.
      const int bottom = top + rows - 1;
      int to;
      // With nothing selected i is -1, so the down key picks item 0.
      if (wParam == VK_DOWN) to = std::min(n - 1, i + 1);
      else if (wParam == VK_UP) to = std::max(0, i - 1);
      else if (wParam == VK_HOME) to = 0;
      else if (wParam == VK_END) to = n - 1;
      else if (wParam == VK_NEXT) to = std::min(n - 1, i >= bottom ? i + rows - 1 : bottom);
      else if (wParam == VK_PRIOR) to = std::max(0, i > top ? top : i - rows + 1);
      else return 0;
      UserSelect(h, d, to);
      return 0;
    }
    case WM_SETFOCUS:
      d->focused = true;
      Notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d->focused = false;
      Notify(h, LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: return PaintWith(h, Paint);
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

// Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and LBN_DBLCLK would never be sent.
void RegisterListBoxClass() { RegisterSystemClass(u"ListBox", ListBoxProc, 0, CS_GLOBALCLASS | CS_DBLCLKS, 0x0083); }

}  // namespace vlmplat::user
