#include "sheetui/stampedit/popup_edit.h"

#include <map>
#include <memory>
#include <mutex>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/pagekit/option_controls.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/numtext/numtext.h"

namespace {

// The copies of the dialogs now open, by window: a copy belongs to its
// dialog, never to the sheet, so nested dialogs each keep their own.
struct Copies {
  std::mutex lock;
  std::map<HWND, std::unique_ptr<OEMDEV>> byDialog;
};
Copies& TheCopies() {
  static Copies copies;
  return copies;
}

}  // namespace

PROPSHEETPAGEW* PopupEdit_Open(HWND dialog, LPARAM param) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  PROPSHEETPAGEW* page = PopupEdit_Page(dialog);
  auto copy = std::make_unique<OEMDEV>();
  if (const OEMDEV* d = Sheet_GetOEMDEV(page)) std::memcpy(copy.get(), d, sizeof(OEMDEV));
  Copies& c = TheCopies();
  std::lock_guard<std::mutex> guard(c.lock);
  c.byDialog[dialog] = std::move(copy);
  return page;
}

PROPSHEETPAGEW* PopupEdit_Page(HWND dialog) { return Sheet_FromWindow(dialog); }

OEMDEV* PopupEdit_Settings(HWND dialog) { return Sheet_GetOEMDEV(PopupEdit_Page(dialog)); }

void PopupEdit_End(HWND dialog, INT_PTR result) {
  if (result == IDCANCEL) {
    Copies& c = TheCopies();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.byDialog.find(dialog);
    OEMDEV* d = PopupEdit_Settings(dialog);
    if (it != c.byDialog.end() && d) std::memcpy(d, it->second.get(), sizeof(OEMDEV));
  }
  EndDialog(dialog, result);
}

void PopupEdit_Close(HWND dialog) {
  Copies& c = TheCopies();
  std::lock_guard<std::mutex> guard(c.lock);
  c.byDialog.erase(dialog);
}

bool PopupEdit_Editable(HWND dialog) { return Sheet_IsEditable(PopupEdit_Page(dialog)) != FALSE; }

bool PopupEdit_Judge(HWND dialog, int control, const OEMDEV& before) {
  const LONG result = DoConstraints(0, dialog, nullptr, DWORD(control), -1, 0);
  if (result != CST_RESULT_NO && result != CST_RESULT_REFUSED) return true;
  if (OEMDEV* d = PopupEdit_Settings(dialog)) std::memcpy(d, &before, sizeof before);
  return false;
}

void PopupEdit_Refresh(HWND dialog) { DoConstraints(0, dialog, nullptr, 0, -1, 0); }

bool PopupEdit_Hooks(WORD hookId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool common,
                     INT_PTR* result) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(hookId, dialog, message, wParam, lParam, &handled);
  if (handled) {
    *result = answer;
    return true;
  }
  if (common) CommonDlgPreProc(dialog, message, wParam, lParam);
  return false;
}

void PopupEdit_Enable(HWND dialog, WORD rulesId, int control, bool enable) {
  if (GetDlgItem(dialog, control)) EnableItemControl(dialog, rulesId, DWORD(control), GetSettingItemTable(), enable);
}

void PopupEdit_Show(HWND dialog, int control, bool show) {
  if (HWND item = GetDlgItem(dialog, control)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void PopupEdit_ApplyReadOnly(HWND dialog, const int* controls) {
  if (PopupEdit_Editable(dialog)) return;
  for (; *controls; ++controls)
    if (HWND item = GetDlgItem(dialog, *controls)) EnableWindow(item, FALSE);
}

bool PopupEdit_Help(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const HelpIdPair* pairs,
                    DWORD context) {
  if (message == WM_COMMAND && LOWORD(wParam) == 9) {
    ShowHelp(dialog, HELP_CONTEXT, context);
    return true;
  }
  return (message == WM_HELP || message == WM_CONTEXTMENU) && ShowDialogContextHelp(message, wParam, lParam, pairs);
}

const OptionRecord* StampTable(const char* name) {
  const LocalizedTable* t = FindLocalizedTable(name);
  return t && t->kind == TableKind::Options ? reinterpret_cast<const OptionRecord*>(t->rows) : nullptr;
}

void PopupEdit_FillList(HWND dialog, int combo, const char* table, LONG id) {
  if (!GetDlgItem(dialog, combo)) return;
  if (const OptionRecord* rows = StampTable(table)) PageKit_FillOptionCombo(dialog, combo, rows);
  PageKit_SelectId(dialog, combo, id);
}

bool PopupEdit_ListId(HWND dialog, int combo, LONG* id) {
  const OptionRecord* row = PageKit_SelectedRow(dialog, combo);
  if (!row) return false;
  OptionRecord head;
  std::memcpy(&head, row, sizeof head);
  *id = head.id;
  return true;
}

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

void PopupEdit_CutToDigits(HWND dialog, int edit) {
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, edit, text, 16);
  for (const WCHAR* p = text; *p; ++p)
    if (*p < u'0' || *p > u'9') {
      TruncateToNumericText(dialog, edit, text, FALSE, FALSE);
      return;
    }
}

int DecimalDigits(LONG value) {
  int digits = 1;
  for (unsigned long v = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
       v >= 10; v /= 10)
    ++digits;
  return digits;
}
