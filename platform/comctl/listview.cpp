// The list view in report mode: columns, items with sub-item texts, images
// from an image list, selection and focus states. Each state change, from
// the program or the user, is asked for with LVN_ITEMCHANGING (non-zero
// refuses it) and reported with LVN_ITEMCHANGED. The column titles are a
// header control, the view's child (LVM_GETHEADER); with LVS_OWNERDRAWFIXED
// the parent measures the rows once (WM_MEASUREITEM) and paints each row
// (WM_DRAWITEM of type ODT_LISTVIEW). A key pressed in the view is told to
// the parent (LVN_KEYDOWN) before the view acts on it.
#include <vlmplat/customdraw.h>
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
  int top = 0;                            // the first row shown
  int left = 0;                           // pixels scrolled to the left
  bool fitting = false;                   // Fit is laying the view out
  COLORREF background = CLR_DEFAULT;      // the window colour until set
  COLORREF textBackground = CLR_DEFAULT;  // the background's until set
};

COLORREF Background(const ListViewData& d) { return d.background == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : d.background; }

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }
bool OwnerDrawn(HWND h) { return (Style(h) & (LVS_TYPEMASK | LVS_OWNERDRAWFIXED)) == (LVS_REPORT | LVS_OWNERDRAWFIXED); }

// Where the rows start: below the header while it shows (its own style: a
// view in a dialog not shown yet already keeps its rows below it).
LONG RowsTop(const ListViewData& d) {
  if (d.header == nullptr || !(GetWindowLongW(d.header, GWL_STYLE) & WS_VISIBLE)) return 0;
  RECT r{};
  GetWindowRect(d.header, &r);
  return r.bottom - r.top;
}

// How many whole rows the client area below the header shows (at least one).
int PerPage(HWND h, const ListViewData& d) {
  RECT c;
  GetClientRect(h, &c);
  return std::max<int>(1, int((c.bottom - RowsTop(d)) / std::max<LONG>(1, d.rowHeight)));
}

// The first row shown stays where rows are: the last page ends with the last row.
void ClampTop(HWND h, ListViewData& d) {
  d.top = std::clamp(d.top, 0, std::max(0, int(d.items.size()) - PerPage(h, d)));
}

LONG RowsWidth(const ListViewData& d);
LONG RowsWidth(const ListViewData& d) {
  LONG width = 0;
  for (const auto& c : d.columns) width += c.cx;
  return width;
}

// The header mirrors the view's columns: titles, widths and alignment. What
// a program set at the header itself (an image beside a title) stays.
void MirrorColumns(const ListViewData& d) {
  if (d.header == nullptr) return;
  int count = int(SendMessageW(d.header, HDM_GETITEMCOUNT, 0, 0));
  for (; count > int(d.columns.size()); --count) SendMessageW(d.header, HDM_DELETEITEM, WPARAM(count - 1), 0);
  for (int at = 0; at < int(d.columns.size()); ++at) {
    const Column& c = d.columns[size_t(at)];
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (at < count) SendMessageW(d.header, HDM_GETITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item));
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = c.cx;
    item.pszText = const_cast<LPWSTR>(c.text.c_str());
    item.fmt = (at < count ? item.fmt & ~HDF_JUSTIFYMASK : 0) | HDF_STRING |
               ((c.fmt & 3) == LVCFMT_RIGHT ? HDF_RIGHT : (c.fmt & 3) == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
    SendMessageW(d.header, at < count ? HDM_SETITEMW : HDM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item));
  }
}

// A column inserted or deleted in the middle takes or drops its header item
// there, so the others keep what was set on theirs.
void InsertHeaderItem(const ListViewData& d, int at) {
  if (d.header == nullptr) return;
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  item.fmt = HDF_STRING;
  SendMessageW(d.header, HDM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item));
}

// LVM_SORTITEMS: a stable merge of the items' data by the caller's
// comparison. The items stay where they are until the order is known, so the
// comparison may read the view by the positions it holds; a comparison that
// changes the view's items leaves them as it made them.
bool SortItems(HWND h, PFNLVCOMPARE compare, LPARAM extra) {
  auto* d = DataOf<ListViewData>(h);
  if (d == nullptr || compare == nullptr) return false;
  const size_t n = d->items.size();
  std::vector<LPARAM> params(n);
  for (size_t i = 0; i < n; ++i) params[i] = d->items[i].param;
  std::vector<size_t> order(n), merged(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) merged[out++] = compare(params[order[a]], params[order[b]], extra) > 0 ? order[b++] : order[a++];
      while (a < mid) merged[out++] = order[a++];
      while (b < hi) merged[out++] = order[b++];
    }
    order.swap(merged);
  }
  if ((d = DataOf<ListViewData>(h)) == nullptr || d->items.size() != n) return false;
  std::vector<Item> sorted;
  sorted.reserve(n);
  for (size_t i : order) sorted.push_back(std::move(d->items[i]));
  d->items.swap(sorted);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

// The header takes the top band the layout gives it, moved with the
// columns when the view is scrolled sideways.
void LayOut(HWND h, const ListViewData& d) {
  if (d.header == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  c.left -= d.left;
  c.right = std::max(c.right, c.left + RowsWidth(d));
  WINDOWPOS pos{};
  HDLAYOUT layout{&c, &pos};
  if (!SendMessageW(d.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout))) return;
  SetWindowPos(d.header, nullptr, pos.x, pos.y, pos.cx, pos.cy, pos.flags | SWP_NOACTIVATE);
}

// A report view's bars, as Windows shows them: vertical while the rows
// overflow the room below the header, horizontal while the columns are
// wider than the view; the rows and columns shown stay within them.
void Fit(HWND h) {
  auto* d = DataOf<ListViewData>(h);
  if (d == nullptr || d->fitting || (Style(h) & LVS_TYPEMASK) != LVS_REPORT) return;
  d->fitting = true;
  const bool scrolls = !(Style(h) & LVS_NOSCROLL);
  for (int pass = 0; pass < 2; ++pass) {  // each bar takes room from the other's direction
    ClampTop(h, *d);
    RECT c;
    GetClientRect(h, &c);
    d->left = std::clamp(d->left, 0, std::max(0, int(RowsWidth(*d) - c.right)));
    if (!scrolls) continue;
    FitScrollBar(h, SB_VERT, int(d->items.size()), PerPage(h, *d), d->top, false);
    GetClientRect(h, &c);
    FitScrollBar(h, SB_HORZ, int(RowsWidth(*d)), int(c.right), d->left, false);
  }
  if (!scrolls) d->left = 0;
  LayOut(h, *d);
  InvalidateRect(h, nullptr, TRUE);
  if ((d = DataOf<ListViewData>(h)) != nullptr) d->fitting = false;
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

// Selects and focuses item i alone: the others let go first. False when the
// view went away on the way.
bool SelectOnly(HWND h, int i) {
  auto* d = DataOf<ListViewData>(h);
  for (int k = 0; d != nullptr && k < int(d->items.size()); ++k) {
    if (k != i && (d->items[size_t(k)].state & (LVIS_SELECTED | LVIS_FOCUSED))) ChangeState(h, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
    d = DataOf<ListViewData>(h);
  }
  if (d == nullptr) return false;
  ChangeState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  return DataOf<ListViewData>(h) != nullptr;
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

// What a row is filled with: the text background set for the view, else
// the view's own background (CLR_NONE: nothing).
// A disabled view with the default colours is painted in the face colour,
// its text greyed and its selection no longer highlighted.
COLORREF ShownBackground(HWND h, const ListViewData& d) {
  return d.background == CLR_DEFAULT && !IsWindowEnabled(h) ? GetSysColor(COLOR_BTNFACE) : Background(d);
}

COLORREF RowBackground(HWND h, const ListViewData& d) {
  return d.textBackground != CLR_DEFAULT ? d.textBackground : d.background == CLR_NONE ? CLR_NONE : ShownBackground(h, d);
}

// The colours a cell is drawn in; the parent may change them at a custom-draw stage.
struct CellColours {
  COLORREF text = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;  // CLR_NONE: the cell is not filled
};

// The view's own drawing of cell `k` of a row, its top at `y`: selected
// cells in the highlight colours, the others in `colours`.
void DrawCell(HWND h, HDC dc, const ListViewData* d, const Item& it, size_t k, LONG y, const CellColours& colours) {
  RECT c;
  GetClientRect(h, &c);
  SelectObject(dc, WindowFont(h));
  SetBkMode(dc, TRANSPARENT);
  LONG x = 0;
  for (size_t j = 0; j < k && j < d->columns.size(); ++j) x += d->columns[j].cx;
  const bool enabled = IsWindowEnabled(h) != FALSE;
  const bool sel = enabled && (it.state & LVIS_SELECTED) && (k == 0 || (d->exStyle & LVS_EX_FULLROWSELECT));
  LONG cx = d->columns.empty() ? c.right : d->columns[k].cx;
  RECT cell{x, y, x + cx, y + d->rowHeight};
  LONG textLeft = cell.left + 4 + (k == 0 ? it.indent * 16 : 0);
  const LONG imageLeft = textLeft - 2;
  const bool image = k == 0 && d->images[LVSIL_SMALL] && it.image >= 0;
  if (image) {
    int iw = 0, ih = 0;
    ImageList_GetIconSize(d->images[LVSIL_SMALL], &iw, &ih);
    textLeft += iw + 2;
  }
  const std::u16string& t = k < it.texts.size() ? it.texts[k] : std::u16string();
  RECT tr{textLeft, cell.top, cell.right - 2, cell.bottom};
  if (sel) {
    SIZE ext{};
    GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &ext);
    RECT hl = (d->exStyle & LVS_EX_FULLROWSELECT) ? cell : RECT{tr.left - 2, tr.top, std::min(tr.left + ext.cx + 2, cell.right), tr.bottom};
    FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
  } else if (colours.back != CLR_NONE) {
    // The label part of the cell, right of the item's picture.
    RECT label{std::min(tr.left - 2, cell.right), cell.top, cell.right, cell.bottom};
    const COLORREF back = colours.back == CLR_DEFAULT ? RowBackground(h, *d) : colours.back;
    if (back != CLR_NONE) {
      HBRUSH brush = CreateSolidBrush(back);
      FillRect(dc, &label, brush);
      DeleteObject(brush);
    }
  }
  // The picture over the row's fill: a selected full row keeps it.
  if (image) ImageList_Draw(d->images[LVSIL_SMALL], it.image, dc, imageLeft, cell.top, ILD_TRANSPARENT);
  SetTextColor(dc, sel                              ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                  : !enabled                       ? GetSysColor(COLOR_GRAYTEXT)
                  : colours.text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT)
                                                   : colours.text);
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (k < d->columns.size() && (d->columns[k].fmt & 3) == LVCFMT_RIGHT) fmt |= DT_RIGHT;
  if (k < d->columns.size() && (d->columns[k].fmt & 3) == LVCFMT_CENTER) fmt |= DT_CENTER;
  DrawTextW(dc, t.c_str(), int(t.size()), &tr, fmt);
}

size_t CellCount(const ListViewData& d) { return std::max<size_t>(d.columns.size(), 1); }

// The view's own drawing of one row, its top at `y`.
void DrawRow(HWND h, HDC dc, const ListViewData* d, const Item& it, LONG y) {
  // The row's own background first: a paint without erasing draws over the old row.
  const COLORREF back = RowBackground(h, *d);
  if (back != CLR_NONE) {
    RECT c;
    GetClientRect(h, &c);
    RECT row{0, y, std::max(RowsWidth(*d), c.right), y + d->rowHeight};
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &row, brush);
    DeleteObject(brush);
  }
  for (size_t k = 0; k < CellCount(*d); ++k) DrawCell(h, dc, d, it, k, y, CellColours{CLR_DEFAULT, CLR_NONE});
}

bool CellRect(const ListViewData& d, int i, int sub, int code, RECT* r);

// One stage of custom drawing told to the parent; its answer (CDRF_*).
LRESULT CustomDraw(HWND h, NMLVCUSTOMDRAW& cd, DWORD stage) {
  cd.nmcd.dwDrawStage = stage;
  return NotifyParentHdr(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
}

// A stage's record, with the view's own colours for the parent to change.
NMLVCUSTOMDRAW CustomDrawRecord(HDC dc, const RECT& rc, DWORD_PTR item, UINT state, LPARAM param, int sub) {
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwItemSpec = item;
  cd.nmcd.uItemState = state;
  cd.nmcd.lItemlParam = param;
  cd.clrText = GetSysColor(COLOR_WINDOWTEXT);
  cd.clrTextBk = GetSysColor(COLOR_WINDOW);
  cd.iSubItem = sub;
  return cd;
}

// One row of a view whose parent asked for item stages: the row's stage,
// then, when the parent asks for them, each cell's, each cell in the colours
// the parent left in the record. False when the view went away.
bool CustomDrawRow(HWND h, HDC dc, size_t i, LONG y, bool focused) {
  auto* d = DataOf<ListViewData>(h);
  if (d == nullptr || i >= d->items.size()) return d != nullptr;
  const Item& it = d->items[i];
  const UINT state = ((it.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                     ((it.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : CDIS_DISABLED);
  const LPARAM param = it.param;
  RECT bounds{};
  CellRect(*d, int(i), 0, LVIR_BOUNDS, &bounds);
  NMLVCUSTOMDRAW row = CustomDrawRecord(dc, bounds, i, state, param, 0);
  const LRESULT answer = CustomDraw(h, row, CDDS_ITEMPREPAINT);
  if ((d = DataOf<ListViewData>(h)) == nullptr) return false;
  if (answer & CDRF_SKIPDEFAULT) return true;
  for (size_t k = 0; k < CellCount(*d) && i < d->items.size(); ++k) {
    CellColours colours{row.clrText, row.clrTextBk};
    NMLVCUSTOMDRAW cell = row;
    LRESULT cellAnswer = 0;
    if (answer & CDRF_NOTIFYSUBITEMDRAW) {
      RECT r{};
      CellRect(*d, int(i), int(k), LVIR_LABEL, &r);
      cell = CustomDrawRecord(dc, r, i, state, param, int(k));
      cellAnswer = CustomDraw(h, cell, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return false;
      if (i >= d->items.size() || k >= CellCount(*d)) break;
      colours = CellColours{cell.clrText, cell.clrTextBk};
    }
    if (!(cellAnswer & CDRF_SKIPDEFAULT)) DrawCell(h, dc, d, d->items[i], k, y, colours);
    if (cellAnswer & CDRF_NOTIFYPOSTPAINT) {
      CustomDraw(h, cell, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return false;
    }
  }
  if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, row, CDDS_ITEMPOSTPAINT);
  return DataOf<ListViewData>(h) != nullptr;
}

// The background is the erase's (WM_ERASEBKGND): a paint draws the rows only.
void Paint(HWND h, HDC dc) {
  auto* d = DataOf<ListViewData>(h);
  RECT c;
  GetClientRect(h, &c);
  const bool owner = OwnerDrawn(h);
  const bool focused = GetFocus() == h;
  const bool enabled = IsWindowEnabled(h) != FALSE;
  // The parent hears of the paint first: it may paint the view itself, or
  // ask to hear of each row (not of an owner-drawn view's: it paints them).
  RECT paint = c;
  if (GetClipBox(dc, &paint) == ERROR) paint = c;
  NMLVCUSTOMDRAW whole = CustomDrawRecord(dc, paint, 0, 0, 0, 0);
  const LRESULT answer = CustomDraw(h, whole, CDDS_PREPAINT);
  if ((d = DataOf<ListViewData>(h)) == nullptr || (answer & CDRF_SKIPDEFAULT)) return;
  const bool perRow = !owner && (answer & CDRF_NOTIFYITEMDRAW);
  // Scrolled sideways, the rows are drawn where the columns now stand.
  SetViewportOrgEx(dc, -d->left, 0, nullptr);
  LONG y = RowsTop(*d);
  for (size_t i = size_t(std::max(0, d->top)); i < d->items.size() && y < c.bottom; ++i, y += d->rowHeight) {
    if (perRow) {
      if (!CustomDrawRow(h, dc, i, y, focused) || (d = DataOf<ListViewData>(h)) == nullptr) return;
      continue;
    }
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
  if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, whole, CDDS_POSTPAINT);
}

// A cell's rectangle: column `sub` of row `i` (the whole row for LVIR_BOUNDS
// of column 0, as Windows answers), its icon or its label part.
bool CellRect(const ListViewData& d, int i, int sub, int code, RECT* r) {
  if (!Valid(d, i) || sub < 0 || (sub >= int(d.columns.size()) && sub != 0)) return false;
  const LONG top = RowsTop(d) + LONG(i - d.top) * d.rowHeight;
  LONG left = -d.left;
  for (int k = 0; k < sub; ++k) left += d.columns[size_t(k)].cx;
  const LONG right = d.columns.empty() ? RowsWidth(d) : left + d.columns[size_t(sub)].cx;
  *r = RECT{left, top, sub == 0 && code == LVIR_BOUNDS ? RowsWidth(d) : right, top + d.rowHeight};
  int iw = 0, ih = 0;
  if (sub == 0 && d.images[LVSIL_SMALL]) ImageList_GetIconSize(d.images[LVSIL_SMALL], &iw, &ih);
  if (code == LVIR_ICON) r->right = std::min(right, left + iw);
  if (code == LVIR_LABEL) r->left = std::min(right, left + iw), r->right = right;
  return true;
}

LRESULT ListViewMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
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
      InsertHeaderItem(*d, at);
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
      if (d->header) SendMessageW(d->header, HDM_DELETEITEM, wParam, 0);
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
      ClampTop(h, *d);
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
      d->top = 0;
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
    case LVM_ENSUREVISIBLE: {
      // The view scrolls by whole rows, as little as brings the row in.
      const int i = int(wParam);
      if (!Valid(*d, i)) return FALSE;
      const int page = PerPage(h, *d);
      const int before = d->top;
      if (i < d->top) d->top = i;
      else if (i >= d->top + page) d->top = i - page + 1;
      ClampTop(h, *d);
      if (d->top != before) InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case WM_VSCROLL:
      if (LOWORD(wParam) != SB_ENDSCROLL) d->top = ScrollTarget(h, SB_VERT, wParam, 1);
      return 0;
    case WM_HSCROLL:
      if (LOWORD(wParam) != SB_ENDSCROLL) d->left = ScrollTarget(h, SB_HORZ, wParam, 8);
      return 0;
    case WM_MOUSEWHEEL: d->top += WheelLines(wParam); return 0;
    case LVM_GETTOPINDEX: return d->top;
    case LVM_GETCOUNTPERPAGE: return PerPage(h, *d);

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
    case LVM_SETBKCOLOR:
      d->background = COLORREF(lParam);
      return TRUE;
    case LVM_GETBKCOLOR: return d->background == CLR_NONE ? CLR_NONE : Background(*d);
    case LVM_SETTEXTBKCOLOR:
      d->textBackground = COLORREF(lParam);
      return TRUE;
    case LVM_GETTEXTBKCOLOR: return d->textBackground;
    case LVM_SORTITEMS: return SortItems(h, reinterpret_cast<PFNLVCOMPARE>(lParam), LPARAM(wParam));
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      if ((d = DataOf<ListViewData>(h)) == nullptr) return 0;
      const LONG top = RowsTop(*d);
      if (SHORT(HIWORD(lParam)) < top) return 0;
      int i = d->top + (SHORT(HIWORD(lParam)) - top) / int(d->rowHeight);
      if (!Valid(*d, i)) return 0;
      // A plain click selects only the item clicked.
      if (!SelectOnly(h, i)) return 0;
      NMHDR hdr{};
      NotifyParentHdr(h, NM_CLICK, &hdr);
      return 0;
    }
    case WM_KEYDOWN: {
      // The parent hears of every key first; the arrows, Home and End then
      // move the focus and the selection as a plain click would.
      NMLVKEYDOWN key{};
      key.wVKey = WORD(wParam);
      NotifyParentHdr(h, LVN_KEYDOWN, &key.hdr);
      if ((d = DataOf<ListViewData>(h)) == nullptr || d->items.empty()) return 0;
      const int last = int(d->items.size()) - 1;
      int at = -1;
      for (int k = 0; k <= last && at < 0; ++k)
        if (d->items[size_t(k)].state & LVIS_FOCUSED) at = k;
      int to;
      switch (wParam) {
        case VK_UP: to = at < 0 ? 0 : std::max(at - 1, 0); break;
        case VK_DOWN: to = at < 0 ? 0 : std::min(at + 1, last); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = last; break;
        case VK_NEXT: {
          const int page = PerPage(h, *d), bottom = d->top + page - 1;
          to = std::min(last, at >= bottom ? at + page - 1 : bottom);
          break;
        }
        case VK_PRIOR: to = std::max(0, at > d->top ? d->top : at - PerPage(h, *d) + 1); break;
        case VK_LEFT:
        case VK_RIGHT:
          // Sideways the keys scroll the columns.
          d->left += wParam == VK_LEFT ? -8 : 8;
          Fit(h);
          return 0;
        default: return 0;
      }
      // The row the keys moved to is scrolled into view, as a user expects.
      if (SelectOnly(h, to)) SendMessageW(h, LVM_ENSUREVISIBLE, WPARAM(to), FALSE);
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
    case WM_ERASEBKGND: {
      // CLR_NONE: what lies under the view shows.
      if (d->background == CLR_NONE || wParam == 0) return 1;
      RECT c;
      GetClientRect(h, &c);
      HBRUSH brush = CreateSolidBrush(ShownBackground(h, *d));
      FillRect(reinterpret_cast<HDC>(wParam), &c, brush);
      DeleteObject(brush);
      return 1;
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

// Every message that may change the rows, the columns, the size or the
// scroll brings the bars and the header up to date.
LRESULT ListViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = ListViewMessage(h, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
    case WM_SIZE:
    case WM_SETFONT:
    case WM_NOTIFY:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case LVM_INSERTCOLUMNW:
    case LVM_SETCOLUMNW:
    case LVM_SETCOLUMNWIDTH:
    case LVM_DELETECOLUMN:
    case LVM_INSERTITEMW:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_ENSUREVISIBLE:
    case LVM_SETIMAGELIST:
      if (IsWindow(h)) Fit(h);
      break;
    default: break;
  }
  return result;
}

}  // namespace

void RegisterListViewClass() { RegisterSystemClass(WC_LISTVIEWW, ListViewProc, 0, CS_GLOBALCLASS | CS_DBLCLKS); }

}  // namespace vlmplat::comctl

BOOL VlmClickListViewItem(HWND listView, int index) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<ListViewData>(listView);
  if (d == nullptr || !IsWindowVisible(listView) || !IsWindowEnabled(listView) || !Valid(*d, index)) return FALSE;
  // The user scrolls the row into view first.
  SendMessageW(listView, LVM_ENSUREVISIBLE, WPARAM(index), FALSE);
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
