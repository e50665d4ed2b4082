#include "dialogs/auth/auth_popup.h"

#include <cstring>
#include <iterator>
#include <new>

#include "dialogs/auth/auth_dialog.h"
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
#include "stores/inputrules/inputrules.h"
#include "dialogs/launch/launch.h"
#include "stores/localize/localize.h"
#include "uikit/mdlib/model_calls.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "stores/modeldefs/model_defaults.h"
#include "uikit/msgbox/msgbox.h"
#include "records/devoption.h"
#include "state/state.h"

namespace {

enum : int {
  kGroupUser = 2172,
  kPublicUser = 1871,
  kRecordUser = 1872,
  kUserNameLabel = 1873,
  kUserName = 1874,
  kUserPassLabel = 2173,
  kUserPass = 2028,
  kServerSetting = 2174,
  kDeptName = 1870,
  kDeptNameLabel = 1876,
  kDeptPassLabel = 2176,
  kDeptPass = 2029,
  kVerify = 2177,
  kHintIcon = 1015,
  kHintText = 1016,
  kHelp = 9,
};
constexpr WORD kTemplate = 2171;
constexpr int kUserNameLimit = 80, kUserPassLimit = 64, kDeptNameLimit = 12, kDeptPassLimit = 8;
// While typing the department name is cut at the user name's length; its own
// limit is the edit's and OK's.
constexpr int kDeptNameTypingLimit = 80;
constexpr DWORD kVerifyErrorUnits = 260;
constexpr ULONG_PTR kHelpContext = 13002;
constexpr DWORD kNoHelp = 0xFFFFFFFF;
// Every field leads to the dialog's topic; the hint pane has none.
const HelpIdPair kHelpPairs[] = {
    {kGroupUser, kHelpContext},     {kPublicUser, kHelpContext},    {kRecordUser, kHelpContext},
    {kUserNameLabel, kHelpContext}, {kUserName, kHelpContext},      {kUserPassLabel, kHelpContext},
    {kUserPass, kHelpContext},      {kServerSetting, kHelpContext}, {2175, kHelpContext},
    {kDeptNameLabel, kHelpContext}, {kDeptName, kHelpContext},      {kDeptPassLabel, kHelpContext},
    {kDeptPass, kHelpContext},      {kVerify, kHelpContext},        {kHintIcon, kNoHelp},
    {kHintText, kNoHelp},           {0, 0},
};

constexpr int kInputs[] = {kPublicUser, kRecordUser, kUserName, kUserPass, kServerSetting, kDeptName, kDeptPass,
                           kVerify};

bool AccountTrackOn(const DevOption* option) {
  return !IsDevOptionSet(option, GetDeviceOptionTable(), "DevAccountTrack", "DevAccountTrack_Dis");
}

bool RecordUserChosen(HWND dialog) { return IsDlgButtonChecked(dialog, kPublicUser) != BST_CHECKED; }

void UpdateControls(HWND dialog, const AuthDialogData& d) {
  const DeviceDescription* desc = GetDeviceDescription();
  const LONG kind = GetDeviceAuthKind(d.option);
  const bool userAuth = kind >= 1 && kind <= 3;
  const bool accountTrack = AccountTrackOn(d.option);
  const bool recordUser = d.oem->nUserType == 1;
  for (int id : {kPublicUser, kRecordUser}) AuthDialog_Enable(dialog, id, userAuth);
  for (int id : {kUserNameLabel, kUserName, kUserPassLabel, kUserPass})
    AuthDialog_Enable(dialog, id, userAuth && recordUser);
  const bool serverButton = desc && desc->AuthenticationServerSetting;
  AuthDialog_Show(dialog, kServerSetting, serverButton);
  AuthDialog_Enable(dialog, kServerSetting, serverButton && (kind == 2 || kind == 3));
  const bool department = accountTrack && !(userAuth && !recordUser);
  for (int id : {kDeptNameLabel, kDeptName, kDeptPassLabel, kDeptPass}) AuthDialog_Enable(dialog, id, department);
  const bool verify = desc && desc->AuthenticationVerify;
  const bool cached = d.record && d.record->checkCached && d.record->capabilityCached;
  AuthDialog_Show(dialog, kVerify, verify);
  AuthDialog_Enable(dialog, kVerify, verify && cached && (userAuth || accountTrack));
  if (!d.editable)
    for (int id : kInputs) AuthDialog_Enable(dialog, id, false);
}

// Without public users the name and password rows take the radios' place.
void MoveUserRowsUp(HWND dialog) {
  RECT first{};
  GetWindowRect(GetDlgItem(dialog, kPublicUser), &first);
  LONG shift = 0x7FFFFFFF;
  for (int id : {kUserNameLabel, kUserName, kUserPassLabel, kUserPass}) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    if (r.top - first.top < shift) shift = r.top - first.top;
  }
  if (shift <= 0 || shift == 0x7FFFFFFF) return;
  for (int id : {kUserNameLabel, kUserName, kUserPassLabel, kUserPass}) {
    HWND item = GetDlgItem(dialog, id);
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(item, r.left, r.top - shift, r.right - r.left, r.bottom - r.top, FALSE);
  }
}

void OnInitDialog(HWND dialog, LPARAM param) {
  AuthDialog_Attach(dialog, param);
  AuthDialogData d{};
  if (!AuthDialog_Data(dialog, &d)) return;
  static constexpr BYTE kAuthTypeOfKind[] = {1, 3, 2, 4};
  const LONG kind = GetDeviceAuthKind(d.option);
  WCHAR maker[64] = {};
  GetCompanyName(maker, 64);
  AuthReg_SetAuthType(d.printer, maker, kAuthTypeOfKind[kind >= 0 && kind <= 3 ? kind : 0]);

  AuthDialog_ApplyTexts(dialog, d, "Dlg_AuthenticationSetting", true);
  AuthDialog_Constraints(dialog, d, 0);
  DispHintControlEx(dialog, d.page, kTemplate, FALSE);
  SendDlgItemMessageW(dialog, kUserName, EM_LIMITTEXT, kUserNameLimit, 0);
  SendDlgItemMessageW(dialog, kUserPass, EM_LIMITTEXT, kUserPassLimit, 0);
  SendDlgItemMessageW(dialog, kDeptName, EM_LIMITTEXT, kDeptNameLimit, 0);
  SendDlgItemMessageW(dialog, kDeptPass, EM_LIMITTEXT, kDeptPassLimit, 0);
  AuthDialog_SaveCopy(dialog, *d.oem);

  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->PublicUserAuthentication) {
    d.oem->nUserType = 1;
    AuthDialog_Show(dialog, kPublicUser, false);
    AuthDialog_Show(dialog, kRecordUser, false);
    MoveUserRowsUp(dialog);
  }
  CheckRadioButton(dialog, kPublicUser, kRecordUser, d.oem->nUserType == 1 ? kRecordUser : kPublicUser);
  WCHAR text[kUserNameLimit + 1] = {};
  lstrcpynW(text, d.oem->szAuthUserName, kUserNameLimit + 1);
  SetDlgItemTextW(dialog, kUserName, text);
  lstrcpynW(text, d.oem->szDeptName, kDeptNameLimit + 1);
  SetDlgItemTextW(dialog, kDeptName, text);
  // Stored passwords are shown inside the sheet only; at print time the
  // fields start empty.
  if (!d.popup) {
    AuthDialog_ShowPassword(dialog, kUserPass, d.printer, d.oem->szAuthUserPass, sizeof d.oem->szAuthUserPass,
                            d.oem->wAuthUserPassLen);
    AuthDialog_ShowPassword(dialog, kDeptPass, d.printer, d.oem->szDeptPass, sizeof d.oem->szDeptPass,
                            d.oem->wDeptPassLen);
  }
  UpdateControls(dialog, d);
  if (d.popup) {
    RECT desk{}, r{};
    GetWindowRect(GetDesktopWindow(), &desk);
    GetWindowRect(dialog, &r);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow(dialog, desk.left + (desk.right - desk.left - w) / 2, desk.top + (desk.bottom - desk.top - h) / 2, w,
               h, FALSE);
  }
  if (!desc || !desc->UserAuthentication_M)
    for (int id : {kGroupUser, kPublicUser, kRecordUser, kUserNameLabel, kUserName, kUserPassLabel, kUserPass,
                   kServerSetting})
      AuthDialog_Show(dialog, id, false);
}

// The checks of OK and Verify; a failing field has shown its message and
// holds the focus.
bool FieldsPass(HWND dialog, const AuthDialogData& d) {
  const LONG kind = GetDeviceAuthKind(d.option);
  const bool userAuth = kind >= 1 && kind <= 3;
  if (userAuth && RecordUserChosen(dialog)) {
    if (!ValidateFieldText(dialog, d.page, kUserName, FALSE, 0, 0, kUserNameLimit)) return false;
    if (!ValidateFieldText(dialog, d.page, kUserPass, FALSE, 0, 0, kUserPassLimit)) return false;
  }
  if (AccountTrackOn(d.option)) {
    if (!ValidateFieldText(dialog, d.page, kDeptName, FALSE, 0, 0, kDeptNameLimit)) return false;
    if (!ValidateFieldText(dialog, d.page, kDeptPass, FALSE, 0, 0, kDeptPassLimit)) return false;
  }
  return true;
}

// The four fields as typed (Verify and the server dialog see them too).
void StoreTextFields(HWND dialog, const AuthDialogData& d) {
  AuthDialog_StoreText(dialog, kUserName, d.oem->szAuthUserName, 81, kUserNameLimit);
  AuthDialog_StoreText(dialog, kDeptName, d.oem->szDeptName, 13, kDeptNameLimit);
  AuthDialog_StoreSecret(dialog, kUserPass, kUserPassLimit, d.printer, d.oem->szAuthUserPass,
                         sizeof d.oem->szAuthUserPass, &d.oem->wAuthUserPassLen);
  AuthDialog_StoreSecret(dialog, kDeptPass, kDeptPassLimit, d.printer, d.oem->szDeptPass, sizeof d.oem->szDeptPass,
                         &d.oem->wDeptPassLen);
}

void StoreFields(HWND dialog, const AuthDialogData& d) {
  d.oem->nUserType = RecordUserChosen(dialog) ? 1 : 0;
  StoreTextFields(dialog, d);
}

void OnVerify(HWND dialog, const AuthDialogData& d) {
  if (!FieldsPass(dialog, d)) return;
  StoreFields(dialog, d);
  char error[kVerifyErrorUnits] = {};
  const DWORD result =
      Bidi_VerifyLogin(dialog, d.printer, d.record, d.option, d.oem, error, kVerifyErrorUnits, FALSE);
  LPCWSTR text = FindMessageStr(LONG(result), error);
  if (!text || !text[0]) return;
  LPCWSTR caption = GetMessageStrById(8);
  ShowMessageBox(dialog, text, caption ? caption : u"", MB_OK | MB_ICONINFORMATION);
}

void OnUserType(HWND dialog, const AuthDialogData& d) {
  const BYTE old = d.oem->nUserType;
  d.oem->nUserType = RecordUserChosen(dialog) ? 1 : 0;
  const LONG answer = AuthDialog_Constraints(dialog, d, IsDlgButtonChecked(dialog, kPublicUser) == BST_CHECKED
                                                            ? kPublicUser
                                                            : kRecordUser);
  if (answer == CST_RESULT_NO || answer == CST_RESULT_REFUSED) {
    d.oem->nUserType = old;
    CheckRadioButton(dialog, kPublicUser, kRecordUser, old == 1 ? kRecordUser : kPublicUser);
  }
  DispHintControlEx(dialog, d.page, kTemplate, FALSE);
  if (d.oem->nUserType != old) AuthDialog_NotifyChanged(dialog, d);
  UpdateControls(dialog, d);
}

void ClipTest(HWND dialog, DWORD mode) {
  static constexpr ClipTestItem kTexts[] = {
      {kGroupUser, kClipGroupBox},    {kPublicUser, kClipRadioButton}, {kRecordUser, kClipRadioButton},
      {kUserNameLabel, kClipStatic},  {kUserPassLabel, kClipStatic},   {kServerSetting, kClipPushButton},
      {2175, kClipGroupBox},          {kDeptNameLabel, kClipStatic},   {kDeptPassLabel, kClipStatic},
      {kVerify, kClipPushButton},     {IDOK, kClipPushButton},         {IDCANCEL, kClipPushButton},
      {kHelp, kClipPushButton},
  };
  AuthDialog_ClipTestTexts(dialog, mode, kTexts, std::size(kTexts));
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
  AuthDialogData d{};
  if (!AuthDialog_Data(dialog, &d)) {
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
    return FALSE;
  }
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case kPublicUser:
    case kRecordUser:
      if (code != BN_CLICKED) return FALSE;
      OnUserType(dialog, d);
      return TRUE;
    case kUserName:
    case kUserPass:
    case kDeptName:
    case kDeptPass: {
      if (code != EN_UPDATE) return FALSE;
      const LONG longest = id == kUserName ? kUserNameLimit
                           : id == kUserPass ? kUserPassLimit
                           : id == kDeptName ? kDeptNameTypingLimit
                                             : kDeptPassLimit;
      CorrectFieldText(dialog, d.page, id, FALSE, 0, 0, longest);
      return TRUE;
    }
    case kServerSetting: {
      StoreTextFields(dialog, d);
      if (Popup_AuthServerSettingDlg(dialog, GetWindowLongPtrW(dialog, DWLP_USER)) == IDOK)
        AuthDialog_NotifyChanged(dialog, d);
      UpdateControls(dialog, d);
      return TRUE;
    }
    case kVerify:
      OnVerify(dialog, d);
      return TRUE;
    case IDOK:
      if (!FieldsPass(dialog, d)) return TRUE;
      StoreFields(dialog, d);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      AuthDialog_RestoreCopy(dialog, d.oem);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kHelp:
      AuthDialog_Help(dialog, d, kHelpContext, ClipTest);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

LONG GetDeviceAuthKind(const DevOption* devOption) {
  const DeviceOptionTable* table = GetDeviceOptionTable();
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_Engin")) return 1;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) return 2;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV")) return 3;
  return 0;
}

void AuthDlg_StorePassword(HANDLE printer, LPCWSTR text, BYTE* field, DWORD capacity, WORD* length) {
  BYTE buffer[128] = {};
  const DWORD room = capacity < sizeof buffer ? capacity : DWORD(sizeof buffer);
  const int bytes = WideCharToMultiByte(1252, 0, text, -1, reinterpret_cast<LPSTR>(buffer), 81, nullptr, nullptr);
  if (bytes > 0) buffer[bytes - 1 < 80 ? bytes - 1 : 80] = 0;
  const INT stored = EncryptPassword(printer, buffer, room);
  std::memset(field, 0, capacity);
  *length = 0;
  if (stored > 0) {
    std::memcpy(field, buffer, room);
    *length = WORD(stored);
  }
  SecureZero(buffer, sizeof buffer);
}

INT_PTR Prc_AuthDeptSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(kTemplate, dialog, message, wParam, lParam, &handled);
  if (handled) return answer;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, lParam);
      return TRUE;
    case WM_COMMAND:
      return OnCommand(dialog, wParam);
    case WM_DRAWITEM:
      if (int(wParam) != kHintIcon) return FALSE;
      DrawHintIcon(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogContextHelp(message, wParam, lParam, kHelpPairs);
      return TRUE;
    case WM_DESTROY:
      AuthDialog_DropCopy(dialog);
      return FALSE;
  }
  return FALSE;
}

INT_PTR Popup_UserAuthenticDlg(vlmdrvxu::AuthPopupRequest* request) {
  if (!request || !request->oemdev || !request->devOption || !request->printer) return IDCANCEL;
  auto* area = new (std::nothrow) PopupWorkArea{};
  if (!area) return 5;
  PopupCtx_Init(&area->context, POPUP_KIND_AUTHENTICATION, POPUP_AUTHENTICATION_SLOTS);
  PopupCtx_SetOwner(&area->context, POPUP_OWNER_WORK_AREA, area);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_OEMDEV, request->oemdev);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_DEVOPTION, request->devOption);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_PRINTER_HANDLE_ADDRESS, request->printer);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_FOURTH_RECORD, request->record);
  const INT_PTR result = MyDialogBox(GetDlgResInst(), GetActiveWindow(), kTemplate, Prc_AuthDeptSettingDlgProc,
                                     reinterpret_cast<LPARAM>(&area->context));
  delete area;
  return result == IDOK ? IDOK : IDCANCEL;
}
