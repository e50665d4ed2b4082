// The combo box class. A drop-down list shows its items in a "ComboLBox"
// pop-up below the control while dropped. The notifications of one drop:
//   open:            CBN_DROPDOWN (before the list shows)
//   highlight moves: CBN_SELCHANGE for each new item (the selection follows);
//                    the arrows, Home, End, Page Up / Down and a typed letter
//                    move it as the mouse does
//   Enter / click:   CBN_SELENDOK, CBN_CLOSEUP (then CBN_SELCHANGE when the
//                    click chose another item); F4 and Alt+Up / Down close so
//                    too
//   Escape / away:   the selection of the moment of opening comes back
//                    silently, then CBN_SELENDCANCEL, CBN_CLOSEUP
// While the list is closed, a key or a wheel turn that changes the selection
// is a whole choice: CBN_SELENDOK, then CBN_SELCHANGE.
// The dropped list shows a vertical scroll bar (when the control was given
// WS_VSCROLL) exactly while its items overflow it, always with
// CBS_DISABLENOSCROLL; its top item leaves no blank rows under the last.
// With the alternative order switched on, CBN_CLOSEUP comes before
// CBN_SELENDOK / CBN_SELENDCANCEL. Messages from the program (CB_SETCURSEL,
// CB_SHOWDROPDOWN's opening) are silent except as Windows sends them.
#include <vlmplat/useract.h>
#include <vlmplat/wingdi.h>

#include <algorithm>

#include "user/itemlist.h"

namespace vlmplat::user {
namespace {

bool g_closeUpFirst = false;

struct ComboData : ControlData {
  ItemList list;
  int atDrop = -1;
  bool dropped = false;
  bool extendedUi = false;
  bool focused = false;
  UINT itemHeight = 13;
  UINT fieldHeight = 19;
  int listHeight = 100;  // the list part of the height given at creation
  int droppedWidth = 0;
  DWORD listBars = 0;  // WS_VSCROLL given at creation: the dropped list's bar
  DWORD textLimit = 0x7FFFFFFE;
  HWND popup = nullptr;
};

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }
DWORD Kind(HWND h) { return Style(h) & 3; }
bool OwnerDrawn(HWND h) { return (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(HWND h) { return !OwnerDrawn(h) || (Style(h) & CBS_HASSTRINGS); }

UINT Measure(HWND h, UINT itemId, ULONG_PTR data, UINT fallback) {
  MEASUREITEMSTRUCT mi{ODT_COMBOBOX, UINT(GetDlgCtrlID(h)), itemId, 0, fallback, data};
  SendMessageW(GetParent(h), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  return mi.itemHeight ? mi.itemHeight : fallback;
}

// The rows the dropped list shows at once.
int VisibleRows(const ComboData& d) { return std::max(1, std::min(d.list.Count(), std::max(1, d.listHeight / int(d.itemHeight)))); }

// The top item after bringing `index` (when valid) into view; the last page stays full.
void ShowRow(ComboData* d, int index) {
  const int rows = std::max(1, d->listHeight / int(d->itemHeight));
  if (d->list.Valid(index)) {
    if (index < d->list.top) d->list.top = index;
    else if (index >= d->list.top + rows) d->list.top = index - rows + 1;
  }
  d->list.top = std::clamp(d->list.top, 0, std::max(0, d->list.Count() - rows));
}

UINT RowHeight(const ComboData& d, int i) {
  return d.list.Valid(i) && d.list.items[size_t(i)].height ? d.list.items[size_t(i)].height : d.itemHeight;
}

// The pop-up's rectangle in screen coordinates: below the field, as wide as
// the control (or the dropped width), as tall as the list part.
RECT PopupRect(HWND h, const ComboData& d) {
  RECT r;
  GetWindowRect(h, &r);
  int visibleRows = VisibleRows(d);
  int height = (Style(h) & CBS_NOINTEGRALHEIGHT) ? std::max(d.listHeight, int(d.itemHeight)) + 2
                                                 : visibleRows * int(d.itemHeight) + 2;
  int width = std::max<int>(r.right - r.left, d.droppedWidth);
  return RECT{r.left, r.bottom, r.left + width, r.bottom + height};
}

void Notify(HWND h, WORD code) { NotifyParent(h, code); }

void SetText(HWND h, ComboData* d) {
  if (Window* w = Find(h, false)) {
    if (Kind(h) != CBS_DROPDOWNLIST && d->list.Valid(d->list.cur)) w->text = d->list.items[size_t(d->list.cur)].text;
  }
  InvalidateRect(h, nullptr, TRUE);
}

// The dropped list's scroll bar follows its items and its top item.
void FitBar(HWND h, ComboData* d) {
  if (d->popup == nullptr || !(d->listBars & WS_VSCROLL)) return;
  FitScrollBar(d->popup, SB_VERT, d->list.Count(), std::max(1, d->listHeight / int(d->itemHeight)), d->list.top,
               (Style(h) & CBS_DISABLENOSCROLL) != 0);
}

void ShowPopup(HWND h, ComboData* d, bool show) {
  if (d->popup == nullptr) return;
  if (show) {
    ShowRow(d, d->list.cur);
    FitBar(h, d);
    RECT p = PopupRect(h, *d);
    SetWindowPos(d->popup, HWND_TOPMOST, p.left, p.top, p.right - p.left, p.bottom - p.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  } else {
    ShowWindow(d->popup, SW_HIDE);
  }
}

}  // namespace

BOOL ComboDropDown(HWND h) {
  auto* d = DataOf<ComboData>(h);
  if (d == nullptr || Kind(h) == CBS_SIMPLE) return FALSE;
  if (d->dropped) return TRUE;
  Notify(h, CBN_DROPDOWN);
  if ((d = DataOf<ComboData>(h)) == nullptr) return FALSE;
  d->atDrop = d->list.cur;
  d->dropped = true;
  ShowPopup(h, d, true);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

BOOL ComboCloseUp(HWND h, BOOL ok) {
  auto* d = DataOf<ComboData>(h);
  if (d == nullptr || !d->dropped) return FALSE;
  if (!ok && d->list.cur != d->atDrop) {
    d->list.cur = d->atDrop;
    SetText(h, d);
  }
  // A confirmed choice stands: a focus loss while the owner answers the
  // confirmation (a dialog it opens) closes the list without undoing it.
  if (ok) d->atDrop = d->list.cur;
  const WORD end = ok ? CBN_SELENDOK : CBN_SELENDCANCEL;
  if (!g_closeUpFirst) Notify(h, end);
  if ((d = DataOf<ComboData>(h)) == nullptr) return TRUE;
  d->dropped = false;
  ShowPopup(h, d, false);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, CBN_CLOSEUP);
  if (g_closeUpFirst && IsWindow(h)) Notify(h, end);
  return TRUE;
}

BOOL ComboHover(HWND h, int index) {
  auto* d = DataOf<ComboData>(h);
  if (d == nullptr || !d->dropped || !d->list.Valid(index)) return FALSE;
  ShowRow(d, index);
  FitBar(h, d);
  if (d->popup) InvalidateRect(d->popup, nullptr, TRUE);
  if (d->list.cur != index) {
    d->list.cur = index;
    SetText(h, d);
    if (d->popup) InvalidateRect(d->popup, nullptr, TRUE);
    Notify(h, CBN_SELCHANGE);
  }
  return TRUE;
}

namespace {

// A click on an item of the dropped list: it is chosen and the list closes.
void ChooseClicked(HWND h, ComboData* d, int index) {
  bool changed = d->list.cur != index;
  d->list.cur = index;
  SetText(h, d);
  ComboCloseUp(h, TRUE);
  if (changed && IsWindow(h)) Notify(h, CBN_SELCHANGE);
}

// The item under a point of the dropped list's client area, or -1.
int ItemAt(const ComboData& d, int y) {
  if (y < 0) return -1;
  for (int i = d.list.top, top = 0; i < d.list.Count(); ++i) {
    top += int(RowHeight(d, i));
    if (y < top) return i;
  }
  return -1;
}

void ScrollListTo(HWND h, ComboData* d, int top) {
  d->list.top = top;
  ShowRow(d, -1);
  FitBar(h, d);
  if (d->popup) InvalidateRect(d->popup, nullptr, TRUE);
}

}  // namespace

BOOL ComboClickItem(HWND h, int index) {
  auto* d = DataOf<ComboData>(h);
  if (d == nullptr || !d->dropped || !d->list.Valid(index) || d->popup == nullptr) return FALSE;
  // The user brings the item into view first: the thumb dragged when the
  // list has a bar, otherwise the wheel turned.
  const int rows = std::max(1, d->listHeight / int(d->itemHeight));
  if (index < d->list.top || index >= d->list.top + rows) {
    const int want = std::clamp(index, 0, std::max(0, d->list.Count() - rows));
    if (GetWindowLongW(d->popup, GWL_STYLE) & WS_VSCROLL) {
      SendMessageW(d->popup, WM_VSCROLL, MAKELONG(SB_THUMBTRACK, WORD(want)), 0);
      SendMessageW(d->popup, WM_VSCROLL, MAKELONG(SB_THUMBPOSITION, WORD(want)), 0);
      SendMessageW(d->popup, WM_VSCROLL, SB_ENDSCROLL, 0);
    } else {
      while ((d = DataOf<ComboData>(h)) != nullptr && d->list.top != want) {
        const int before = d->list.top;
        SendMessageW(d->popup, WM_MOUSEWHEEL, MAKELONG(0, WORD(SHORT(want < before ? WHEEL_DELTA : -WHEEL_DELTA))), 0);
        if ((d = DataOf<ComboData>(h)) == nullptr || d->list.top == before) break;
      }
    }
    if ((d = DataOf<ComboData>(h)) == nullptr || !d->dropped) return FALSE;
  }
  int y = 0;
  for (int i = d->list.top; i < index; ++i) y += int(RowHeight(*d, i));
  if (index < d->list.top) return FALSE;
  const LPARAM at = MAKELONG(WORD(4), WORD(SHORT(y + int(RowHeight(*d, index)) / 2)));
  HWND popup = d->popup;
  SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(popup)) SendMessageW(popup, WM_LBUTTONUP, 0, at);
  d = DataOf<ComboData>(h);
  return d == nullptr || !d->dropped;
}

HWND ComboDroppedList(HWND h) {
  auto* d = DataOf<ComboData>(h);
  return d && d->dropped ? d->popup : nullptr;
}

int ComboCount(HWND h) {
  auto* d = DataOf<ComboData>(h);
  return d ? d->list.Count() : -1;
}

namespace {

void PaintItem(HWND h, HDC dc, const ComboData& d, int index, RECT r, bool selected, bool field) {
  if (OwnerDrawn(h)) {
    UINT state = (selected ? ODS_SELECTED : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) | (field ? ODS_COMBOBOXEDIT : 0);
    ULONG_PTR data = d.list.Valid(index) ? d.list.items[size_t(index)].data : 0;
    DRAWITEMSTRUCT di{ODT_COMBOBOX, UINT(GetDlgCtrlID(h)), UINT(index), ODA_DRAWENTIRE, state, h, dc, r, data};
    SendMessageW(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (!d.list.Valid(index)) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : (IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
  RECT t = r;
  t.left += 2;
  const std::u16string& s = d.list.items[size_t(index)].text;
  DrawTextW(dc, s.c_str(), int(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PaintField(HWND h, HDC dc) {
  auto* d = DataOf<ComboData>(h);
  if (d == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  SelectObject(dc, WindowFont(h));
  HBRUSH bg = ControlColour(h, dc, Kind(h) == CBS_DROPDOWNLIST ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  (void)bg;
  DrawSunken(dc, c);
  RECT in = c;
  InflateRect(&in, -2, -2);
  FillRect(dc, &in, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
  int arrow = GetSystemMetrics(SM_CXVSCROLL);
  RECT a{in.right - arrow, in.top, in.right, in.bottom};
  DrawArrowBox(dc, a, 1, IsWindowEnabled(h));
  RECT f{in.left + 1, in.top + 1, a.left - 1, in.bottom - 1};
  if (Kind(h) == CBS_DROPDOWNLIST) {
    PaintItem(h, dc, *d, d->list.cur, f, d->focused && !d->dropped, true);
    if (d->focused && !d->dropped) DrawFocusRect(dc, &f);
  } else {
    Window* w = Find(h, false);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, w->text.c_str(), int(w->text.size()), &f, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

// The pop-up list: paints its combo box's items; its owner is the combo box.
LRESULT ComboLBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(h, GWLP_USERDATA));
      auto* d = DataOf<ComboData>(combo);
      RECT c;
      GetClientRect(h, &c);
      // The list asks its combo box for its colours, which passes the question on.
      HBRUSH bg = reinterpret_cast<HBRUSH>(SendMessageW(combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(h)));
      FillRect(dc, &c, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
      if (d) {
        SelectObject(dc, WindowFont(combo));
        int y = c.top;
        for (int i = d->list.top; i < d->list.Count() && y < c.bottom; ++i) {
          UINT ih = d->list.items[size_t(i)].height ? d->list.items[size_t(i)].height : d->itemHeight;
          RECT r{c.left, y, c.right, y + int(ih)};
          PaintItem(combo, dc, *d, i, r, i == d->list.cur, false);
          y = r.bottom;
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_NCCREATE: return DefWindowProcW(h, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    default: break;
  }
  HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(h, GWLP_USERDATA));
  auto* d = DataOf<ComboData>(combo);
  if (d == nullptr || !d->dropped) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case WM_VSCROLL:
      if (LOWORD(wParam) != SB_ENDSCROLL) ScrollListTo(combo, d, ScrollTarget(h, SB_VERT, wParam, 1));
      return 0;
    case WM_MOUSEWHEEL: ScrollListTo(combo, d, d->list.top + WheelLines(wParam)); return 0;
    case WM_LBUTTONDOWN: return 0;
    case WM_LBUTTONUP: {
      const int i = ItemAt(*d, SHORT(HIWORD(lParam)));
      if (i >= 0) ChooseClicked(combo, d, i);
      return 0;
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

LRESULT Add(HWND h, ComboData* d, LONG_PTR index, LPARAM lParam, bool sorted) {
  int at = d->list.Add(HasStrings(h), index, lParam, sorted);
  if (at < 0) return CB_ERR;
  if (Style(h) & CBS_OWNERDRAWVARIABLE) d->list.items[size_t(at)].height = Measure(h, UINT(at), ULONG_PTR(lParam), d->itemHeight);
  InvalidateRect(h, nullptr, TRUE);
  if (d->dropped) ShowPopup(h, d, true);
  return at;
}

// A key that moves the selection. In the dropped list it moves the
// highlight; in a closed one it is a whole choice, as a click in the
// dropped list would be.
void KeyChoose(HWND h, ComboData* d, int i) {
  if (!d->list.Valid(i)) return;
  if (d->dropped) {
    ComboHover(h, i);
    return;
  }
  ShowRow(d, i);
  if (i == d->list.cur) return;
  d->list.cur = i;
  SetText(h, d);
  Notify(h, CBN_SELENDOK);
  if (IsWindow(h)) Notify(h, CBN_SELCHANGE);
}

// The item a movement key goes to from the selection; -1 for other keys.
int KeyTarget(const ComboData& d, WPARAM key) {
  const int n = d.list.Count(), cur = d.list.cur;
  const int rows = std::max(1, std::min(n, d.listHeight / int(d.itemHeight)));
  const int bottom = d.list.top + rows - 1;
  switch (key) {
    case VK_DOWN: return std::min(n - 1, cur + 1);
    case VK_UP: return cur < 0 ? 0 : std::max(0, cur - 1);
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    case VK_NEXT: return std::min(n - 1, cur >= bottom ? cur + rows - 1 : bottom);
    case VK_PRIOR: return std::max(0, cur > d.list.top ? d.list.top : cur - rows + 1);
    default: return -1;
  }
}

void Metrics(HWND h, ComboData* d) {
  TEXTMETRICW tm = FontMetricsOf(h);
  d->itemHeight = UINT(std::max<LONG>(tm.tmHeight, 1));
  d->fieldHeight = d->itemHeight + 6;
  if (Style(h) & CBS_OWNERDRAWFIXED) {
    d->fieldHeight = Measure(h, UINT(-1), 0, d->itemHeight) + 6;
    d->itemHeight = Measure(h, 0, 0, d->itemHeight);
  }
}

void FitField(HWND h, ComboData* d) {
  if (Kind(h) == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(h, &r);
  if (r.bottom - r.top != LONG(d->fieldHeight))
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, LONG(d->fieldHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT ComboProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<ComboData>(h);
  switch (message) {
    case WM_NCCREATE:
      // Scroll bars and a border belong to the drop-down list, never to the
      // combo box itself: Windows drops them from its style.
      {
        const DWORD bars = Style(h) & (WS_HSCROLL | WS_VSCROLL);
        SetWindowLongW(h, GWL_STYLE, GetWindowLongW(h, GWL_STYLE) & ~LONG(WS_BORDER | WS_HSCROLL | WS_VSCROLL));
        const LRESULT made = CreateData<ComboData>(h, message, wParam, lParam);
        if (auto* c = DataOf<ComboData>(h)) c->listBars = bars;
        return made;
      }
    case WM_CREATE: {
      if (d == nullptr) return -1;
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      Metrics(h, d);
      d->listHeight = std::max<int>(cs->cy - int(d->fieldHeight), int(d->itemHeight));
      d->popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", u"", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                                 h, nullptr, nullptr, nullptr);
      if (d->popup == nullptr) return -1;
      SetWindowLongPtrW(d->popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
      if (Window* p = Find(d->popup, false)) p->owner = h;
      FitField(h, d);
      return 0;
    }
    case WM_SETFONT:
      DefWindowProcW(h, message, wParam, lParam);
      if (d && !OwnerDrawn(h)) {
        int total = d->listHeight + int(d->fieldHeight);
        Metrics(h, d);
        d->listHeight = std::max<int>(total - int(d->fieldHeight), int(d->itemHeight));
        FitField(h, d);
      }
      return 0;
    case WM_SIZE: {
      // As on Windows, a drop-down combo box keeps its field's height: a
      // taller size sets the height of its dropped list instead.
      if (!d || Kind(h) == CBS_SIMPLE) break;
      RECT r;
      GetWindowRect(h, &r);
      if (r.bottom - r.top != LONG(d->fieldHeight)) {
        d->listHeight = std::max<int>(int(r.bottom - r.top) - int(d->fieldHeight), int(d->itemHeight));
        FitField(h, d);
      }
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      if (d && d->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_CTLCOLORLISTBOX: return SendMessageW(GetParent(h), message, wParam, lParam);
    default: break;
  }
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  ItemList& list = d->list;
  switch (message) {
    case CB_ADDSTRING: return Add(h, d, -1, lParam, (Style(h) & CBS_SORT) != 0);
    case CB_INSERTSTRING: return Add(h, d, LONG_PTR(int(wParam)), lParam, false);
    case CB_DELETESTRING: {
      InvalidateRect(h, nullptr, TRUE);
      LRESULT left = list.Delete(LONG_PTR(int(wParam)));
      if (d->dropped) ShowPopup(h, d, true);
      return left;
    }
    case CB_RESETCONTENT:
      list.Clear();
      if (Window* w = Find(h, false); w && Kind(h) != CBS_DROPDOWNLIST) w->text.clear();
      InvalidateRect(h, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return list.Count();
    case CB_GETCURSEL: return d->list.cur >= 0 ? d->list.cur : CB_ERR;
    case CB_SETCURSEL: {
      LONG_PTR i = LONG_PTR(int(wParam));
      d->list.cur = list.Valid(i) ? int(i) : -1;
      if (d->list.cur < 0 && Kind(h) != CBS_DROPDOWNLIST) {
        if (Window* w = Find(h, false)) w->text.clear();
      }
      SetText(h, d);
      if (d->popup) InvalidateRect(d->popup, nullptr, TRUE);
      return d->list.cur >= 0 ? d->list.cur : CB_ERR;
    }
    case CB_GETLBTEXT: return list.Valid(LONG_PTR(int(wParam))) ? list.CopyText(LONG_PTR(int(wParam)), reinterpret_cast<LPWSTR>(lParam)) : CB_ERR;
    case CB_GETLBTEXTLEN: return list.Valid(LONG_PTR(int(wParam))) ? LRESULT(list.items[wParam].text.size()) : CB_ERR;
    case CB_GETITEMDATA: return list.Valid(LONG_PTR(int(wParam))) ? LRESULT(list.items[wParam].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!list.Valid(LONG_PTR(int(wParam)))) return CB_ERR;
      list.items[wParam].data = ULONG_PTR(lParam);
      return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
      if (!lParam || !HasStrings(h)) return CB_ERR;
      int i = list.Find(LONG_PTR(int(wParam)), reinterpret_cast<LPCWSTR>(lParam), message == CB_FINDSTRINGEXACT);
      if (i < 0) return CB_ERR;
      if (message == CB_SELECTSTRING) {
        d->list.cur = i;
        SetText(h, d);
      }
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) ComboDropDown(h);
      else ComboCloseUp(h, FALSE);
      return TRUE;
    case CB_GETDROPPEDSTATE: return d->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT r;
      GetWindowRect(h, &r);
      r.bottom = r.top + LONG(d->fieldHeight) + d->listHeight;
      *reinterpret_cast<RECT*>(lParam) = r;
      return TRUE;
    }
    case CB_SETITEMHEIGHT: {
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return CB_ERR;
      if (int(wParam) == -1) {
        d->fieldHeight = LOWORD(lParam) + 6;
        FitField(h, d);
      } else {
        d->itemHeight = LOWORD(lParam);
      }
      return 0;
    }
    case CB_GETITEMHEIGHT: return int(wParam) == -1 ? LRESULT(d->fieldHeight - 6) : LRESULT(d->itemHeight);
    case CB_SETEXTENDEDUI: d->extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return d->extendedUi;
    case CB_GETTOPINDEX: return d->list.top;
    case CB_SETTOPINDEX:
      if (!list.Valid(LONG_PTR(int(wParam)))) return CB_ERR;
      ScrollListTo(h, d, int(wParam));
      return 0;
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(h, &r);
      return std::max<LONG>(r.right - r.left, d->droppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
      d->droppedWidth = int(wParam);
      RECT r;
      GetWindowRect(h, &r);
      return std::max<LONG>(r.right - r.left, d->droppedWidth);
    }
    case CB_LIMITTEXT:
      if (Kind(h) == CBS_DROPDOWNLIST) return CB_ERR;
      d->textLimit = wParam ? DWORD(wParam) : 0x7FFFFFFE;
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (Kind(h) == CBS_DROPDOWNLIST) {
        std::u16string t = list.Valid(d->list.cur) ? list.items[size_t(d->list.cur)].text : std::u16string();
        if (message == WM_GETTEXTLENGTH) return LRESULT(t.size());
        LPWSTR out = reinterpret_cast<LPWSTR>(lParam);
        if (out == nullptr || wParam == 0) return 0;
        size_t n = std::min<size_t>(t.size(), wParam - 1);
        std::copy(t.begin(), t.begin() + n, out);
        out[n] = 0;
        return LRESULT(n);
      }
      return DefWindowProcW(h, message, wParam, lParam);
    case WM_SETTEXT:
      if (Kind(h) == CBS_DROPDOWNLIST) {
        // A drop-down list shows only its items: the text chooses one.
        int i = lParam ? list.Find(-1, reinterpret_cast<LPCWSTR>(lParam), true) : -1;
        if (i < 0) return CB_ERR;
        d->list.cur = i;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      return DefWindowProcW(h, message, wParam, lParam);
    case WM_CHAR: {
      if (Kind(h) == CBS_DROPDOWNLIST) {
        // Typing a letter chooses the next item starting with it.
        if (wParam < 0x20) return 0;
        KeyChoose(h, d, list.Find(d->list.cur, std::u16string(1, char16_t(wParam)), false));
        return 0;
      }
      Window* w = Find(h, false);
      if (wParam == VK_BACK) {
        if (!w->text.empty()) w->text.pop_back();
      } else if (wParam >= 0x20) {
        if (w->text.size() >= d->textLimit) return 0;
        w->text.push_back(char16_t(wParam));
      } else {
        return 0;
      }
      Notify(h, CBN_EDITUPDATE);
      if (IsWindow(h)) Notify(h, CBN_EDITCHANGE);
      return 0;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN: {
      const bool alt = message == WM_SYSKEYDOWN || (GetKeyState(VK_MENU) & 0x8000) != 0;
      const bool simple = Kind(h) == CBS_SIMPLE;
      if (!simple && ((wParam == VK_F4 && !alt && !d->extendedUi) || ((wParam == VK_DOWN || wParam == VK_UP) && alt))) {
        d->dropped ? ComboCloseUp(h, TRUE) : ComboDropDown(h);
      } else if (alt) {
        return message == WM_SYSKEYDOWN ? DefWindowProcW(h, message, wParam, lParam) : 0;
      } else if (!simple && wParam == VK_DOWN && d->extendedUi && !d->dropped) {
        ComboDropDown(h);
      } else if (wParam == VK_RETURN && d->dropped) {
        ComboCloseUp(h, TRUE);
      } else if (wParam == VK_ESCAPE && d->dropped) {
        ComboCloseUp(h, FALSE);
      } else if (list.Count() > 0) {
        KeyChoose(h, d, KeyTarget(*d, wParam));
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      if (d->dropped && d->popup) return SendMessageW(d->popup, message, wParam, lParam);
      // On the closed control each notch is an arrow key.
      const int lines = WheelLines(wParam);
      for (int k = 0; k < std::abs(lines) / 3 && IsWindow(h); ++k) SendMessageW(h, WM_KEYDOWN, lines < 0 ? VK_UP : VK_DOWN, 0);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(h);
      if (!IsWindow(h) || (d = DataOf<ComboData>(h)) == nullptr) return 0;
      if (d->dropped) ComboCloseUp(h, TRUE);
      else ComboDropDown(h);
      return 0;
    case WM_SETFOCUS:
      d->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (d->dropped) ComboCloseUp(h, FALSE);
      if ((d = DataOf<ComboData>(h)) == nullptr) return 0;
      d->focused = false;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_PAINT: return PaintWith(h, PaintField);
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
      if (d->popup) {
        HWND p = d->popup;
        d->popup = nullptr;
        DestroyWindow(p);
      }
      return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBoxClass() {
  RegisterSystemClass(u"ComboBox", ComboProc, 0, CS_GLOBALCLASS | CS_DBLCLKS, 0x0085);
  RegisterSystemClass(u"ComboLBox", ComboLBoxProc, 0, CS_GLOBALCLASS, 0);
}

}  // namespace vlmplat::user

void VlmSetComboCloseUpFirst(BOOL closeUpFirst) { vlmplat::user::g_closeUpFirst = closeUpFirst != FALSE; }
