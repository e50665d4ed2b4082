// The stand-in pages of the answering UI library run the constraint engine
// the way a page does, so that a scripted user meets the model's rules:
// every page shows the settings of the items placed on its template (lists
// filled from the items' option lists, with the rows the rules marked), and
// a change of a list, check box or radio button is stored, checked with
// DoConstraints for that control, put back when the rules refuse it or the
// user declines, shown again and explained in the hint pane.
//
// Only the answering library links this; the driver's own pages replace it.
#include "constraint_pages_stub.h"

#include <vlmplat/commctrl.h>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "uikit/uictl/uictl.h"

namespace {

PROPSHEETPAGEW* PageOf(HWND page) { return reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER)); }

DWORD DialogIdOf(HWND page) { return DWORD(GetWindowLongPtrW(page, GWLP_ID)); }

bool OnDialog(const SettingItem& item, DWORD dialogId) {
  for (DWORD id : item.dialogIds) {
    if (!id) break;
    if (id == dialogId) return true;
  }
  return false;
}

// The item behind a control of this page (a control id may stand for
// different settings on different dialogs).
SettingItem* ItemOfControl(DWORD dialogId, DWORD controlId) {
  SettingItem* table = GetSettingItemTable();
  for (LONG i = 0; table && table[i].keyword[0]; ++i) {
    SettingItem& item = table[i];
    if (!item.isInstallableOption && item.controlId == controlId && OnDialog(item, dialogId)) return &item;
  }
  return nullptr;
}

// Points the items at this page's settings without running a rule.
void Bind(HWND page) { DoConstraints(1, page, nullptr, 0, -1, 0); }

// The option row of a radio button's own option keyword.
const OptionRecord* RadioOption(const SettingItem& item) {
  for (OptionRecord* row = item.optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
    WCHAR keyword[OPTION_KEYWORD_SIZE] = {};
    MultiByteToWideChar(CP_ACP, 0, row->keyword, -1, keyword, OPTION_KEYWORD_SIZE);
    keyword[OPTION_KEYWORD_SIZE - 1] = 0;
    if (lstrcmpiW(keyword, item.optionKeyword) == 0) return row;
  }
  return nullptr;
}

// Every list row carries its display name at byte 48; a row not localised
// yet shows its keyword.
void RowText(const OptionRecord* row, WCHAR* text, int capacity) {
  const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(row) + sizeof(OptionRecord));
  if (row->rowSize > sizeof(OptionRecord) + sizeof(WCHAR) && name[0]) {
    lstrcpynW(text, name, capacity);
  } else {
    MultiByteToWideChar(CP_ACP, 0, row->keyword, -1, text, capacity);
    text[capacity - 1] = 0;
  }
}

void FillList(HWND control, const SettingItem& item, bool combo) {
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
  if (SendMessageW(control, count, 0, 0) > 0) return;
  for (OptionRecord* row = item.optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
    WCHAR text[64];
    RowText(row, text, 64);
    const LRESULT at = SendMessageW(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(control, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(row));
  }
}

void SelectById(HWND control, LONG value, bool combo) {
  const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  LRESULT chosen = -1;
  for (LRESULT k = 0; k < count && chosen < 0; ++k) {
    auto* row = reinterpret_cast<const OptionRecord*>(SendMessageW(control, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(k), 0));
    if (row && row != reinterpret_cast<const OptionRecord*>(-1) && row->id == value) chosen = k;
  }
  SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(chosen), 0);
}

// Shows every setting of the page from the record (the display pass a page
// runs after the engine).
void ShowSettings(HWND page, bool numbers) {
  const DWORD dialogId = DialogIdOf(page);
  Bind(page);
  SettingItem* table = GetSettingItemTable();
  for (LONG i = 0; table && table[i].keyword[0]; ++i) {
    SettingItem& item = table[i];
    if (item.isInstallableOption || !item.boundField || !OnDialog(item, dialogId)) continue;
    HWND control = GetDlgItem(page, int(item.controlId));
    if (!control) continue;
    const LONG value = ReadItemValue(&item);
    switch (item.controlKind) {
      case ITEM_KIND_DROPDOWN:
      case ITEM_KIND_LISTBOX: {
        const bool combo = item.controlKind == ITEM_KIND_DROPDOWN;
        FillList(control, item, combo);
        SelectById(control, value, combo);
        break;
      }
      case ITEM_KIND_CHECKBOX:
        CheckDlgButton(page, int(item.controlId), value ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ITEM_KIND_RADIO:
        if (const OptionRecord* own = RadioOption(item))
          CheckDlgButton(page, int(item.controlId), own->id == value ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ITEM_KIND_NUMBER:
        if (numbers) SetDlgItemInt(page, int(item.controlId), UINT(value), TRUE);
        break;
      default:
        break;
    }
  }
}

void Refresh(HWND page, DWORD controlId, bool numbers) {
  if (controlId == 0) DoConstraints(0, page, nullptr, 0, -1, 0);
  ShowSettings(page, numbers);
  DispHintControl(page, PageOf(page), DialogIdOf(page));
}

// The value the user just chose in a control, by the item's kind.
bool ChosenValue(HWND page, const SettingItem& item, LONG* value) {
  HWND control = GetDlgItem(page, int(item.controlId));
  switch (item.controlKind) {
    case ITEM_KIND_DROPDOWN:
    case ITEM_KIND_LISTBOX: {
      const bool combo = item.controlKind == ITEM_KIND_DROPDOWN;
      const LRESULT at = SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
      if (at < 0) return false;
      auto* row = reinterpret_cast<const OptionRecord*>(SendMessageW(control, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(at), 0));
      if (!row || row == reinterpret_cast<const OptionRecord*>(-1)) return false;
      *value = row->id;
      return true;
    }
    case ITEM_KIND_CHECKBOX:
      *value = IsDlgButtonChecked(page, int(item.controlId)) == BST_CHECKED ? 1 : 0;
      return true;
    case ITEM_KIND_RADIO:
      if (const OptionRecord* own = RadioOption(item)) {
        *value = own->id;
        return true;
      }
      return false;
    default:
      return false;
  }
}

void ControlChanged(HWND page, DWORD controlId) {
  SettingItem* item = ItemOfControl(DialogIdOf(page), controlId);
  if (!item) return;
  Bind(page);
  LONG chosen = 0;
  if (!item->boundField || !ChosenValue(page, *item, &chosen)) return;
  const LONG old = ReadItemValue(item);
  if (chosen == old) return;
  WriteItemValue(item, chosen);
  const LONG result = DoConstraints(0, page, nullptr, controlId, -1, 0);
  const bool stands = result != CST_RESULT_NO && result != CST_RESULT_REFUSED;
  if (!stands) {
    Bind(page);
    WriteItemValue(item, old);
  }
  Refresh(page, controlId, false);
  if (stands) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// List rows draw their name, with the warning icon before a row the rules
// marked; the hint pane's bulb and the information icons are painted as a
// real page paints them, an icon only while the engine lets it stand.
void DrawItem(HWND page, const DRAWITEMSTRUCT* draw) {
  if (draw->CtlType == ODT_BUTTON) {
    if (draw->CtlID == 1015)
      DrawHintIcon(page, draw);
    else
      ReqDrawStopInfoIconExp(page, draw->CtlID, draw);
    return;
  }
  if (draw->itemID == UINT(-1)) return;
  auto* row = reinterpret_cast<const OptionRecord*>(draw->itemData);
  if (!row || row == reinterpret_cast<const OptionRecord*>(-1)) return;
  WCHAR text[64];
  RowText(row, text, 64);
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  DrawIconListItem(draw, row->iconShown ? (row->iconId ? row->iconId : OPTION_ICON_WARNING) : 0, text);
  if (draw->itemState & ODS_FOCUS) DrawFocusRect(draw->hDC, &draw->rcItem);
}

}  // namespace

BOOL ConstraintStubPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The engine knows a page by its template id.
      const PROPSHEETPAGEW* psp = PageOf(page);
      if (psp && IS_INTRESOURCE(psp->pszTemplate))
        SetWindowLongPtrW(page, GWLP_ID, LONG_PTR(reinterpret_cast<UINT_PTR>(psp->pszTemplate)));
      // The icons' places are kept before the first run collapses the
      // icons that do not stand, so that one shown later comes back there.
      StoreStopIconRectExp(page);
      Refresh(page, 0, true);
      return FALSE;
    }
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE)) Refresh(page, 0, true);
      return FALSE;
    case WM_COMMAND: {
      const WORD code = HIWORD(wParam);
      if (code == CBN_SELCHANGE || code == LBN_SELCHANGE || code == BN_CLICKED) ControlChanged(page, LOWORD(wParam));
      return FALSE;
    }
    case WM_DRAWITEM:
      DrawItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default:
      return FALSE;
  }
}
