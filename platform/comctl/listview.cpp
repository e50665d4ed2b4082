// The list view in report mode: columns, items with sub-item texts, images
// from an image list, selection and focus states. Each state change, from
// the program or the user, is asked for with LVN_ITEMCHANGING (non-zero
// refuses it) and reported with LVN_ITEMCHANGED. The column titles are a
// header control, the view's child (LVM_GETHEADER); with LVS_OWNERDRAWFIXED
// the parent measures the rows once (WM_MEASUREITEM) and paints each row
// (WM_DRAWITEM of type ODT_LISTVIEW).
#include <vlmplat/useract.h>

#include <algorithm>
#include <string_view>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::u16string text;
};

struct Item {
  std::vector<std::u16string> texts;  // by sub-item
  int image = -1;
  int indent = 0;  // in image widths
  LPARAM param = 0;
  UINT state = 0;
};

struct ListViewData : ControlData {
  std::vector<Column> columns;
  std::vector<Item> items;
  HIMAGELIST images[3] = {};
  DWORD exStyle = 0;
  LONG rowHeight = 17;
  LONG ownerHeight = 0;  // the row height the parent gave an owner-drawn view
  HWND header = nullptr;
};

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }
bool OwnerDrawn(HWND h) { return (Style(h) & (LVS_TYPEMASK | LVS_OWNERDRAWFIXED)) == (LVS_REPORT | LVS_OWNERDRAWFIXED); }

// Where the rows start: below the header while it shows.
LONG RowsTop(const ListViewData& d) {
  if (d.header == nullptr || !IsWindowVisible(d.header)) return 0;
  RECT r{};
  GetWindowRect(d.header, &r);
  return r.bottom - r.top;
}

LONG RowsWidth(const ListViewData& d) {
  LONG width = 0;
  for (const auto& c : d.columns) width += c.cx;
  return width;
}

// The header mirrors the view's columns; it is rebuilt after each change of
// them (a few columns at most).
void MirrorColumns(const ListViewData& d) {
  if (d.header == nullptr) return;
  while (SendMessageW(d.header, HDM_DELETEITEM, 0, 0)) {
  }
  int at = 0;
  for (const auto& c : d.columns) {
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = c.cx;
    item.pszText = const_cast<LPWSTR>(c.text.c_str());
    item.fmt = HDF_STRING | ((c.fmt & 3) == LVCFMT_RIGHT ? HDF_RIGHT : (c.fmt & 3) == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
    SendMessageW(d.header, HDM_INSERTITEMW, WPARAM(at++), reinterpret_cast<LPARAM>(&item));
  }
}

// The header takes the top band the layout gives it.
void LayOut(HWND h, const ListViewData& d) {
  if (d.header == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  WINDOWPOS pos{};
  HDLAYOUT layout{&c, &pos};
  if (!SendMessageW(d.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout))) return;
  SetWindowPos(d.header, nullptr, pos.x, pos.y, pos.cx, pos.cy, pos.flags | SWP_NOACTIVATE);
}

// An owner-drawn view asks its parent for the row height (the parent may
// leave it as it is).
void MeasureRows(HWND h) {
  if (!OwnerDrawn(h)) return;
  auto* d = DataOf<ListViewData>(h);
  if (d == nullptr) return;
  MEASUREITEMSTRUCT mi{ODT_LISTVIEW, UINT(GetDlgCtrlID(h)), 0, 0, UINT(d->rowHeight), 0};
  SendMessageW(GetParent(h), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  if ((d = DataOf<ListViewData>(h)) == nullptr) return;
  if (mi.itemHeight > 0 && mi.itemHeight < 0x8000) d->ownerHeight = d->rowHeight = LONG(mi.itemHeight);
}

bool Valid(const ListViewData& d, int i) { return i >= 0 && i < int(d.items.size()); }

NMLISTVIEW Info(int item, UINT oldState, UINT newState, UINT changed, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  nm.lParam = param;
  return nm;
}

// Sets the bits of `mask` of one item's state, asking and telling the parent.
bool ChangeState(HWND h, int i, UINT state, UINT mask) {
  auto* d = DataOf<ListViewData>(h);
  if (d == nullptr || !Valid(*d, i)) return false;
  UINT old = d->items[size_t(i)].state;
  UINT next = (old & ~mask) | (state & mask);
  if (next == old) return true;
  NMLISTVIEW nm = Info(i, old, next, LVIF_STATE, d->items[size_t(i)].param);
  if (NotifyParentHdr(h, LVN_ITEMCHANGING, &nm.hdr)) return false;
  if ((d = DataOf<ListViewData>(h)) == nullptr || !Valid(*d, i)) return false;
  d->items[size_t(i)].state = next;
  InvalidateRect(h, nullptr, TRUE);
  nm = Info(i, old, next, LVIF_STATE, d->items[size_t(i)].param);
  NotifyParentHdr(h, LVN_ITEMCHANGED, &nm.hdr);
  return true;
}

void SetState(HWND h, int i, UINT state, UINT mask) {
  auto* d = DataOf<ListViewData>(h);
  if (d == nullptr) return;
  if (i == -1) {
    for (int k = 0; k < int(d->items.size()); ++k) {
      ChangeState(h, k, state, mask);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return;
    }
    return;
  }
  // A single-selection list drops the other selection first; one item has the focus.
  if ((mask & state & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL)) {
    for (int k = 0; k < int(d->items.size()); ++k) {
      if (k != i && (d->items[size_t(k)].state & LVIS_SELECTED)) ChangeState(h, k, 0, LVIS_SELECTED);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return;
    }
  }
  if (mask & state & LVIS_FOCUSED) {
    for (int k = 0; k < int(d->items.size()); ++k) {
      if (k != i && (d->items[size_t(k)].state & LVIS_FOCUSED)) ChangeState(h, k, 0, LVIS_FOCUSED);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return;
    }
  }
  ChangeState(h, i, state, mask);
}

bool GetItem(const ListViewData& d, LVITEMW* item) {
  if (item == nullptr || !Valid(d, item->iItem)) return false;
  const Item& it = d.items[size_t(item->iItem)];
  if (item->mask & LVIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) {
      std::u16string t = size_t(item->iSubItem) < it.texts.size() ? it.texts[size_t(item->iSubItem)] : std::u16string();
      size_t n = std::min<size_t>(t.size(), size_t(item->cchTextMax) - 1);
      std::copy(t.begin(), t.begin() + n, item->pszText);
      item->pszText[n] = 0;
    }
  }
  if (item->mask & LVIF_IMAGE) item->iImage = it.image;
  if (item->mask & LVIF_INDENT) item->iIndent = it.indent;
  if (item->mask & LVIF_PARAM) item->lParam = it.param;
  if (item->mask & LVIF_STATE) item->state = it.state & item->stateMask;
  return true;
}

void SetText(Item& it, int sub, LPCWSTR text) {
  if (sub < 0 || sub > 255) return;
  if (it.texts.size() <= size_t(sub)) it.texts.resize(size_t(sub) + 1);
  it.texts[size_t(sub)] = (text && text != LPSTR_TEXTCALLBACKW) ? text : u"";
}

// The view's own drawing of one row, its top at `y`.
void DrawRow(HWND h, HDC dc, const ListViewData* d, const Item& it, LONG y) {
  RECT c;
  GetClientRect(h, &c);
  SelectObject(dc, WindowFont(h));
  SetBkMode(dc, TRANSPARENT);
  {
    bool sel = it.state & LVIS_SELECTED;
    LONG x = 0;
    for (size_t k = 0; k < std::max<size_t>(d->columns.size(), 1); ++k) {
      LONG cx = d->columns.empty() ? c.right : d->columns[k].cx;
      RECT cell{x, y, x + cx, y + d->rowHeight};
      LONG textLeft = cell.left + 4 + (k == 0 ? it.indent * 16 : 0);
      if (k == 0 && d->images[LVSIL_SMALL] && it.image >= 0) {
        ImageList_Draw(d->images[LVSIL_SMALL], it.image, dc, textLeft - 2, cell.top, ILD_TRANSPARENT);
        int iw = 0, ih = 0;
        ImageList_GetIconSize(d->images[LVSIL_SMALL], &iw, &ih);
        textLeft += iw + 2;
      }
      const std::u16string& t = k < it.texts.size() ? it.texts[k] : std::u16string();
      RECT tr{textLeft, cell.top, cell.right - 2, cell.bottom};
      if (sel && (k == 0 || (d->exStyle & LVS_EX_FULLROWSELECT))) {
        SIZE ext{};
        GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &ext);
        RECT hl = (d->exStyle & LVS_EX_FULLROWSELECT) ? cell : RECT{tr.left - 2, tr.top, std::min(tr.left + ext.cx + 2, cell.right), tr.bottom};
        FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      SetTextColor(dc, GetSysColor(sel && (k == 0 || (d->exStyle & LVS_EX_FULLROWSELECT)) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
      if (k < d->columns.size() && (d->columns[k].fmt & 3) == LVCFMT_RIGHT) fmt |= DT_RIGHT;
      if (k < d->columns.size() && (d->columns[k].fmt & 3) == LVCFMT_CENTER) fmt |= DT_CENTER;
      DrawTextW(dc, t.c_str(), int(t.size()), &tr, fmt);
      x += cx;
    }
  }
}

void Paint(HWND h, HDC dc) {
  auto* d = DataOf<ListViewData>(h);
  RECT c;
  GetClientRect(h, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
  const bool owner = OwnerDrawn(h);
  const bool focused = GetFocus() == h;
  const bool enabled = IsWindowEnabled(h) != FALSE;
  LONG y = RowsTop(*d);
  for (size_t i = 0; i < d->items.size() && y < c.bottom; ++i, y += d->rowHeight) {
    const Item& it = d->items[i];
    if (!owner) {
      DrawRow(h, dc, d, it, y);
      continue;
    }
    SelectObject(dc, WindowFont(h));
    DRAWITEMSTRUCT di{ODT_LISTVIEW, UINT(GetDlgCtrlID(h)), UINT(i), ODA_DRAWENTIRE,
                      UINT(((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                           ((it.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)),
                      h, dc, RECT{0, y, std::max(RowsWidth(*d), c.right), y + d->rowHeight}, ULONG_PTR(it.param)};
    SendMessageW(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    if ((d = DataOf<ListViewData>(h)) == nullptr) return;
  }
}

// A cell's rectangle: column `sub` of row `i` (the whole row for LVIR_BOUNDS
// of column 0, as Windows answers), its icon or its label part.
bool CellRect(const ListViewData& d, int i, int sub, int code, RECT* r) {
  if (!Valid(d, i) || sub < 0 || (sub >= int(d.columns.size()) && sub != 0)) return false;
  const LONG top = RowsTop(d) + LONG(i) * d.rowHeight;
  LONG left = 0;
  for (int k = 0; k < sub; ++k) left += d.columns[size_t(k)].cx;
  const LONG right = d.columns.empty() ? RowsWidth(d) : left + d.columns[size_t(sub)].cx;
  *r = RECT{left, top, sub == 0 && code == LVIR_BOUNDS ? RowsWidth(d) : right, top + d.rowHeight};
  int iw = 0, ih = 0;
  if (sub == 0 && d.images[LVSIL_SMALL]) ImageList_GetIconSize(d.images[LVSIL_SMALL], &iw, &ih);
  if (code == LVIR_ICON) r->right = std::min(right, left + iw);
  if (code == LVIR_LABEL) r->left = std::min(right, left + iw), r->right = right;
  return true;
}

LRESULT ListViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<ListViewData>(h);
  if (message == WM_NCCREATE) return CreateData<ListViewData>(h, message, wParam, lParam);
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case LVM_INSERTCOLUMNW: {
      auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (col == nullptr || int(wParam) < 0) return -1;
      Column c;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      if (col->mask & LVCF_WIDTH) c.cx = col->cx;
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      int at = std::min<int>(int(wParam), int(d->columns.size()));
      d->columns.insert(d->columns.begin() + at, c);
      MirrorColumns(*d);
      return at;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
      int i = int(wParam);
      if (col == nullptr || i < 0 || i >= int(d->columns.size())) return FALSE;
      Column& c = d->columns[size_t(i)];
      if (message == LVM_SETCOLUMNW) {
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        if (col->mask & LVCF_WIDTH) c.cx = col->cx;
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      } else {
        if (col->mask & LVCF_FMT) col->fmt = c.fmt;
        if (col->mask & LVCF_WIDTH) col->cx = c.cx;
        if ((col->mask & LVCF_SUBITEM)) col->iSubItem = i;
        if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
          size_t n = std::min<size_t>(c.text.size(), size_t(col->cchTextMax) - 1);
          std::copy(c.text.begin(), c.text.begin() + n, col->pszText);
          col->pszText[n] = 0;
        }
      }
      if (message == LVM_SETCOLUMNW) MirrorColumns(*d);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (int(wParam) < 0 || int(wParam) >= int(d->columns.size())) return FALSE;
      d->columns.erase(d->columns.begin() + int(wParam));
      MirrorColumns(*d);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETSTRINGWIDTHW: {
      // The text's width in the view's font, without the cell's padding.
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      if (text == nullptr) return 0;
      HDC dc = GetDC(h);
      HGDIOBJ old = SelectObject(dc, WindowFont(h));
      SIZE ext{};
      GetTextExtentPoint32W(dc, text, int(std::u16string_view(text).size()), &ext);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      return ext.cx;
    }
    case LVM_GETCOLUMNWIDTH: return int(wParam) >= 0 && int(wParam) < int(d->columns.size()) ? d->columns[wParam].cx : 0;
    case LVM_SETCOLUMNWIDTH:
      if (int(wParam) < 0 || int(wParam) >= int(d->columns.size())) return FALSE;
      if (SHORT(LOWORD(lParam)) == LVSCW_AUTOSIZE || SHORT(LOWORD(lParam)) == LVSCW_AUTOSIZE_USEHEADER) {
        // The widest text of the column (and its header), with the first
        // column's indent and image.
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0)));
        auto width = [&](const std::u16string& t) {
          SIZE ext{};
          GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &ext);
          return int(ext.cx) + 12;
        };
        int cx = SHORT(LOWORD(lParam)) == LVSCW_AUTOSIZE_USEHEADER ? width(d->columns[wParam].text) : 0;
        for (const Item& it : d->items)
          cx = std::max(cx, width(wParam < it.texts.size() ? it.texts[wParam] : std::u16string()) +
                                (wParam == 0 ? it.indent * 16 + (it.image >= 0 ? 18 : 0) : 0));
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        d->columns[wParam].cx = cx;
        MirrorColumns(*d);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      d->columns[wParam].cx = std::max<int>(0, SHORT(LOWORD(lParam)));
      MirrorColumns(*d);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_INSERTITEMW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (item == nullptr || item->iItem < 0 || item->iSubItem != 0) return -1;
      Item it;
      if (item->mask & LVIF_TEXT) SetText(it, 0, item->pszText);
      if (item->mask & LVIF_IMAGE) it.image = item->iImage;
      if (item->mask & LVIF_INDENT) it.indent = std::max(0, item->iIndent);
      if (item->mask & LVIF_PARAM) it.param = item->lParam;
      if (item->mask & LVIF_STATE) it.state = item->state & item->stateMask;
      int at = std::min<int>(item->iItem, int(d->items.size()));
      d->items.insert(d->items.begin() + at, it);
      InvalidateRect(h, nullptr, TRUE);
      NMLISTVIEW nm = Info(at, 0, 0, 0, it.param);
      NotifyParentHdr(h, LVN_INSERTITEM, &nm.hdr);
      return at;
    }
    case LVM_SETITEMW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (item == nullptr || !Valid(*d, item->iItem)) return FALSE;
      Item& it = d->items[size_t(item->iItem)];
      if (item->mask & LVIF_TEXT) SetText(it, item->iSubItem, item->pszText);
      if (item->iSubItem == 0) {
        if (item->mask & LVIF_IMAGE) it.image = item->iImage;
        if (item->mask & LVIF_PARAM) it.param = item->lParam;
        if (item->mask & LVIF_STATE) SetState(h, item->iItem, item->state, item->stateMask);
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (item == nullptr || !Valid(*d, int(wParam))) return FALSE;
      SetText(d->items[wParam], item->iSubItem, item->pszText);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: return GetItem(*d, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (item == nullptr) return 0;
      item->iItem = int(wParam);
      item->mask = LVIF_TEXT;
      if (!GetItem(*d, item) || item->pszText == nullptr) return 0;
      return LRESULT(WLen(item->pszText));
    }
    case LVM_GETITEMCOUNT: return LRESULT(d->items.size());
    case LVM_DELETEITEM: {
      int i = int(wParam);
      if (!Valid(*d, i)) return FALSE;
      NMLISTVIEW nm = Info(i, 0, 0, 0, d->items[size_t(i)].param);
      NotifyParentHdr(h, LVN_DELETEITEM, &nm.hdr);
      if ((d = DataOf<ListViewData>(h)) == nullptr || !Valid(*d, i)) return FALSE;
      d->items.erase(d->items.begin() + i);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm = Info(-1, 0, 0, 0, 0);
      bool quiet = NotifyParentHdr(h, LVN_DELETEALLITEMS, &nm.hdr) != 0;
      if ((d = DataOf<ListViewData>(h)) == nullptr) return FALSE;
      if (!quiet) {
        for (int i = 0; i < int(d->items.size()); ++i) {
          NMLISTVIEW one = Info(i, 0, 0, 0, d->items[size_t(i)].param);
          NotifyParentHdr(h, LVN_DELETEITEM, &one.hdr);
          if ((d = DataOf<ListViewData>(h)) == nullptr) return FALSE;
        }
      }
      d->items.clear();
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (item == nullptr || (int(wParam) != -1 && !Valid(*d, int(wParam)))) return FALSE;
      SetState(h, int(wParam), item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: return Valid(*d, int(wParam)) ? LRESULT(d->items[wParam].state & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: {
      int start = int(wParam);
      UINT flags = LOWORD(lParam);
      for (int i = start + 1; i < int(d->items.size()); ++i) {
        UINT s = d->items[size_t(i)].state;
        if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
        return i;
      }
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(d->items.begin(), d->items.end(), [](const Item& i) { return i.state & LVIS_SELECTED; });
    case LVM_SETIMAGELIST: {
      if (wParam > 2) return 0;
      HIMAGELIST old = d->images[wParam];
      d->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      int iw = 0, ih = 0;
      if (wParam == LVSIL_SMALL && !d->ownerHeight && ImageList_GetIconSize(d->images[wParam], &iw, &ih))
        d->rowHeight = std::max<LONG>(d->rowHeight, ih + 1);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return wParam <= 2 ? reinterpret_cast<LRESULT>(d->images[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = d->exStyle;
      DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
      d->exStyle = (d->exStyle & ~mask) | (DWORD(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return d->exStyle;
    case LVM_ENSUREVISIBLE: return Valid(*d, int(wParam));
    // The view never scrolls: its first row is always the top one.
    case LVM_GETTOPINDEX: return 0;
    case LVM_FINDITEMW: {
      auto* f = reinterpret_cast<const LVFINDINFOW*>(lParam);
      if (f == nullptr) return -1;
      for (int i = int(wParam) + 1; i < int(d->items.size()); ++i) {
        const Item& it = d->items[size_t(i)];
        if ((f->flags & LVFI_PARAM) && it.param == f->lParam) return i;
        if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz && !it.texts.empty()) {
          std::u16string a = Fold(it.texts[0]), b = Fold(f->psz);
          if ((f->flags & LVFI_PARTIAL) ? a.compare(0, b.size(), b) == 0 : a == b) return i;
        }
      }
      return -1;
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      return r != nullptr && CellRect(*d, int(wParam), 0, r->left, r);
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      return r != nullptr && CellRect(*d, int(wParam), r->top, r->left, r);
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(d->header);
    case kListViewDrawDefault: {
      // The parent left an owner-drawn row to the view.
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (di != nullptr && Valid(*d, int(di->itemID))) DrawRow(h, di->hDC, d, d->items[di->itemID], di->rcItem.top);
      return 0;
    }
    case WM_CREATE: {
      if ((Style(h) & LVS_TYPEMASK) != LVS_REPORT) return 0;
      // Windows' header of a report view: hidden with LVS_NOCOLUMNHEADER,
      // flat titles with LVS_NOSORTHEADER.
      const DWORD style = Style(h);
      d->header = CreateWindowExW(0, WC_HEADERW, u"",
                                  WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) |
                                      ((style & LVS_NOCOLUMNHEADER) ? HDS_HIDDEN : WS_VISIBLE),
                                  0, 0, 0, 0, h, nullptr, nullptr, nullptr);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return -1;
      if (d->header) SendMessageW(d->header, WM_SETFONT, SendMessageW(h, WM_GETFONT, 0, 0), FALSE);
      LayOut(h, *d);
      MeasureRows(h);
      return 0;
    }
    case WM_SIZE:
      LayOut(h, *d);
      return DefWindowProcW(h, message, wParam, lParam);
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr == nullptr || d->header == nullptr || hdr->hwndFrom != d->header) return 0;
      const auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
      if (hdr->code == HDN_ITEMCLICKW) {
        NMLISTVIEW click{};
        click.iItem = -1;
        click.iSubItem = nm->iItem;
        NotifyParentHdr(h, LVN_COLUMNCLICK, &click.hdr);
      } else if (hdr->code == HDN_ITEMCHANGEDW && nm->pitem && nm->iItem >= 0 && nm->iItem < int(d->columns.size())) {
        // A title changed at the header itself: the column follows it.
        Column& c = d->columns[size_t(nm->iItem)];
        if (nm->pitem->mask & HDI_WIDTH) c.cx = std::max(0, nm->pitem->cxy);
        if ((nm->pitem->mask & HDI_TEXT) && nm->pitem->pszText && nm->pitem->pszText != LPSTR_TEXTCALLBACKW)
          c.text = nm->pitem->pszText;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case LVM_SETBKCOLOR: return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return 0;
      const LONG top = RowsTop(*d);
      if (SHORT(HIWORD(lParam)) < top) return 0;
      int i = (SHORT(HIWORD(lParam)) - top) / int(d->rowHeight);
      if (!Valid(*d, i)) return 0;
      // A plain click selects only the item clicked.
      for (int k = 0; k < int(d->items.size()); ++k) {
        if (k != i && (d->items[size_t(k)].state & (LVIS_SELECTED | LVIS_FOCUSED))) ChangeState(h, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if ((d = DataOf<ListViewData>(h)) == nullptr) return 0;
      }
      ChangeState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      NMHDR hdr{};
      NotifyParentHdr(h, NM_CLICK, &hdr);
      return 0;
    }
    case WM_PAINT: return PaintWith(h, Paint);
    case WM_SETFONT: {
      DefWindowProcW(h, message, wParam, lParam);
      if (!d->ownerHeight) d->rowHeight = std::max<LONG>(d->rowHeight, FontMetricsOf(h).tmHeight + 4);
      if (d->header) SendMessageW(d->header, WM_SETFONT, wParam, lParam);
      LayOut(h, *d);
      // Windows measures an owner-drawn view again for its new font.
      d->ownerHeight = 0;
      MeasureRows(h);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterListViewClass() { RegisterSystemClass(WC_LISTVIEWW, ListViewProc, 0, CS_GLOBALCLASS | CS_DBLCLKS); }

}  // namespace vlmplat::comctl

BOOL VlmClickListViewItem(HWND listView, int index) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<ListViewData>(listView);
  if (d == nullptr || !IsWindowVisible(listView) || !IsWindowEnabled(listView) || !Valid(*d, index)) return FALSE;
  RECT r{};
  SendMessageW(listView, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
  LPARAM at = MAKELONG(WORD(SHORT(r.left + 4)), WORD(SHORT((r.top + r.bottom) / 2)));
  SendMessageW(listView, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(listView)) SendMessageW(listView, WM_LBUTTONUP, 0, at);
  VlmDrainMessages(0);
  return TRUE;
}

BOOL VlmClickListViewColumn(HWND listView, int column) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<ListViewData>(listView);
  if (d == nullptr || !IsWindowVisible(listView) || !IsWindowEnabled(listView) || column < 0 ||
      size_t(column) >= d->columns.size() || d->header == nullptr || !IsWindowVisible(d->header))
    return FALSE;
  HWND header = d->header;
  RECT r{};
  if (!SendMessageW(header, HDM_GETITEMRECT, WPARAM(column), reinterpret_cast<LPARAM>(&r))) return FALSE;
  const LPARAM at = MAKELONG(WORD(SHORT((r.left + r.right) / 2)), WORD(SHORT((r.top + r.bottom) / 2)));
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(header)) SendMessageW(header, WM_LBUTTONUP, 0, at);
  VlmDrainMessages(0);
  return TRUE;
}
