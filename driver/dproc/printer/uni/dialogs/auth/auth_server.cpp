// The "Authentication Server Setting" dialog: the server of the user's
// authentication and, for an intermediate server, tree or domain, expense
// code and its password.
#include "dialogs/auth/auth_server.h"

#include <dialog_ids.h>

#include <cstddef>
#include <cstring>
#include <iterator>

#include "dialogs/auth/auth_dialog.h"
#include "dialogs/auth/auth_popup.h"
#include "stores/auth/password_setup.h"
#include "cipher/secure.h"
#include "uikit/cliptest/cliptest.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/constraints/popup_context.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "uikit/uictl/marked_combo.h"
#include "uikit/uictl/uictl.h"
#include "model/device_description.h"
#include "device/qapi/qapi_session.h"
#include "records/devoption.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

constexpr int kTreeLimit = 80, kExpenseLimit = 8, kExpensePassLimit = 8;
constexpr ULONG_PTR kHelpContext = 13200;
const HelpIdPair HelpIdPairs[] = {
    {ctl::kAuthServerLabel, kHelpContext},
    {ctl::kAuthServerList, kHelpContext},
    {ctl::kAuthTreeLabel, kHelpContext},
    {ctl::kAuthTree, kHelpContext},
    {ctl::kAuthExpenseLabel, kHelpContext},
    {ctl::kAuthExpense, kHelpContext},
    {ctl::kAuthExpensePassLabel, kHelpContext},
    {ctl::kAuthExpensePass, kHelpContext},
    {0, 0},
};
constexpr DWORD kDeviceNameUnits = 48;
constexpr UINT kServerItemHeight = 16;

// The server rows: an option row, its display name and a byte that marks a
// name the device reported. Rows of 145 bytes leave the name unaligned: it
// is read and written by copy.
#pragma pack(push, 1)
struct ServerRow {
  OptionRecord head;
  BYTE name[96];
  BYTE fromDevice;
};
#pragma pack(pop)
static_assert(sizeof(ServerRow) == 145);
// The list draws these rows with the shared marked-row painter.
static_assert(offsetof(ServerRow, name) == offsetof(MarkedOptionRow, displayName) &&
              offsetof(ServerRow, fromDevice) == offsetof(MarkedOptionRow, deviceMark));
constexpr DWORD kRowNameUnits = 48;

void RowName(const ServerRow& row, WCHAR (&out)[kRowNameUnits + 1]) {
  std::memcpy(out, row.name, sizeof row.name);
  out[kRowNameUnits] = 0;
}

ServerRow* ServerRows(DWORD* count) {
  const LocalizedTable* table = FindLocalizedTable("ServerSetting");
  *count = 0;
  if (!table || !table->rows || table->rowSize != sizeof(ServerRow)) return nullptr;
  auto* rows = reinterpret_cast<ServerRow*>(table->rows);
  while (*count < table->rowCount && rows[*count].head.keyword[0]) ++*count;
  return rows;
}

void AuthSvDlg_UpdateControls(HWND dialog, const AuthDialogData& d) {
  const DeviceDescription* desc = GetDeviceDescription();
  const bool interim = GetDeviceAuthKind(d.option) == 3 && desc && desc->InterimAuthenticSetting;
  struct Group {
    int label, edit;
    bool shown;
  };
  const Group groups[] = {{ctl::kAuthTreeLabel, ctl::kAuthTree, desc && desc->TreeDomainName},
                          {ctl::kAuthExpenseLabel, ctl::kAuthExpense, desc && desc->ExpenseCode},
                          {ctl::kAuthExpensePassLabel, ctl::kAuthExpensePass, desc && desc->ExpenseCodePassword}};
  for (const Group& g : groups)
    for (int id : {g.label, g.edit}) {
      AuthDialog_Enable(dialog, id, interim && d.editable);
      AuthDialog_Show(dialog, id, g.shown);
    }
  if (!d.editable) AuthDialog_Enable(dialog, ctl::kAuthServerList, false);
}

// The work area whose block holds the list's tooltip: a popup's own (the
// owner of the context it was opened with), or the sheet's. Whatever block
// the work area held before the dialog is put back when it closes, so a
// page's own list tooltips survive it.
UIWorkAreaNative* ListTipWorkArea(HWND dialog, const AuthDialogData& d) {
  if (d.popup) {
    auto* context =
        PopupCtx_FromHandle(reinterpret_cast<void*>(GetWindowLongPtrW(dialog, DWLP_USER)), POPUP_KIND_AUTHENTICATION);
    auto* area = context ? static_cast<PopupWorkArea*>(PopupCtx_GetOwner(context, POPUP_OWNER_WORK_AREA)) : nullptr;
    return area ? &area->head : nullptr;
  }
  return d.page ? Sheet_GetWorkAreaNative(d.page) : nullptr;
}

void SubclassServerList(HWND dialog, const AuthDialogData& d) {
  UIWorkAreaNative* work = ListTipWorkArea(dialog, d);
  AuthDialogState* state = AuthDialog_State(dialog);
  if (!work || !state) return;
  state->listTipTaken = true;
  state->earlierListTip = work->pCbListTip;
  work->pCbListTip = nullptr;
  if (CbListTip_Alloc(work, dialog, 1)) CbListTip_Subclass(work, dialog, ctl::kAuthServerList, d.popup ? 1 : 0);
}

void UnsubclassServerList(HWND dialog, const AuthDialogData& d) {
  AuthDialogState* state = AuthDialog_State(dialog);
  if (!state || !state->listTipTaken) return;
  if (UIWorkAreaNative* work = ListTipWorkArea(dialog, d)) {
    CbListTip_Unsubclass(work, dialog);
    work->pCbListTip = state->earlierListTip;
  }
  state->listTipTaken = false;
}

void ClipTest(HWND dialog, DWORD mode) {
  static constexpr ClipTestItem kTexts[] = {
      {ctl::kAuthServerLabel, kClipStatic},
      {ctl::kAuthTreeLabel, kClipStatic},
      {ctl::kAuthExpenseLabel, kClipStatic},
      {ctl::kAuthExpensePassLabel, kClipStatic},
      {IDOK, kClipPushButton},
      {IDCANCEL, kClipPushButton},
      {ctl::kHelpButton, kClipPushButton},
  };
  AuthDialog_ClipTestTexts(dialog, mode, kTexts, std::size(kTexts), ctl::kAuthServerList, ctl::kAuthServerLabel);
}

BOOL AuthSvDlg_OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  const LPARAM param = c.param;
  AuthDialog_Attach(dialog, param);
  AuthDialogData d{};
  if (!AuthDialog_Data(dialog, &d)) return TRUE;
  if (d.record && d.record->capabilityCached && d.record->capability)
    AuthSvDlg_MergeDeviceServers(d.record->capability);
  AuthDialog_ApplyTexts(dialog, d, "Dlg_AuthenticationSVSetting", false);
  AuthDialog_Constraints(dialog, d, 0);
  SendDlgItemMessageW(dialog, ctl::kAuthTree, EM_LIMITTEXT, kTreeLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAuthExpense, EM_LIMITTEXT, kExpenseLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAuthExpensePass, EM_LIMITTEXT, kExpensePassLimit, 0);
  AuthDialog_SaveCopy(dialog, *d.oem);
  AuthSvDlg_FillServerList(dialog, d.oem->nAuthServer);
  WCHAR text[kTreeLimit + 1] = {};
  lstrcpynW(text, d.oem->szAuthDomainName, kTreeLimit + 1);
  SetDlgItemTextW(dialog, ctl::kAuthTree, text);
  lstrcpynW(text, d.oem->szExpenseCode, kExpenseLimit + 1);
  SetDlgItemTextW(dialog, ctl::kAuthExpense, text);
  AuthDialog_ShowPassword(dialog, ctl::kAuthExpensePass, d.printer, d.oem->szExpensePass, sizeof d.oem->szExpensePass,
                          d.oem->wExpensePassLen);
  AuthSvDlg_UpdateControls(dialog, d);
  SubclassServerList(dialog, d);
  return TRUE;
}

bool Ok(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  AuthDialogData d{};
  if (!AuthDialog_Data(dialog, &d)) return false;
  if (!ValidateFieldText(dialog, d.page, ctl::kAuthTree, FALSE, 0, 0, kTreeLimit) ||
      !ValidateFieldText(dialog, d.page, ctl::kAuthExpense, FALSE, 0, 0, kExpenseLimit) ||
      !ValidateFieldText(dialog, d.page, ctl::kAuthExpensePass, FALSE, 0, 0, kExpensePassLimit))
    return false;
  const LRESULT chosen = ComboGetCurSel(dialog, ctl::kAuthServerList);
  const LRESULT row = chosen == CB_ERR ? CB_ERR : ComboGetItemData(dialog, ctl::kAuthServerList, int(chosen));
  if (row && row != CB_ERR) d.oem->nAuthServer = WORD(reinterpret_cast<const ServerRow*>(row)->head.id);
  AuthDialog_StoreText(dialog, ctl::kAuthTree, d.oem->szAuthDomainName, 81, kTreeLimit);
  AuthDialog_StoreText(dialog, ctl::kAuthExpense, d.oem->szExpenseCode, 9, kExpenseLimit);
  return AuthDialog_StoreSecret(dialog, ctl::kAuthExpensePass, kExpensePassLimit, d.printer, d.oem->szExpensePass,
                                sizeof d.oem->szExpensePass, &d.oem->wExpensePassLen);
}

void OnListClosed(HWND dialog, const AuthDialogData& d, int) { CbListTip_DestroyTip(ListTipWorkArea(dialog, d)); }

BOOL DrawItem(const PopupCtx&, const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlID != UINT(ctl::kAuthServerList)) return FALSE;
  DrawMarkedIconComboItem(item);
  return TRUE;
}

BOOL MeasureItem(MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlID != UINT(ctl::kAuthServerList)) return FALSE;
  item->itemHeight = kServerItemHeight;
  return TRUE;
}

void Destroy(const PopupCtx& c) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) UnsubclassServerList(c.dialog, d);
  AuthDialog_DropCopy(c.dialog);
}

const PopupCommand kCommands[] = {
    {ctl::kAuthTree, EN_UPDATE, AuthDialog_Typed<kTreeLimit>},
    {ctl::kAuthExpense, EN_UPDATE, AuthDialog_Typed<kExpenseLimit>},
    {ctl::kAuthExpensePass, EN_UPDATE, AuthDialog_Typed<kExpenseLimit>},
    {ctl::kAuthServerList, CBN_CLOSEUP, AuthDialog_Command<OnListClosed>},
    {ctl::kHelpButton, kAnyCode, AuthDialog_HelpButton<kHelpContext, ClipTest>},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kAuthServer,
    .source = PopupSource::Own,
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = AuthSvDlg_OnInitDialog,
    .commands = kCommands,
    .ok = Ok,
    .cancel = AuthDialog_Cancel,
    .drawItem = DrawItem,
    .measureItem = MeasureItem,
    .destroy = Destroy,
};

}  // namespace

void AuthSvDlg_MergeDeviceServers(const DeviceCapability* capability) {
  DWORD count = 0;
  ServerRow* rows = ServerRows(&count);
  if (!rows || !capability) return;
  SHORT reported = capability->serverCount;
  if (reported < 0) reported = 0;
  if (reported > SHORT(sizeof capability->servers / sizeof capability->servers[0]))
    reported = SHORT(sizeof capability->servers / sizeof capability->servers[0]);
  SHORT next = 0;
  for (DWORD i = 0; i < count && next < reported; ++i) {
    const DeviceServerEntry& entry = capability->servers[next];
    if (rows[i].head.id != entry.number) continue;
    char name[sizeof entry.name + 1] = {};
    std::memcpy(name, entry.name, sizeof entry.name);
    WCHAR wide[kDeviceNameUnits + 1] = {};
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, kDeviceNameUnits + 1);
    wide[kRowNameUnits - 1] = 0;
    std::memset(rows[i].name, 0, sizeof rows[i].name);
    std::memcpy(rows[i].name, wide, 2 * size_t(lstrlenW(wide)));
    rows[i].fromDevice = 1;
    ++next;
  }
}

void AuthSvDlg_FillServerList(HWND dialog, WORD selectedRow) {
  ComboResetContent(dialog, ctl::kAuthServerList);
  DWORD count = 0;
  const ServerRow* rows = ServerRows(&count);
  for (DWORD i = 0; rows && i < count; ++i) {
    WCHAR name[kRowNameUnits + 1];
    RowName(rows[i], name);
    if (rows[i].fromDevice && !name[0]) continue;
    const LRESULT at = ComboAddMarkedRow(dialog, ctl::kAuthServerList, &rows[i]);
    if (at >= 0 && rows[i].head.id == LONG(selectedRow)) ComboSetCurSel(dialog, ctl::kAuthServerList, int(at));
  }
}

INT_PTR Prc_AuthServerSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}
