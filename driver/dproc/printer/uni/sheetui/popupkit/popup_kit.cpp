#include "sheetui/popupkit/popup_kit.h"

#include <cstring>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/pagekit/draw_items.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

PopupCtx PopupKit_Ctx(HWND dialog) {
  auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return PopupCtx{dialog, page, page ? Sheet_GetOEMDEV(page) : nullptr};
}

PopupCtx PopupKit_Begin(HWND dialog, WORD templateId, LPARAM param, const char* dispTable) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  SetWindowLongPtrW(dialog, GWLP_ID, templateId);
  const LocalizedTable* table = dispTable ? FindLocalizedTable(dispTable) : nullptr;
  if (table && table->kind == TableKind::DispStrings && table->rows)
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(table->rows));
  return PopupKit_Ctx(dialog);
}

BOOL PopupKit_PreProc(WORD templateId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL dropDowns,
                      INT_PTR* result) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(templateId, dialog, message, wParam, lParam, &handled);
  if (handled) {
    *result = answer;
    return TRUE;
  }
  if (dropDowns) CommonDlgPreProc(dialog, message, wParam, lParam);
  return FALSE;
}

void PopupKit_Save(const PopupCtx& c) {
  OEMDEV* saved = Sheet_GetSavedOEMDEV(c.page);
  if (saved && c.oemdev && saved != c.oemdev) std::memcpy(saved, c.oemdev, sizeof(OEMDEV));
}

void PopupKit_Cancel(const PopupCtx& c) {
  const OEMDEV* saved = Sheet_GetSavedOEMDEV(c.page);
  if (saved && c.oemdev && saved != c.oemdev) std::memcpy(c.oemdev, saved, sizeof(OEMDEV));
  EndDialog(c.dialog, IDCANCEL);
}

BOOL PopupKit_MeasureItem(LPARAM lParam, std::initializer_list<int> controls, UINT height) {
  auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (!item) return FALSE;
  for (int id : controls)
    if (item->CtlID == UINT(id)) {
      item->itemHeight = height;
      return TRUE;
    }
  return FALSE;
}

const OptionRecord* PopupKit_ItemRow(const DRAWITEMSTRUCT* item) {
  return !item || item->itemID == UINT(-1) || item->itemData == ULONG_PTR(CB_ERR) || !item->itemData
             ? nullptr
             : reinterpret_cast<const OptionRecord*>(item->itemData);
}

BOOL PopupKit_DrawPictureRow(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row) {
  DrawItemBackground(item, 0);
  if (const OptionRecord* option = PopupKit_ItemRow(item)) {
    WCHAR text[96];
    OptionRowText(option, text, 96);
    DrawBitmapListItem32(item, imageId, maskId, row, text);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

void PopupKit_ReadOnly(const PopupCtx& c, std::initializer_list<int> controls) {
  if (Sheet_IsEditable(c.page)) return;
  for (int id : controls) EnableDlgItem(c.dialog, id, FALSE);
}

PopupChange::PopupChange(const PopupCtx& c, int controlId, HWND hintOwner)
    : c_(c), control_(controlId), hintOwner_(hintOwner) {}

PopupChange& PopupChange::Keep(FieldRef field) {
  if (!c_.oemdev || field.size == 0 || field.offset + field.size > sizeof(OEMDEV)) return *this;
  const BYTE* at = reinterpret_cast<const BYTE*>(c_.oemdev) + field.offset;
  kept_.emplace_back(field, std::vector<BYTE>(at, at + field.size));
  return *this;
}

bool PopupChange::Test() {
  const LONG answer = DoConstraints(0, c_.dialog, hintOwner_, DWORD(control_), -1, 0);
  if (answer != CST_RESULT_NO && answer != CST_RESULT_REFUSED) return true;
  for (const auto& [field, bytes] : kept_)
    std::memcpy(reinterpret_cast<BYTE*>(c_.oemdev) + field.offset, bytes.data(), field.size);
  return false;
}

bool PopupChange::Changed() const {
  for (const auto& [field, bytes] : kept_)
    if (std::memcmp(reinterpret_cast<const BYTE*>(c_.oemdev) + field.offset, bytes.data(), field.size) != 0)
      return true;
  return false;
}
