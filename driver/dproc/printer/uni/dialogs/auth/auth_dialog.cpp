#include "dialogs/auth/auth_dialog.h"

#include <cstring>
#include <memory>

#include "dialogs/auth/auth_popup.h"
#include "stores/auth/password_setup.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/popupkit/popup_def.h"
#include "cipher/secure.h"
#include "uikit/cliptest/cliptest.h"
#include "stores/constraints/popup_context.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"

AuthDialogState::~AuthDialogState() {
  if (copy) SecureZero(copy.get(), sizeof(OEMDEV));
}

AuthDialogState* AuthDialog_State(HWND dialog) { return PopupKit_State<AuthDialogState>(dialog); }

void AuthDialog_Attach(HWND dialog, LPARAM param) {
  if (PopupCtx_FromHandle(reinterpret_cast<void*>(param), POPUP_KIND_AUTHENTICATION)) PopupCtx_MarkWindow(dialog);
}

bool AuthDialog_Data(HWND dialog, AuthDialogData* out) {
  *out = AuthDialogData{};
  void* param = reinterpret_cast<void*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!param) return false;
  if (PopupCtx_IsPopupWindow(dialog)) {
    auto* context = PopupCtx_FromHandle(param, POPUP_KIND_AUTHENTICATION);
    if (!context) return false;
    auto* printer = static_cast<HANDLE*>(PopupCtx_GetSlot(context, POPUP_SLOT_PRINTER_HANDLE_ADDRESS));
    out->oem = static_cast<OEMDEV*>(PopupCtx_GetSlot(context, POPUP_SLOT_OEMDEV));
    out->option = static_cast<DevOption*>(PopupCtx_GetSlot(context, POPUP_SLOT_DEVOPTION));
    out->printer = printer ? *printer : nullptr;
    out->record = static_cast<QapiComRecord*>(PopupCtx_GetSlot(context, POPUP_SLOT_FOURTH_RECORD));
    out->popup = true;
    out->editable = true;
  } else {
    auto* page = static_cast<PROPSHEETPAGEW*>(param);
    out->page = page;
    out->oem = Sheet_GetOEMDEV(page);
    out->option = Sheet_GetDevOption(page);
    out->printer = Sheet_GetPrinter(page);
    UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
    out->record = native ? static_cast<QapiComRecord*>(native->pDeviceSession) : nullptr;
    out->editable = Sheet_IsEditable(page) != FALSE;
  }
  return out->oem && out->option;
}

void AuthDialog_SaveCopy(HWND dialog, const OEMDEV& oem) {
  AuthDialogState* state = AuthDialog_State(dialog);
  if (!state) return;
  AuthDialog_DropCopy(dialog);
  state->copy = std::make_unique<OEMDEV>(oem);
}

bool AuthDialog_RestoreCopy(HWND dialog, OEMDEV* oem) {
  const AuthDialogState* state = AuthDialog_State(dialog);
  if (!state || !state->copy) return false;
  *oem = *state->copy;
  return true;
}

void AuthDialog_DropCopy(HWND dialog) {
  AuthDialogState* state = AuthDialog_State(dialog);
  if (!state || !state->copy) return;
  SecureZero(state->copy.get(), sizeof(OEMDEV));
  state->copy.reset();
}

void AuthDialog_CorrectTyped(HWND dialog, const AuthDialogData& d, int id, int limit) {
  CorrectFieldText(dialog, d.page, id, FALSE, 0, 0, limit);
}

void AuthDialog_Cancel(const PopupCtx& c) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) AuthDialog_RestoreCopy(c.dialog, d.oem);
  EndDialog(c.dialog, IDCANCEL);
}

void AuthDialog_Destroy(const PopupCtx& c) { AuthDialog_DropCopy(c.dialog); }

void AuthDialog_ApplyTexts(HWND dialog, const AuthDialogData& d, const char* tableName, bool driverTitle) {
  const LocalizedTable* table = FindLocalizedTable(tableName);
  if (!table || !table->rows) return;
  const auto* items = reinterpret_cast<const DispStringItem*>(table->rows);
  ReplaceDlgDispString(dialog, items);
  if (!driverTitle || !d.popup || !items[0].text[0]) return;
  WCHAR driver[MAX_PATH] = {};
  GetDriverNameText(d.printer, driver, MAX_PATH);
  WCHAR title[MAX_PATH + DISP_STRING_TEXT_UNITS + 1] = {};
  VlmFormatW(title, sizeof title / sizeof title[0], u"%s %s", driver, items[0].text);
  SetWindowTextW(dialog, title);
}

LONG AuthDialog_Constraints(HWND dialog, const AuthDialogData& d, DWORD controlId) {
  if (d.popup) return CST_RESULT_NONE;
  // No installable option changed here (-1): 0 would name the model's first
  // option, and every rule whose subject is not that option would be skipped.
  return DoConstraints(0, dialog, dialog, controlId, -1, 0);
}

void AuthDialog_NotifyChanged(HWND dialog, const AuthDialogData& d) {
  if (d.popup) return;
  // A modal dialog is owned by the sheet frame rather than by the page that
  // opened it; the frame names its current page.
  HWND owner = GetParent(dialog);
  if (!owner) return;
  HWND page = owner, sheet = GetParent(owner);
  if (!(GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD)) {
    sheet = owner;
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  if (sheet && page) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void AuthDialog_ShowPassword(HWND dialog, int id, HANDLE printer, const BYTE* field, DWORD capacity, WORD length) {
  BYTE plain[128] = {};
  WCHAR text[129] = {};
  const DWORD room = capacity < sizeof plain ? capacity : DWORD(sizeof plain);
  std::memcpy(plain, field, room);
  if (length > 0 && DecryptPassword(printer, plain, length, room) > 0) {
    plain[sizeof plain - 1] = 0;
    MultiByteToWideChar(1252, 0, reinterpret_cast<LPCSTR>(plain), -1, text, 129);
  }
  SetDlgItemTextW(dialog, id, text);
  SecureZero(plain, sizeof plain);
  SecureZero(text, sizeof text);
}

void AuthDialog_StoreText(HWND dialog, int id, WCHAR* field, size_t units, int limit) {
  WCHAR text[128] = {};
  if (limit > 127) limit = 127;
  GetDlgItemTextW(dialog, id, text, limit + 1);
  std::memset(field, 0, units * sizeof(WCHAR));
  lstrcpynW(field, text, limit + 1 < int(units) ? limit + 1 : int(units));
}

bool AuthDialog_StoreSecret(HWND dialog, int id, int limit, HANDLE printer, BYTE* field, DWORD capacity,
                            WORD* length) {
  WCHAR secret[128] = {};
  if (limit > 127) limit = 127;
  GetDlgItemTextW(dialog, id, secret, limit + 1);
  const bool kept = AuthDlg_StorePassword(printer, secret, field, capacity, length);
  SecureZero(secret, sizeof secret);
  if (kept) return true;
  TellPasswordNotKept(dialog);
  SetFocus(GetDlgItem(dialog, id));
  return false;
}

void AuthDialog_Help(HWND dialog, const AuthDialogData& d, ULONG_PTR helpContext,
                     void (*clipTest)(HWND dialog, DWORD mode)) {
  const DWORD mode = ClipTest_IsEnabled(d.page, d.printer);
  if (mode && clipTest) {
    clipTest(dialog, mode);
    return;
  }
  ShowHelp(dialog, HELP_CONTEXT, helpContext);
}

void AuthDialog_ClipTestTexts(HWND dialog, DWORD mode, const ClipTestItem* items, size_t count, int comboId,
                              int comboLabelId) {
  WCHAR caption[DISP_STRING_TEXT_UNITS + MAX_PATH] = {};
  GetWindowTextW(dialog, caption, int(sizeof caption / sizeof caption[0]));
  ClipTest_Banner(caption, TRUE);
  for (size_t i = 0; i < count; ++i) ClipTest_CheckText(dialog, items[i].controlId, items[i].kind, 0, mode);
  if (comboId && !IsDlgItemHidden(dialog, comboId)) {
    WCHAR label[DISP_STRING_TEXT_UNITS] = {};
    if (comboLabelId) GetDlgItemTextW(dialog, comboLabelId, label, DISP_STRING_TEXT_UNITS);
    ClipTest_CheckComboItems(dialog, comboId, label, 0, mode);
  }
  ClipTest_Banner(caption, FALSE);
}
