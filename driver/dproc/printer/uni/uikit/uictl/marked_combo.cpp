// Combo rows marked as registered on the device.
#include "uikit/uictl/marked_combo.h"

#include <cstring>

#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

// An aligned copy of the row's readable part; nothing past the mark.
MarkedOptionRow ReadRow(const void* row) {
  // The caller must pass at least sizeof(MarkedOptionRow) readable bytes.
  MarkedOptionRow copy{};
  std::memcpy(&copy, row, sizeof copy);
  return copy;
}

// 0 stands for no icon; a row that shows one without naming it gets the warning icon.
UINT RowIcon(const OptionRecord& head) {
  if (!head.iconShown) return 0;
  return head.iconId ? head.iconId : OPTION_ICON_WARNING;
}

}  // namespace

void MarkedComboRowText(const void* row, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return;
  out[0] = 0;
  if (!row) return;
  const MarkedOptionRow r = ReadRow(row);
  constexpr int kNameUnits = int(sizeof r.displayName / sizeof(WCHAR));
  // The extra unit terminates a name that fills its whole field.
  WCHAR name[kNameUnits + 1] = {};
  std::memcpy(name, r.displayName, sizeof r.displayName);
  // A row the description left unnamed shows its keyword, never a blank item.
  if (!name[0]) {
    // The keyword may fill its field without a terminator, so its length is bounded. Given a
    // length, the conversion adds no terminator either; the next line does.
    const int units = MultiByteToWideChar(CP_ACP, 0, r.head.keyword, int(strnlen(r.head.keyword, sizeof r.head.keyword)),
                                          name, kNameUnits);
    name[units > 0 ? units : 0] = 0;
  }
  // Only unmarked names are cut to kUnmarkedNameChars. With capacity 5, a marked "Plain" becomes
  // "*Pla".
  if (r.deviceMark) {
    if (capacity < 2) return;
    out[0] = u'*';
    lstrcpynW(out + 1, name, capacity - 1);
    return;
  }
  name[kUnmarkedNameChars] = 0;
  lstrcpynW(out, name, capacity);
}

LRESULT ComboAddMarkedRow(HWND dialog, int comboId, const void* row) {
  if (!row) return CB_ERR;
  WCHAR text[kMarkedRowTextUnits];
  MarkedComboRowText(row, text, kMarkedRowTextUnits);
  const LRESULT index = ComboAddString(dialog, comboId, 0, text);
  // The item keeps the pointer, not a copy, and painting reads through it, so the row must outlive
  // the item.
  if (index >= 0) ComboSetItemData(dialog, comboId, int(index), reinterpret_cast<LPARAM>(row));
  return index;
}

void DrawMarkedIconComboItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // An item id of -1 means there is no row to paint, but the focus rectangle may still be due.
  if (item->itemID != UINT(-1)) {
    DrawItemBackground(item, 0);
    const void* row = reinterpret_cast<const void*>(item->itemData);
    if (row && item->itemData != ULONG_PTR(CB_ERR)) {
      WCHAR text[kMarkedRowTextUnits];
      MarkedComboRowText(row, text, kMarkedRowTextUnits);
      DrawIconListItem(item, RowIcon(ReadRow(row).head), text);
    }
  }
  if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusRect(item, 0);
}
