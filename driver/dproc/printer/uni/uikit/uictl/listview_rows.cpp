/*
 * Paints the rows of an owner-drawn report list view and sizes its columns. It keeps no state:
 * texts, widths and the number of columns are asked of the control by message each time.
 * DrawListViewRow paints in layers, background, mark, cell texts and focus rectangle, and the
 * order matters because each layer goes over the one before. A cell's painter finds its column's
 * edges, fetches the text and hands both to DrawListCellText. Columns are inserted first and
 * fitted once the rows are filled, since fitting measures the rows present at that moment.
 */
#include "uikit/uictl/listview_rows.h"

#include <vlmplat/commctrl.h>

#include "state/state.h"

namespace {

// Bitmap resources in the library GetImgResInst returns: the picture and the mask that cuts out
// its shape.
constexpr UINT kMarkImage = 188, kMarkMask = 189;
constexpr int kMarkSize = 16;
// A form's file name may be a full path; longer texts are cut, never overrun.
constexpr int kCellUnits = MAX_PATH + 4;
constexpr int kNarrowestColumn = 50;

// Either sign is enough: the state sent with the item or the window's own enabled state.
bool ViewDisabled(const DRAWITEMSTRUCT* item) {
  return (item->itemState & ODS_DISABLED) != 0 || !IsWindowEnabled(item->hwndItem);
}

bool IsListRow(const DRAWITEMSTRUCT* item) {
  return item && item->CtlType == ODT_LISTVIEW && item->hDC && item->hwndItem;
}

// The left and right edge of `column` in the row's coordinates (the row's
// left edge already follows the view's horizontal scrolling).
bool ColumnSpan(const DRAWITEMSTRUCT* item, int column, LONG* left, LONG* right) {
  // Adds up the widths of the columns before the wanted one. With a row edge at -30 and widths 100
  // and 80, column 1 runs from 70 to 150.
  LONG x = item->rcItem.left;
  for (int k = 0; k <= column; ++k) {
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    // Fails for a column the view does not have, and the caller then draws nothing.
    if (!SendMessageW(item->hwndItem, LVM_GETCOLUMNW, WPARAM(k), reinterpret_cast<LPARAM>(&c))) return false;
    if (k == column) {
      *left = x;
      *right = x + c.cx;
      return true;
    }
    x += c.cx;
  }
  // Reached only for a negative column, when the loop never runs.
  return false;
}

void CellText(HWND view, int row, int column, WCHAR (&text)[kCellUnits]) {
  // Emptied first, so a request that fails reads as an empty cell.
  text[0] = 0;
  LVITEMW get{};
  get.iSubItem = column;
  get.pszText = text;
  get.cchTextMax = kCellUnits;
  SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&get));
}

// The text of one cell, left in the column `indent` pixels plus a quarter of
// the dialog base unit, centred by the font's height and cut at the column.
void DrawCell(const DRAWITEMSTRUCT* item, int column, int indent) {
  if (!IsListRow(item)) return;
  LONG left = 0, right = 0;
  // A column of no width has no room for text and is skipped.
  if (!ColumnSpan(item, column, &left, &right) || right <= left) return;
  WCHAR text[kCellUnits];
  CellText(item->hwndItem, int(item->itemID), column, text);
  if (!text[0]) return;
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // Disabled wins over selected, so a selected row in a disabled view has grey text.
  const int colour = ViewDisabled(item) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  // The device context belongs to the list view and serves the next cells too, so colour and mode
  // are put back below.
  const COLORREF oldColour = SetTextColor(dc, GetSysColor(colour));
  // Keeps the row's fill visible behind the letters.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The low word is the horizontal base unit. If it is 8, the gap is 2 pixels and column 0 starts
  // 16 + 2 = 18 pixels from its left edge.
  DrawListCellText(dc, RECT{left + indent + LOWORD(GetDialogBaseUnits()) / 4, item->rcItem.top, right, item->rcItem.bottom},
                   text);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
}

HWND HeaderOf(HWND view) { return reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0)); }

int HeaderMargin(HWND view) {
  HWND header = HeaderOf(view);
  return header ? int(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
}

int StringWidth(HWND view, LPCWSTR text) {
  return int(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
}

// The caller owns the bitmap and must delete it; null when the library or the bitmap cannot be
// had.
HBITMAP LoadImageBitmap(UINT id) {
  const auto library = reinterpret_cast<HINSTANCE>(GetImgResInst());
  return library ? LoadBitmapW(library, MAKEINTRESOURCEW(id)) : nullptr;
}

}  // namespace

void DrawListCellText(HDC dc, RECT r, LPCWSTR text) {
  if (!dc || !text || r.right <= r.left) return;
  // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX shows an "&" in a name as it is
  // instead of underlining the next letter.
  DrawTextW(dc, text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

BOOL MeasureListViewRow(MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_LISTVIEW) return FALSE;
  item->itemHeight = kListViewRowHeight;
  return TRUE;
}

void DrawListViewRowFill(const DRAWITEMSTRUCT* item) {
  if (!IsListRow(item)) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int colour = ViewDisabled(item) ? (selected ? COLOR_INACTIVECAPTION : COLOR_BTNFACE)
                                        : (selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  // System colour brushes belong to the system and must not be deleted.
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(colour));
}

void DrawListViewIcon(const DRAWITEMSTRUCT* item) {
  if (!IsListRow(item)) return;
  HBITMAP image = LoadImageBitmap(kMarkImage), mask = LoadImageBitmap(kMarkMask);
  // Both bitmaps are needed; with either missing the row simply goes without its mark.
  HDC memory = image && mask ? CreateCompatibleDC(item->hDC) : nullptr;
  if (memory) {
    // The mask clears the mark's place, the picture is then XORed into it,
    // so the row's own colour shows around the mark.
    HDC dc = item->hDC;
    // In a row of 16 pixels the mark starts at the top; in one of 20 it would start 2 pixels
    // lower.
    const int x = item->rcItem.left, y = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - kMarkSize) / 2;
    // A monochrome bitmap is copied in the target's text and background colours, so black and
    // white make the AND either clear a pixel or leave it alone.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(memory, mask);
    BitBlt(dc, x, y, kMarkSize, kMarkSize, memory, 0, 0, SRCAND);
    SelectObject(memory, image);
    BitBlt(dc, x, y, kMarkSize, kMarkSize, memory, 0, 0, SRCINVERT);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    DeleteDC(memory);
  }
  // Done outside the block above, so a bitmap that loaded is freed even when the other one did
  // not.
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
}

// The indent applies to unmarked rows as well, which keeps the names aligned.
void DrawListViewCol0Text(const DRAWITEMSTRUCT* item) { DrawCell(item, 0, kMarkSize); }
void DrawListViewCol1Text(const DRAWITEMSTRUCT* item) { DrawCell(item, 1, 0); }
void DrawListViewColText(const DRAWITEMSTRUCT* item, int column) {
  if (column == 0) DrawListViewCol0Text(item);
  else if (column > 0) DrawCell(item, column, 0);
}

void DrawListViewFocus(const DRAWITEMSTRUCT* item) {
  if (!IsListRow(item)) return;
  if ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem) DrawFocusRect(item->hDC, &item->rcItem);
}

void InsertListViewColumns(HWND view, const LPCWSTR* titles, int count) {
  if (!view || !titles) return;
  if (HWND header = HeaderOf(view))
    SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~LONG(HDS_BUTTONS));
  const int margin = HeaderMargin(view);
  for (int k = 0; k < count; ++k) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<LPWSTR>(titles[k] ? titles[k] : u"");
    // A title 40 pixels wide with a margin of 6 gives a column of 52.
    column.cx = StringWidth(view, column.pszText) + 2 * margin;
    column.iSubItem = k;
    SendMessageW(view, LVM_INSERTCOLUMNW, WPARAM(k), reinterpret_cast<LPARAM>(&column));
  }
}

void FitListViewColumns(HWND view) {
  if (!view) return;
  const int margin = HeaderMargin(view);
  const int rows = int(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
  // Only the first two columns are measured.
  for (int column = 0; column < 2; ++column) {
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
      WCHAR text[kCellUnits];
      CellText(view, row, column, text);
      const int width = StringWidth(view, text);
      if (width > widest) widest = width;
    }
    // With a margin of 6, a widest text of 40 makes column 0 62 pixels wide; one of 20 gives 42,
    // which is raised to 50. A view without rows gets the minimum in the same way.
    widest += margin + (column == 0 ? kMarkSize : 0);
    SendMessageW(view, LVM_SETCOLUMNWIDTH, WPARAM(column), widest < kNarrowestColumn ? kNarrowestColumn : widest);
  }
}

BOOL DrawListViewRow(const DRAWITEMSTRUCT* item, bool marked) {
  if (!IsListRow(item)) return FALSE;
  DrawListViewRowFill(item);
  if (marked) DrawListViewIcon(item);
  HWND header = HeaderOf(item->hwndItem);
  // Without a header the column count is unknown, so only column 0 is drawn.
  const int columns = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  for (int k = 0; k < columns; ++k) DrawListViewColText(item, k);
  DrawListViewFocus(item);
  return TRUE;
}

std::u16string ListViewCellText(HWND view, int row, int column, int capacity) {
  // At least one unit, so there is a buffer even for a capacity of zero or less.
  std::u16string text(size_t(capacity > 0 ? capacity : 1), u'\0');
  LVITEMW get{};
  get.iSubItem = column;
  get.pszText = text.data();
  get.cchTextMax = capacity;
  SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&get));
  // Drops the zero fill after the text; if nothing was written the result is empty.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void SetListViewCellText(HWND view, int row, int column, LPCWSTR text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text);
  SendMessageW(view, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}
