/*
 * Finds the property page behind an overlay dialog, tells its sheet about a change, and fills,
 * reads and paints report lists. Both notices start from OwnerPage and send nothing when it finds
 * no page. DrawRowTexts gets its strings back from the list through Cell, so a text set with
 * SetCell shows up at the next paint without being stored elsewhere.
 */
#include "dialogs/devoverlay/devoverlay_common.h"

#include "stores/dispstr/dispstr.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/listview_rows.h"

namespace devovl {

HWND OwnerPage(HWND dialog) {
  HWND owner = GetParent(dialog);
  if (!owner) return nullptr;
  if (GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD) return owner;
  return reinterpret_cast<HWND>(SendMessageW(owner, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void NotifyChanged(HWND dialog) {
  HWND page = OwnerPage(dialog);
  HWND sheet = page ? GetParent(page) : nullptr;
  if (sheet) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void MarkFavouritesChanged(HWND dialog) {
  // The favourite strip belongs to the page; a dialog of a settings page
  // opened elsewhere (a popup of another popup) has none to mark.
  HWND page = OwnerPage(dialog);
  if (page && Sheet_FromWindow(page) == Page(dialog)) EasySet_MarkChanged(page, Sheet_GetOEMDEV(Page(dialog)));
}

void InsertColumn(HWND list, int column, const std::u16string& title, int width, int format) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  c.fmt = format;
  c.cx = width;
  c.iSubItem = column;
  // LVCOLUMNW wants a writable pointer, so the title is copied; the copy outlives the call that
  // reads it.
  std::u16string text = title;
  c.pszText = text.data();
  SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&c));
}

void SetCell(HWND list, int row, int column, const std::u16string& text) {
  SetListViewCellText(list, row, column, text.c_str());
}

std::u16string Cell(HWND list, int row, int column) { return ListViewCellText(list, row, column, 128); }

void DrawRowTexts(const DRAWITEMSTRUCT* item) {
  HWND list = item->hwndItem;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // A list without a header is drawn as a single column.
  const int columns = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  const int row = int(item->itemID);
  SetBkMode(item->hDC, TRANSPARENT);
  for (int c = 0; c < columns; ++c) {
    RECT cell{};
    // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: top carries the column, left
    // the part wanted.
    cell.top = c;
    // Column 0's bounds are the whole row; its label is its own column.
    cell.left = c == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    if (!SendMessageW(list, LVM_GETSUBITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&cell))) continue;
    // The height comes from the draw request, so the cells of a row line up.
    cell.top = item->rcItem.top;
    cell.bottom = item->rcItem.bottom;
    const std::u16string text = Cell(list, row, c);
    cell.left += c == 0 ? 1 : 3;
    DrawListCellText(item->hDC, cell, text.c_str());
  }
}

}  // namespace devovl
