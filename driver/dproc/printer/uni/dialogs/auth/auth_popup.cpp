#include "dialogs/auth/auth_popup.h"

#include <dialog_ids.h>

#include <cstring>
#include <iterator>
#include <new>

#include "dialogs/auth/auth_dialog.h"
#include "records/oemdev_values.h"
#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "device/bidi/bidi.h"
#include "sheetui/cengine/constraint_engine.h"
#include "cipher/secure.h"
#include "uikit/cliptest/cliptest.h"
#include "stores/constraints/popup_context.h"
#include "stores/dispstr/dispstr.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/inputrules/inputrules.h"
#include "dialogs/launch/launch.h"
#include "stores/localize/localize.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "stores/modeldefs/model_defaults.h"
#include "uikit/msgbox/msgbox.h"
#include "records/devoption.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

constexpr DWORD kVerifyErrorUnits = 260;
constexpr ULONG_PTR kHelpContext = 13002;
constexpr DWORD kNoHelp = 0xFFFFFFFF;
// Every field leads to the dialog's topic; the hint pane has none.
const HelpIdPair HelpIdPairs[] = {
    {ctl::kAuthUserGroup, kHelpContext},
    {ctl::kAuthPublicUser, kHelpContext},
    {ctl::kAuthRecordUser, kHelpContext},
    {ctl::kAuthUserNameLabel, kHelpContext},
    {ctl::kAuthUserName, kHelpContext},
    {ctl::kAuthUserPassLabel, kHelpContext},
    {ctl::kAuthUserPass, kHelpContext},
    {ctl::kAuthServerButton, kHelpContext},
    {ctl::kAuthDeptGroup, kHelpContext},
    {ctl::kAuthDeptNameLabel, kHelpContext},
    {ctl::kAuthDeptName, kHelpContext},
    {ctl::kAuthDeptPassLabel, kHelpContext},
    {ctl::kAuthDeptPass, kHelpContext},
    {ctl::kAuthVerify, kHelpContext},
    {ctl::kHintIcon, kNoHelp},
    {ctl::kHintText, kNoHelp},
    {0, 0},
};

constexpr int kInputs[] = {ctl::kAuthPublicUser,   ctl::kAuthRecordUser, ctl::kAuthUserName, ctl::kAuthUserPass,
                           ctl::kAuthServerButton, ctl::kAuthDeptName,   ctl::kAuthDeptPass, ctl::kAuthVerify};

bool AccountTrackOn(const DevOption* option) {
  return !IsDevOptionSet(option, GetDeviceOptionTable(), "DevAccountTrack", "DevAccountTrack_Dis");
}

bool RecordUserChosen(HWND dialog) { return IsDlgButtonChecked(dialog, ctl::kAuthPublicUser) != BST_CHECKED; }

void AuthDlg_UpdateControls(HWND dialog, const AuthDialogData& d) {
  const DeviceDescription* desc = GetDeviceDescription();
  const LONG kind = GetDeviceAuthKind(d.option);
  const bool userAuth = kind >= 1 && kind <= 3;
  const bool accountTrack = AccountTrackOn(d.option);
  const bool recordUser = d.oem->nUserType == oemval::kUserRecorded;
  for (int id : {ctl::kAuthPublicUser, ctl::kAuthRecordUser}) AuthDialog_Enable(dialog, id, userAuth);
  for (int id : {ctl::kAuthUserNameLabel, ctl::kAuthUserName, ctl::kAuthUserPassLabel, ctl::kAuthUserPass})
    AuthDialog_Enable(dialog, id, userAuth && recordUser);
  const bool serverButton = desc && desc->AuthenticationServerSetting;
  AuthDialog_Show(dialog, ctl::kAuthServerButton, serverButton);
  AuthDialog_Enable(dialog, ctl::kAuthServerButton, serverButton && (kind == 2 || kind == 3));
  const bool department = accountTrack && !(userAuth && !recordUser);
  for (int id : {ctl::kAuthDeptNameLabel, ctl::kAuthDeptName, ctl::kAuthDeptPassLabel, ctl::kAuthDeptPass})
    AuthDialog_Enable(dialog, id, department);
  const bool verify = desc && desc->AuthenticationVerify;
  const bool cached = d.record && d.record->checkCached && d.record->capabilityCached;
  AuthDialog_Show(dialog, ctl::kAuthVerify, verify);
  AuthDialog_Enable(dialog, ctl::kAuthVerify, verify && cached && (userAuth || accountTrack));
  if (!d.editable)
    for (int id : kInputs) AuthDialog_Enable(dialog, id, false);
}

// Without public users the name and password rows take the radios' place.
void MoveUserRowsUp(HWND dialog) {
  RECT first{};
  GetWindowRect(GetDlgItem(dialog, ctl::kAuthPublicUser), &first);
  LONG shift = 0x7FFFFFFF;
  for (int id : {ctl::kAuthUserNameLabel, ctl::kAuthUserName, ctl::kAuthUserPassLabel, ctl::kAuthUserPass}) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    if (r.top - first.top < shift) shift = r.top - first.top;
  }
  if (shift <= 0 || shift == 0x7FFFFFFF) return;
  for (int id : {ctl::kAuthUserNameLabel, ctl::kAuthUserName, ctl::kAuthUserPassLabel, ctl::kAuthUserPass}) {
    HWND item = GetDlgItem(dialog, id);
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(item, r.left, r.top - shift, r.right - r.left, r.bottom - r.top, FALSE);
  }
}

BOOL AuthDlg_OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  AuthDialog_Attach(dialog, c.param);
  AuthDialogData d{};
  if (!AuthDialog_Data(dialog, &d)) return TRUE;
  static constexpr BYTE kAuthTypeOfKind[] = {1, 3, 2, 4};
  const LONG kind = GetDeviceAuthKind(d.option);
  WCHAR maker[64] = {};
  GetCompanyName(maker, 64);
  AuthReg_SetAuthType(d.printer, maker, kAuthTypeOfKind[kind >= 0 && kind <= 3 ? kind : 0]);

  AuthDialog_ApplyTexts(dialog, d, "Dlg_AuthenticationSetting", true);
  AuthDialog_Constraints(dialog, d, 0);
  DispHintControlEx(dialog, d.page, tpl::kAuthDept, FALSE);
  SendDlgItemMessageW(dialog, ctl::kAuthUserName, EM_LIMITTEXT, kAuthUserNameLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAuthUserPass, EM_LIMITTEXT, kAuthUserPassLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAuthDeptName, EM_LIMITTEXT, kAuthDeptNameLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAuthDeptPass, EM_LIMITTEXT, kAuthDeptPassLimit, 0);
  AuthDialog_SaveCopy(dialog, *d.oem);

  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->PublicUserAuthentication) {
    d.oem->nUserType = oemval::kUserRecorded;
    AuthDialog_Show(dialog, ctl::kAuthPublicUser, false);
    AuthDialog_Show(dialog, ctl::kAuthRecordUser, false);
    MoveUserRowsUp(dialog);
  }
  CheckRadioButton(dialog, ctl::kAuthPublicUser, ctl::kAuthRecordUser,
                   d.oem->nUserType == oemval::kUserRecorded ? ctl::kAuthRecordUser : ctl::kAuthPublicUser);
  WCHAR text[kAuthUserNameLimit + 1] = {};
  lstrcpynW(text, d.oem->szAuthUserName, kAuthUserNameLimit + 1);
  SetDlgItemTextW(dialog, ctl::kAuthUserName, text);
  lstrcpynW(text, d.oem->szDeptName, kAuthDeptNameLimit + 1);
  SetDlgItemTextW(dialog, ctl::kAuthDeptName, text);
  // Stored passwords are shown inside the sheet only; at print time the
  // fields start empty.
  if (!d.popup) {
    AuthDialog_ShowPassword(dialog, ctl::kAuthUserPass, d.printer, d.oem->szAuthUserPass, sizeof d.oem->szAuthUserPass,
                            d.oem->wAuthUserPassLen);
    AuthDialog_ShowPassword(dialog, ctl::kAuthDeptPass, d.printer, d.oem->szDeptPass, sizeof d.oem->szDeptPass,
                            d.oem->wDeptPassLen);
  }
  AuthDlg_UpdateControls(dialog, d);
  if (d.popup) {
    RECT desk{}, r{};
    GetWindowRect(GetDesktopWindow(), &desk);
    GetWindowRect(dialog, &r);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow(dialog, desk.left + (desk.right - desk.left - w) / 2, desk.top + (desk.bottom - desk.top - h) / 2, w,
               h, FALSE);
  }
  if (!desc || !desc->UserAuthentication_M)
    for (int id : {ctl::kAuthUserGroup, ctl::kAuthPublicUser, ctl::kAuthRecordUser, ctl::kAuthUserNameLabel,
                   ctl::kAuthUserName, ctl::kAuthUserPassLabel, ctl::kAuthUserPass, ctl::kAuthServerButton})
      AuthDialog_Show(dialog, id, false);
  return TRUE;
}

// The checks of OK and Verify; a failing field has shown its message and
// holds the focus.
bool FieldsPass(HWND dialog, const AuthDialogData& d) {
  const LONG kind = GetDeviceAuthKind(d.option);
  const bool userAuth = kind >= 1 && kind <= 3;
  if (userAuth && RecordUserChosen(dialog)) {
    if (!ValidateFieldText(dialog, d.page, ctl::kAuthUserName, FALSE, 0, 0, kAuthUserNameLimit)) return false;
    if (!ValidateFieldText(dialog, d.page, ctl::kAuthUserPass, FALSE, 0, 0, kAuthUserPassLimit)) return false;
  }
  if (AccountTrackOn(d.option)) {
    if (!ValidateFieldText(dialog, d.page, ctl::kAuthDeptName, FALSE, 0, 0, kAuthDeptNameLimit)) return false;
    if (!ValidateFieldText(dialog, d.page, ctl::kAuthDeptPass, FALSE, 0, 0, kAuthDeptPassLimit)) return false;
  }
  return true;
}

// The four fields as typed (Verify and the server dialog see them too);
// false when a password could not be kept (the user has been told why).
bool StoreTextFields(HWND dialog, const AuthDialogData& d) {
  AuthDialog_StoreText(dialog, ctl::kAuthUserName, d.oem->szAuthUserName, 81, kAuthUserNameLimit);
  AuthDialog_StoreText(dialog, ctl::kAuthDeptName, d.oem->szDeptName, 13, kAuthDeptNameLimit);
  return AuthDialog_StoreSecret(dialog, ctl::kAuthUserPass, kAuthUserPassLimit, d.printer, d.oem->szAuthUserPass,
                                sizeof d.oem->szAuthUserPass, &d.oem->wAuthUserPassLen) &&
         AuthDialog_StoreSecret(dialog, ctl::kAuthDeptPass, kAuthDeptPassLimit, d.printer, d.oem->szDeptPass,
                                sizeof d.oem->szDeptPass, &d.oem->wDeptPassLen);
}

bool StoreFields(HWND dialog, const AuthDialogData& d) {
  d.oem->nUserType = RecordUserChosen(dialog) ? oemval::kUserRecorded : oemval::kUserPublic;
  return StoreTextFields(dialog, d);
}

void OnVerify(HWND dialog, const AuthDialogData& d) {
  if (!FieldsPass(dialog, d) || !StoreFields(dialog, d)) return;
  char error[kVerifyErrorUnits] = {};
  const DWORD result =
      Bidi_VerifyLogin(dialog, d.printer, d.record, d.option, d.oem, error, kVerifyErrorUnits, FALSE);
  LPCWSTR text = FindMessageStr(LONG(result), error);
  if (!text || !text[0]) return;
  LPCWSTR caption = GetMessageStrById(8);
  ShowMessageBox(dialog, text, caption ? caption : u"", MB_OK | MB_ICONINFORMATION);
}

void OnUserType(HWND dialog, const AuthDialogData& d) {
  SettingChange change(d.oem, dialog, dialog, 0);
  change.Keep(d.oem->nUserType);
  d.oem->nUserType = RecordUserChosen(dialog) ? oemval::kUserRecorded : oemval::kUserPublic;
  const int radio =
      IsDlgButtonChecked(dialog, ctl::kAuthPublicUser) == BST_CHECKED ? ctl::kAuthPublicUser : ctl::kAuthRecordUser;
  if (change.Judge(AuthDialog_Constraints(dialog, d, DWORD(radio))))
    CheckRadioButton(dialog, ctl::kAuthPublicUser, ctl::kAuthRecordUser,
                     d.oem->nUserType == oemval::kUserRecorded ? ctl::kAuthRecordUser : ctl::kAuthPublicUser);
  DispHintControlEx(dialog, d.page, tpl::kAuthDept, FALSE);
  if (change.Changed()) AuthDialog_NotifyChanged(dialog, d);
  AuthDlg_UpdateControls(dialog, d);
}

void ClipTest(HWND dialog, DWORD mode) {
  static constexpr ClipTestItem kTexts[] = {
      {ctl::kAuthUserGroup, kClipGroupBox},
      {ctl::kAuthPublicUser, kClipRadioButton},
      {ctl::kAuthRecordUser, kClipRadioButton},
      {ctl::kAuthUserNameLabel, kClipStatic},
      {ctl::kAuthUserPassLabel, kClipStatic},
      {ctl::kAuthServerButton, kClipPushButton},
      {ctl::kAuthDeptGroup, kClipGroupBox},
      {ctl::kAuthDeptNameLabel, kClipStatic},
      {ctl::kAuthDeptPassLabel, kClipStatic},
      {ctl::kAuthVerify, kClipPushButton},
      {IDOK, kClipPushButton},
      {IDCANCEL, kClipPushButton},
      {ctl::kHelpButton, kClipPushButton},
  };
  AuthDialog_ClipTestTexts(dialog, mode, kTexts, std::size(kTexts));
}

void OnUserTypeClicked(HWND dialog, const AuthDialogData& d, int) { OnUserType(dialog, d); }

void OnServerSetting(HWND dialog, const AuthDialogData& d, int) {
  if (!StoreTextFields(dialog, d)) return;
  if (Popup_AuthServerSettingDlg(dialog, GetWindowLongPtrW(dialog, DWLP_USER)) == IDOK)
    AuthDialog_NotifyChanged(dialog, d);
  AuthDlg_UpdateControls(dialog, d);
}

void OnVerifyClicked(HWND dialog, const AuthDialogData& d, int) { OnVerify(dialog, d); }

bool Ok(const PopupCtx& c) {
  AuthDialogData d{};
  return AuthDialog_Data(c.dialog, &d) && FieldsPass(c.dialog, d) && StoreFields(c.dialog, d);
}

BOOL DrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) != ctl::kHintIcon) return FALSE;
  DrawHintIcon(c.dialog, item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kAuthPublicUser, BN_CLICKED, AuthDialog_Command<OnUserTypeClicked>},
    {ctl::kAuthRecordUser, BN_CLICKED, AuthDialog_Command<OnUserTypeClicked>},
    {ctl::kAuthUserName, EN_UPDATE, AuthDialog_Typed<kAuthUserNameLimit>},
    {ctl::kAuthUserPass, EN_UPDATE, AuthDialog_Typed<kAuthUserPassLimit>},
    {ctl::kAuthDeptName, EN_UPDATE, AuthDialog_Typed<kAuthDeptNameTypingLimit>},
    {ctl::kAuthDeptPass, EN_UPDATE, AuthDialog_Typed<kAuthDeptPassLimit>},
    {ctl::kAuthServerButton, kAnyCode, AuthDialog_Command<OnServerSetting>},
    {ctl::kAuthVerify, kAnyCode, AuthDialog_Command<OnVerifyClicked>},
    {ctl::kHelpButton, kAnyCode, AuthDialog_HelpButton<kHelpContext, ClipTest>},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kAuthDept,
    .source = PopupSource::Own,
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = AuthDlg_OnInitDialog,
    .commands = kCommands,
    .ok = Ok,
    .cancel = AuthDialog_Cancel,
    .drawItem = DrawItem,
    .destroy = AuthDialog_Destroy,
};

}  // namespace

LONG GetDeviceAuthKind(const DevOption* devOption) {
  const DeviceOptionTable* table = GetDeviceOptionTable();
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_Engin")) return 1;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) return 2;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV")) return 3;
  return 0;
}

bool AuthDlg_StorePassword(HANDLE printer, LPCWSTR text, BYTE* field, DWORD capacity, WORD* length) {
  std::memset(field, 0, capacity);
  *length = 0;
  // An empty password is kept as none: nothing to encipher, so it needs no key.
  if (!text || !text[0]) return true;
  BYTE buffer[128] = {};
  const DWORD room = capacity < sizeof buffer ? capacity : DWORD(sizeof buffer);
  const int bytes = WideCharToMultiByte(1252, 0, text, -1, reinterpret_cast<LPSTR>(buffer), 81, nullptr, nullptr);
  if (bytes > 0) buffer[bytes - 1 < 80 ? bytes - 1 : 80] = 0;
  const INT stored = EncryptPassword(printer, buffer, room);
  if (stored > 0) {
    std::memcpy(field, buffer, room);
    *length = WORD(stored);
  }
  SecureZero(buffer, sizeof buffer);
  return stored > 0;
}

INT_PTR Prc_AuthDeptSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

INT_PTR Popup_UserAuthenticDlg(vlmdrvxu::AuthPopupRequest* request) try {
  if (!request || !request->oemdev || !request->devOption || !request->printer) return IDCANCEL;
  auto* area = new (std::nothrow) PopupWorkArea{};
  if (!area) return 5;
  PopupCtx_Init(&area->context, POPUP_KIND_AUTHENTICATION, POPUP_AUTHENTICATION_SLOTS);
  PopupCtx_SetOwner(&area->context, POPUP_OWNER_WORK_AREA, area);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_OEMDEV, request->oemdev);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_DEVOPTION, request->devOption);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_PRINTER_HANDLE_ADDRESS, request->printer);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_FOURTH_RECORD, request->record);
  const INT_PTR result = MyDialogBox(GetDlgResInst(), GetActiveWindow(), tpl::kAuthDept, Prc_AuthDeptSettingDlgProc,
                                     reinterpret_cast<LPARAM>(&area->context));
  delete area;
  return result == IDOK ? IDOK : IDCANCEL;
} catch (...) {
  return ExportFailure(INT_PTR{-1});
}
