/*
 * Gives editor dialogs short calls to reach their sheet's settings, rules, lists and number
 * fields. The sheet is looked up from the dialog window on each call, so nothing is cached here.
 * PopupEdit_Open stores a copy of the settings, PopupEdit_End restores it on IDCANCEL and
 * PopupEdit_Close drops it; the copy must therefore outlive the call to PopupEdit_End.
 */
#include "sheetui/stampedit/popup_edit.h"

#include <dialog_ids.h>

#include <cstring>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "stores/localize/tables.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/numtext/numtext.h"

PROPSHEETPAGEW* PopupEdit_Open(HWND dialog) {
  PROPSHEETPAGEW* page = PopupEdit_Page(dialog);
  OEMDEV empty{};
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  // A sheet without settings still gets a copy, a zeroed one, so the slot is filled in either
  // case.
  PopupKit_KeepCopy(dialog, d ? *d : empty);
  return page;
}

PROPSHEETPAGEW* PopupEdit_Page(HWND dialog) { return Sheet_FromWindow(dialog); }

OEMDEV* PopupEdit_Settings(HWND dialog) { return Sheet_GetOEMDEV(PopupEdit_Page(dialog)); }

void PopupEdit_End(HWND dialog, INT_PTR result) {
  if (result == IDCANCEL) PopupKit_RestoreCopy(dialog, PopupEdit_Settings(dialog));
  EndDialog(dialog, result);
}

void PopupEdit_Close(HWND dialog) { PopupKit_DropCopy(dialog); }

bool PopupEdit_Editable(HWND dialog) { return Sheet_IsEditable(PopupEdit_Page(dialog)) != FALSE; }

bool PopupEdit_TakeDefaults(HWND dialog, std::span<const FieldRef> fields) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  const OEMDEV* q = Sheet_GetDefaultOEMDEV(PopupEdit_Page(dialog));
  if (!d || !q) return false;
  // A field of size 0 or one reaching past the end of OEMDEV is skipped without failing the call.
  for (const FieldRef& f : fields)
    if (f.size && f.offset + f.size <= sizeof(OEMDEV))
      std::memcpy(reinterpret_cast<BYTE*>(d) + f.offset, reinterpret_cast<const BYTE*>(q) + f.offset, f.size);
  return true;
}

void PopupEdit_Refresh(HWND dialog) { DoConstraints(0, dialog, nullptr, 0, -1, 0); }

bool PopupEdit_Hooks(WORD hookId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool common,
                     INT_PTR* result) {
  return PopupKit_PreProc(hookId, dialog, message, wParam, lParam, common, result) != FALSE;
}

void PopupEdit_Enable(HWND dialog, WORD rulesId, int control, bool enable) {
  // The rules are consulted only for a control the dialog really has.
  if (GetDlgItem(dialog, control)) EnableItemControl(dialog, rulesId, DWORD(control), GetSettingItemTable(), enable);
}

void PopupEdit_Show(HWND dialog, int control, bool show) {
  if (HWND item = GetDlgItem(dialog, control)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void PopupEdit_Focus(HWND dialog, int control) {
  if (HWND item = GetDlgItem(dialog, control)) SetFocus(item);
}

void PopupEdit_ApplyReadOnly(HWND dialog, const int* controls) { PopupKit_ReadOnly(dialog, controls); }

bool PopupEdit_Help(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const HelpIdPair* pairs,
                    DWORD context) {
  if (message == WM_COMMAND && LOWORD(wParam) == ctl::kHelpButton) {
    ShowHelp(dialog, HELP_CONTEXT, context);
    return true;
  }
  return (message == WM_HELP || message == WM_CONTEXTMENU) && ShowDialogContextHelp(message, wParam, lParam, pairs);
}

bool PopupEdit_PageStays(const PopupCtx&) { return false; }
void PopupEdit_PageIgnores(const PopupCtx&) {}

void PopupEdit_FillList(HWND dialog, int combo, const char* table, LONG id) {
  if (!GetDlgItem(dialog, combo)) return;
  if (const OptionRecord* rows = FindOptionRows(table)) PageKit_FillOptionCombo(dialog, combo, rows);
  // Runs even when the table was not found; the combo's rows are then left as they were.
  PageKit_SelectId(dialog, combo, id);
}

bool PopupEdit_ListId(HWND dialog, int combo, LONG* id) {
  const OptionRecord* row = PageKit_SelectedRow(dialog, combo);
  if (!row) return false;
  OptionRecord head;
  // Only the leading OptionRecord is taken, by a byte copy, so the row's full type and alignment
  // do not matter.
  std::memcpy(&head, row, sizeof head);
  *id = head.id;
  return true;
}

// Accepts plain digits only, so signs, blanks and an empty edit fail, and `value` is written only
// on success. The limit is tested after each digit, which keeps n from overflowing: 2147483648 is
// refused at its tenth digit.
bool PopupEdit_EditNumber(HWND dialog, int edit, LONG minimum, LONG maximum, LONG* value) {
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, edit, text, 16);
  if (!text[0]) return false;
  long long n = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    n = n * 10 + (*p - u'0');
    if (n > 0x7FFFFFFF) return false;
  }
  if (n < minimum || n > maximum) return false;
  *value = LONG(n);
  return true;
}

void PopupEdit_CutToDigits(HWND dialog, int edit) { PopupKit_CutToNumber(dialog, edit, false, false); }

int DecimalDigits(LONG value) {
  int digits = 1;
  // The magnitude is taken in unsigned arithmetic because the lowest LONG has no positive
  // counterpart: -2147483648 gives 10 digits. For -120 the loop goes 120, 12, 1 and returns 3.
  for (unsigned long v = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
       v >= 10; v /= 10)
    ++digits;
  return digits;
}
