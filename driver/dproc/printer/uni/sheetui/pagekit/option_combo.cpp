// Combo boxes of option rows.
#include "sheetui/pagekit/option_combo.h"

#include "sheetui/pagekit/draw_items.h"
#include "uikit/uictl/uictl.h"

// Fills combo boxes from tables of option rows and turns a selection back into its row. A table is
// walked by each row's own size until a size of 0 or an empty keyword. Items hold the row's
// address and not a copy, so a table must outlive the items made from it.
const OptionRecord* NextOptionRowOf(const OptionRecord* row) {
  const DWORD size = OptionRowHead(row).rowSize;
  return size ? reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + size) : nullptr;
}

void OptionCombo_AddRow(HWND dialog, int comboId, const OptionRecord* row) {
  WCHAR text[96];
  OptionRowText(row, text, 96);
  const LRESULT at = ComboAddString(dialog, comboId, 0, text);
  // The data goes to the index the combo returned, since a sorted combo may insert anywhere; a
  // negative index means nothing was added.
  if (at >= 0) ComboSetItemData(dialog, comboId, int(at), reinterpret_cast<LPARAM>(row));
}

void OptionCombo_Fill(HWND dialog, int comboId, const OptionRecord* list) {
  if (!GetDlgItem(dialog, comboId)) return;
  ComboResetContent(dialog, comboId);
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRowOf(row))
    OptionCombo_AddRow(dialog, comboId, row);
}

const OptionRecord* OptionCombo_Selected(HWND dialog, int comboId) {
  const LRESULT at = ComboGetCurSel(dialog, comboId);
  if (at < 0) return nullptr;
  const LRESULT data = ComboGetItemData(dialog, comboId, int(at));
  return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const OptionRecord*>(data);
}

bool OptionCombo_SelectId(HWND dialog, int comboId, LONG id) {
  const LRESULT count = ComboGetCount(dialog, comboId);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = ComboGetItemData(dialog, comboId, int(i));
    // The first item with the id wins, and items without a row are passed over.
    if (data != CB_ERR && data && OptionRowHead(reinterpret_cast<const OptionRecord*>(data)).id == id) {
      ComboSetCurSel(dialog, comboId, int(i));
      return true;
    }
  }
  ComboSetCurSel(dialog, comboId, -1);
  return false;
}
