#include "dialogs/auth/job_settings.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>
#include <string>

#include "cipher/secure.h"
#include "dialogs/auth/auth_dialog.h"
#include "dialogs/auth/auth_popup.h"
#include "records/oemdev_values.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/auth/password_setup.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"

namespace {

constexpr int kJobNameLimit = 64, kJobPassLimit = 16;
constexpr int kMailLimit = 128;
constexpr DWORD kLockJobName = kUiFlagOutSizeA, kLockAll = kUiFlagOutSizeB;
constexpr LONG kTitleSlot = 1, kHeadSlot = 3;
constexpr LONG kJobNameEmptySlot = 156, kMailEmptySlot = 110, kMailInvalidSlot = 221;

// What one of the four dialogs does beyond what they share.
struct JobDialog {
  WORD templateId;
  const char* textTable;  // its display strings
  ULONG_PTR helpContext;
  void (*init)(HWND dialog, const AuthDialogData& d);
  bool (*ok)(HWND dialog, const AuthDialogData& d);  // true: end with IDOK
  void (*defaults)(HWND dialog, const AuthDialogData& d, const OEMDEV& source);
  const int* inputs;  // disabled with Default on a sheet that may not be edited; 0 ends
};

void Hints(HWND dialog, const AuthDialogData& d, WORD templateId) {
  DispHintControlEx(dialog, d.page, templateId, FALSE);
}


std::u16string EditText(HWND dialog, int id, int limit) {
  WCHAR text[kMailLimit + 2] = {};
  GetDlgItemTextW(dialog, id, text, (limit < kMailLimit ? limit : kMailLimit) + 1);
  return text;
}

// A password field's deciphered text, compared with what the edit holds
// (both wiped afterwards).
bool TypedPasswordDiffers(HWND dialog, int id, HANDLE printer, const BYTE* field, DWORD capacity, WORD length) {
  BYTE plain[128] = {};
  WCHAR stored[129] = {}, typed[129] = {};
  const DWORD room = capacity < sizeof plain ? capacity : DWORD(sizeof plain);
  std::memcpy(plain, field, room);
  if (length > 0 && length <= room && DecryptPassword(printer, plain, length, room) > 0) {
    plain[sizeof plain - 1] = 0;
    MultiByteToWideChar(1252, 0, reinterpret_cast<LPCSTR>(plain), -1, stored, 129);
  }
  GetDlgItemTextW(dialog, id, typed, 129);
  const bool differs = std::u16string(stored) != std::u16string(typed);
  SecureZero(plain, sizeof plain);
  SecureZero(stored, sizeof stored);
  SecureZero(typed, sizeof typed);
  return differs;
}

void SetText(HWND dialog, int id, const WCHAR* field, size_t units) {
  std::u16string text(field, units);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  SetDlgItemTextW(dialog, id, text.c_str());
}

// ---- User Setting (131) -----------------------------------------------------

const int kPasswordGroup[] = {ctl::kJobPasswordGroup, ctl::kJobPassword, ctl::kJobPasswordNote,
                              ctl::kHideJobPassword};
const int kJobNameGroup[] = {ctl::kJobNameGroup, ctl::kJobNameAuto, ctl::kJobNameCustom, ctl::kJobName};

DWORD UiFlags(const AuthDialogData& d) {
  const UIWorkArea* work = d.page ? Sheet_GetWorkArea(d.page) : nullptr;
  return work ? work->uUiFlags : 0;
}

void UserSetDlg_UpdateControls(HWND dialog, const AuthDialogData& d) {
  const AuthDialogState* state = AuthDialog_State(dialog);
  const bool templateEnabled = !state || state->passwordTemplateEnabled;
  const UserSetEnabling e = UserSetDlg_Enabling(UiFlags(d), templateEnabled, d.oem->nJobNameMode, d.editable);
  // A choice the model's rules turned off stays off whatever the locks allow.
  const SettingItem* items = d.popup ? nullptr : GetSettingItemTable();
  for (int id : kJobNameGroup) EnableItemControl(dialog, tpl::kUserSetting, DWORD(id), items, e.jobNameGroup);
  AuthDialog_Enable(dialog, ctl::kJobName, e.jobNameEdit);
  if (templateEnabled)
    for (int id : kPasswordGroup) AuthDialog_Enable(dialog, id, e.password);
}

void ApplyMask(HWND dialog, bool hide) {
  SendDlgItemMessageW(dialog, ctl::kJobPassword, EM_SETPASSWORDCHAR, hide ? WPARAM(u'*') : 0, 0);
  InvalidateRect(GetDlgItem(dialog, ctl::kJobPassword), nullptr, TRUE);
}

void UserSetFill(HWND dialog, const AuthDialogData& d) {
  CheckRadioButton(dialog, ctl::kJobNameAuto, ctl::kJobNameCustom,
                   d.oem->nJobNameMode == 1 ? ctl::kJobNameCustom : ctl::kJobNameAuto);
  SetText(dialog, ctl::kJobName, d.oem->szJobName, kJobNameLimit + 1);
  AuthDialog_ShowPassword(dialog, ctl::kJobPassword, d.printer, d.oem->szJobPass, sizeof d.oem->szJobPass,
                          d.oem->wJobPassLen);
  CheckDlgButton(dialog, ctl::kHideJobPassword, d.oem->bHidePassword ? BST_CHECKED : BST_UNCHECKED);
  ApplyMask(dialog, d.oem->bHidePassword != 0);
}

// The caller's Windows user name, at most 80 characters in the ANSI code
// page, into the sheet's device user name and the read-only edit.
void UserSetDlg_ShowUserName(HWND dialog, const AuthDialogData& d) {
  WCHAR name[257] = {};
  DWORD units = 257;
  if (!GetUserNameW(name, &units)) name[0] = 0;
  std::u16string text(name);
  MailDlg_TrimText(text, kAuthUserNameLimit);
  if (char* stored = d.page ? Sheet_GetDevUserName(d.page) : nullptr) {
    std::memset(stored, 0, kAuthUserNameLimit + 1);
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, stored, kAuthUserNameLimit + 1, nullptr, nullptr);
    stored[kAuthUserNameLimit] = 0;
  }
  SetDlgItemTextW(dialog, ctl::kUserSetUserName, text.c_str());
}

void UserSetInit(HWND dialog, const AuthDialogData& d) {
  bool enabled = true;
  for (int id : kPasswordGroup) enabled = enabled && IsWindowEnabled(GetDlgItem(dialog, id));
  if (AuthDialogState* state = AuthDialog_State(dialog)) state->passwordTemplateEnabled = enabled;
  SendDlgItemMessageW(dialog, ctl::kJobName, EM_LIMITTEXT, kJobNameLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kJobPassword, EM_LIMITTEXT, kJobPassLimit, 0);
  UserSetFill(dialog, d);
  UserSetDlg_ShowUserName(dialog, d);
  UserSetDlg_UpdateControls(dialog, d);
}

void UserSetJobNameMode(HWND dialog, const AuthDialogData& d, int id) {
  SettingChange change(d.oem, dialog, dialog, id);
  change.Keep(d.oem->nJobNameMode);
  d.oem->nJobNameMode = id == ctl::kJobNameCustom ? 1 : 0;
  if (change.Judge(AuthDialog_Constraints(dialog, d, DWORD(id))))
    CheckRadioButton(dialog, ctl::kJobNameAuto, ctl::kJobNameCustom,
                     d.oem->nJobNameMode == 1 ? ctl::kJobNameCustom : ctl::kJobNameAuto);
  Hints(dialog, d, tpl::kUserSetting);
  UserSetDlg_UpdateControls(dialog, d);
}

void UserSetHidePassword(HWND dialog, const AuthDialogData& d, int id) {
  const BYTE old = d.oem->bHidePassword;
  SettingChange change(d.oem, dialog, dialog, id);
  change.Keep(d.oem->bHidePassword);
  d.oem->bHidePassword = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
  // A password stays hidden: clearing the mask empties the field rather
  // than showing what was typed or stored.
  if (old && !d.oem->bHidePassword) SetDlgItemTextW(dialog, ctl::kJobPassword, u"");
  if (change.Judge(AuthDialog_Constraints(dialog, d, DWORD(id)))) CheckDlgButton(dialog, id, old ? BST_CHECKED : BST_UNCHECKED);
  Hints(dialog, d, tpl::kUserSetting);
  ApplyMask(dialog, d.oem->bHidePassword != 0);
  UserSetDlg_UpdateControls(dialog, d);
}

bool UserSetOk(HWND dialog, const AuthDialogData& d) {
  const BYTE mode = IsDlgButtonChecked(dialog, ctl::kJobNameCustom) == BST_CHECKED ? 1 : 0;
  if (mode == 1) {
    if (!ValidateFieldText(dialog, d.page, ctl::kJobName, FALSE, 0, 0, kJobNameLimit)) return false;
    if (EditText(dialog, ctl::kJobName, kJobNameLimit).empty()) {
      PoolMessageBox(dialog, kTitleSlot, kHeadSlot, kJobNameEmptySlot, MB_OK | MB_ICONWARNING, 0, 0);
      SetFocus(GetDlgItem(dialog, ctl::kJobName));
      return false;
    }
  }
  const bool secured = oemval::IsSecuredOutput(d.oem->nOutputMethod);
  if (secured || GetWindowTextLengthW(GetDlgItem(dialog, ctl::kJobPassword)) > 0)
    if (!ValidateFieldText(dialog, d.page, ctl::kJobPassword, FALSE, 0, 0, kJobPassLimit)) return false;
  d.oem->nJobNameMode = mode;
  AuthDialog_StoreText(dialog, ctl::kJobName, d.oem->szJobName, kJobNameLimit + 1, kJobNameLimit);
  if (!AuthDialog_StoreSecret(dialog, ctl::kJobPassword, kJobPassLimit, d.printer, d.oem->szJobPass,
                              sizeof d.oem->szJobPass, &d.oem->wJobPassLen))
    return false;
  d.oem->bHidePassword = IsDlgButtonChecked(dialog, ctl::kHideJobPassword) == BST_CHECKED ? 1 : 0;
  return true;
}

void UserSetDefaults(HWND dialog, const AuthDialogData& d, const OEMDEV& source) {
  d.oem->nJobNameMode = source.nJobNameMode;
  std::memcpy(d.oem->szJobName, source.szJobName, sizeof d.oem->szJobName);
  std::memcpy(d.oem->szJobPass, source.szJobPass, sizeof d.oem->szJobPass);
  d.oem->wJobPassLen = source.wJobPassLen;
  d.oem->bHidePassword = source.bHidePassword;
  AuthDialog_Constraints(dialog, d, 0);
  Hints(dialog, d, tpl::kUserSetting);
  UserSetFill(dialog, d);
  UserSetDlg_UpdateControls(dialog, d);
}

const int kUserSetInputs[] = {ctl::kJobNameAuto, ctl::kJobNameCustom, ctl::kJobName, ctl::kJobPassword,
                              ctl::kHideJobPassword, ctl::kDefaultButton, 0};

// ---- Attestation Setting (158) ----------------------------------------------

void AttestUpdate(HWND dialog, const AuthDialogData& d) {
  const bool registered = d.oem->nUserType == oemval::kUserRecorded && d.editable;
  for (int id : {ctl::kAttestUserNameLabel, ctl::kAttestUserName, ctl::kAttestPasswordLabel, ctl::kAttestUserPassword})
    AuthDialog_Enable(dialog, id, registered);
}

void AttestFill(HWND dialog, const AuthDialogData& d) {
  CheckRadioButton(dialog, ctl::kAttestPublicUser, ctl::kAttestRecordUser,
                   d.oem->nUserType == oemval::kUserRecorded ? ctl::kAttestRecordUser : ctl::kAttestPublicUser);
  SetText(dialog, ctl::kAttestUserName, d.oem->szAuthUserName, kAuthUserNameLimit + 1);
  AuthDialog_ShowPassword(dialog, ctl::kAttestUserPassword, d.printer, d.oem->szAuthUserPass,
                          sizeof d.oem->szAuthUserPass, d.oem->wAuthUserPassLen);
}

void AttestInit(HWND dialog, const AuthDialogData& d) {
  SendDlgItemMessageW(dialog, ctl::kAttestUserName, EM_LIMITTEXT, kAuthUserNameLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAttestUserPassword, EM_LIMITTEXT, kAuthUserPassLimit, 0);
  AttestFill(dialog, d);
  AttestUpdate(dialog, d);
}

void AttestUserType(HWND dialog, const AuthDialogData& d, int id) {
  SettingChange change(d.oem, dialog, dialog, id);
  change.Keep(d.oem->nUserType);
  d.oem->nUserType = id == ctl::kAttestPublicUser ? oemval::kUserPublic : oemval::kUserRecorded;
  if (change.Judge(AuthDialog_Constraints(dialog, d, DWORD(id))))
    CheckRadioButton(dialog, ctl::kAttestPublicUser, ctl::kAttestRecordUser,
                     d.oem->nUserType == oemval::kUserRecorded ? ctl::kAttestRecordUser : ctl::kAttestPublicUser);
  Hints(dialog, d, tpl::kAttestation);
  if (change.Changed()) AuthDialog_NotifyChanged(dialog, d);
  AttestUpdate(dialog, d);
}

bool AttestOk(HWND dialog, const AuthDialogData& d) {
  // A public user has no name or password to give: the disabled fields are
  // neither checked nor stored.
  if (d.oem->nUserType != oemval::kUserRecorded) return true;
  if (!ValidateFieldText(dialog, d.page, ctl::kAttestUserName, FALSE, 0, 0, kAuthUserNameLimit)) return false;
  if (!ValidateFieldText(dialog, d.page, ctl::kAttestUserPassword, FALSE, 0, 0, kAuthUserPassLimit)) return false;
  AuthDialog_StoreText(dialog, ctl::kAttestUserName, d.oem->szAuthUserName, kAuthUserNameLimit + 1, kAuthUserNameLimit);
  return AuthDialog_StoreSecret(dialog, ctl::kAttestUserPassword, kAuthUserPassLimit, d.printer, d.oem->szAuthUserPass,
                                sizeof d.oem->szAuthUserPass, &d.oem->wAuthUserPassLen);
}

void AttestDefaults(HWND dialog, const AuthDialogData& d, const OEMDEV& source) {
  d.oem->nUserType = source.nUserType;
  std::memcpy(d.oem->szAuthUserName, source.szAuthUserName, sizeof d.oem->szAuthUserName);
  if (TypedPasswordDiffers(dialog, ctl::kAttestUserPassword, d.printer, source.szAuthUserPass,
                           sizeof source.szAuthUserPass, source.wAuthUserPassLen)) {
    std::memcpy(d.oem->szAuthUserPass, source.szAuthUserPass, sizeof d.oem->szAuthUserPass);
    d.oem->wAuthUserPassLen = source.wAuthUserPassLen;
  }
  AttestFill(dialog, d);
  AttestUpdate(dialog, d);
}

const int kAttestInputs[] = {ctl::kAttestPublicUser,    ctl::kAttestRecordUser,   ctl::kAttestUserNameLabel,
                             ctl::kAttestUserName,      ctl::kAttestPasswordLabel, ctl::kAttestUserPassword,
                             ctl::kDefaultButton,       0};

// ---- Department Setting (160) -----------------------------------------------

void DeptFill(HWND dialog, const AuthDialogData& d) {
  SetText(dialog, ctl::kDeptName, d.oem->szDeptName, kAuthDeptNameLimit + 1);
  AuthDialog_ShowPassword(dialog, ctl::kDeptPassword, d.printer, d.oem->szDeptPass, sizeof d.oem->szDeptPass,
                          d.oem->wDeptPassLen);
}

void DeptInit(HWND dialog, const AuthDialogData& d) {
  SendDlgItemMessageW(dialog, ctl::kDeptName, EM_LIMITTEXT, kAuthDeptNameLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kDeptPassword, EM_LIMITTEXT, kAuthDeptPassLimit, 0);
  DeptFill(dialog, d);
}

bool DeptOk(HWND dialog, const AuthDialogData& d) {
  if (!ValidateFieldText(dialog, d.page, ctl::kDeptName, FALSE, 0, 0, kAuthDeptNameLimit)) return false;
  if (!ValidateFieldText(dialog, d.page, ctl::kDeptPassword, FALSE, 0, 0, kAuthDeptPassLimit)) return false;
  AuthDialog_StoreText(dialog, ctl::kDeptName, d.oem->szDeptName, kAuthDeptNameLimit + 1, kAuthDeptNameLimit);
  return AuthDialog_StoreSecret(dialog, ctl::kDeptPassword, kAuthDeptPassLimit, d.printer, d.oem->szDeptPass,
                                sizeof d.oem->szDeptPass, &d.oem->wDeptPassLen);
}

void DeptDefaults(HWND dialog, const AuthDialogData& d, const OEMDEV& source) {
  std::memcpy(d.oem->szDeptName, source.szDeptName, sizeof d.oem->szDeptName);
  if (TypedPasswordDiffers(dialog, ctl::kDeptPassword, d.printer, source.szDeptPass, sizeof source.szDeptPass,
                           source.wDeptPassLen)) {
    std::memcpy(d.oem->szDeptPass, source.szDeptPass, sizeof d.oem->szDeptPass);
    d.oem->wDeptPassLen = source.wDeptPassLen;
  }
  DeptFill(dialog, d);
}

const int kDeptInputs[] = {ctl::kDeptNameLabel,     ctl::kDeptName,      ctl::kDeptPasswordLabel,
                           ctl::kDeptPassword,      ctl::kDefaultButton, 0};

// ---- Email Setting (159) ----------------------------------------------------

void MailInit(HWND dialog, const AuthDialogData& d) {
  SendDlgItemMessageW(dialog, ctl::kMailAddress, EM_LIMITTEXT, kMailLimit, 0);
  SetText(dialog, ctl::kMailAddress, d.oem->szEmailAddress, kMailLimit + 1);
}

// An address longer than the ANSI limit is cut while typing; the caret
// stays where it was (within the shorter text).
void MailDlg_TrimToLimit(HWND dialog) {
  std::u16string text = EditText(dialog, ctl::kMailAddress, kMailLimit + 1);
  if (!MailDlg_TrimText(text, kMailLimit)) return;
  DWORD start = 0, end = 0;
  SendDlgItemMessageW(dialog, ctl::kMailAddress, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                      reinterpret_cast<LPARAM>(&end));
  SetDlgItemTextW(dialog, ctl::kMailAddress, text.c_str());
  const DWORD size = DWORD(text.size());
  SendDlgItemMessageW(dialog, ctl::kMailAddress, EM_SETSEL, start < size ? start : size, end < size ? end : size);
}

void MailTyped(HWND dialog, const AuthDialogData&, int) { MailDlg_TrimToLimit(dialog); }

bool MailOk(HWND dialog, const AuthDialogData& d) {
  const std::u16string address = EditText(dialog, ctl::kMailAddress, kMailLimit);
  LONG textSlot = 0, extraSlot = 0;
  if (d.oem->byEmailNotify && address.empty())
    textSlot = kHeadSlot, extraSlot = kMailEmptySlot;
  else if (!MailDlg_IsValidAddress(address))
    textSlot = kMailInvalidSlot;
  if (textSlot) {
    PoolMessageBox(dialog, kTitleSlot, textSlot, extraSlot, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, ctl::kMailAddress));
    return false;
  }
  std::memset(d.oem->szEmailAddress, 0, sizeof d.oem->szEmailAddress);
  std::memcpy(d.oem->szEmailAddress, address.data(), address.size() * sizeof(WCHAR));
  return true;
}

void MailDefaults(HWND dialog, const AuthDialogData& d, const OEMDEV& source) {
  std::memcpy(d.oem->szEmailAddress, source.szEmailAddress, sizeof d.oem->szEmailAddress);
  SetText(dialog, ctl::kMailAddress, d.oem->szEmailAddress, kMailLimit + 1);
}

const int kMailInputs[] = {ctl::kMailAddressLabel, ctl::kMailAddress, ctl::kDefaultButton, 0};

// ---- what the four share ----------------------------------------------------

constexpr JobDialog kJobDialogs[] = {
    {tpl::kUserSetting, "Dlg_UserSetting", 1290, UserSetInit, UserSetOk, UserSetDefaults, kUserSetInputs},
    {tpl::kAttestation, "Dlg_UserAuthenticationSetting", 13090, AttestInit, AttestOk, AttestDefaults, kAttestInputs},
    {tpl::kDepartment, "Dlg_AccountTrackSetting", 13140, DeptInit, DeptOk, DeptDefaults, kDeptInputs},
    {tpl::kEmail, "Dlg_EmailAddressSetting", 13170, MailInit, MailOk, MailDefaults, kMailInputs},
};

// The popup's own part, by the template its definition names.
const JobDialog& Job(const PopupCtx& c) {
  for (const JobDialog& job : kJobDialogs)
    if (job.templateId == c.def->dialogId) return job;
  return kJobDialogs[0];
}

BOOL JobInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  const JobDialog& def = Job(c);
  AuthDialog_Attach(dialog, c.param);
  AuthDialogData d{};
  if (!AuthDialog_Data(dialog, &d)) return TRUE;
  AuthDialog_SaveCopy(dialog, *d.oem);
  AuthDialog_ApplyTexts(dialog, d, def.textTable, false);
  StoreStopIconRectExp(dialog);
  AuthDialog_Constraints(dialog, d, 0);
  Hints(dialog, d, def.templateId);
  def.init(dialog, d);
  if (!d.editable)
    for (const int* id = def.inputs; *id; ++id) AuthDialog_Enable(dialog, *id, false);
  return TRUE;
}

bool JobOk(const PopupCtx& c) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) return Job(c).ok(c.dialog, d);
  EndDialog(c.dialog, IDCANCEL);  // a dialog without records closes
  return false;
}

void JobDefaults(const PopupCtx& c) {
  AuthDialogData d{};
  if (!AuthDialog_Data(c.dialog, &d)) return;
  const OEMDEV* source = d.page ? Sheet_GetDefaultOEMDEV(d.page) : nullptr;
  if (!source || !d.editable) return;
  Job(c).defaults(c.dialog, d, *source);
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
}

void JobHelp(const PopupCtx& c, int, WORD) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) ShowHelp(c.dialog, HELP_CONTEXT, Job(c).helpContext);
}

BOOL JobDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) == ctl::kHintIcon) {
    DrawHintIcon(c.dialog, item);
    return TRUE;
  }
  ReqDrawStopInfoIconExp(c.dialog, DWORD(item->CtlID), item);
  return TRUE;
}

const PopupCommand kUserSetCommands[] = {
    {ctl::kJobNameAuto, BN_CLICKED, AuthDialog_Command<UserSetJobNameMode>},
    {ctl::kJobNameCustom, BN_CLICKED, AuthDialog_Command<UserSetJobNameMode>},
    {ctl::kHideJobPassword, BN_CLICKED, AuthDialog_Command<UserSetHidePassword>},
    {ctl::kJobName, EN_UPDATE, AuthDialog_Typed<kJobNameLimit>},
    {ctl::kJobPassword, EN_UPDATE, AuthDialog_Typed<kJobPassLimit>},
    {ctl::kHelpButton, kAnyCode, JobHelp},
    {},
};
const PopupCommand kAttestCommands[] = {
    {ctl::kAttestPublicUser, BN_CLICKED, AuthDialog_Command<AttestUserType>},
    {ctl::kAttestRecordUser, BN_CLICKED, AuthDialog_Command<AttestUserType>},
    {ctl::kAttestUserName, EN_UPDATE, AuthDialog_Typed<kAuthUserNameLimit>},
    {ctl::kAttestUserPassword, EN_UPDATE, AuthDialog_Typed<kAuthUserPassLimit>},
    {ctl::kHelpButton, kAnyCode, JobHelp},
    {},
};
const PopupCommand kDeptCommands[] = {
    {ctl::kDeptName, EN_UPDATE, AuthDialog_Typed<kAuthDeptNameTypingLimit>},
    {ctl::kDeptPassword, EN_UPDATE, AuthDialog_Typed<kAuthDeptPassLimit>},
    {ctl::kHelpButton, kAnyCode, JobHelp},
    {},
};
const PopupCommand kMailCommands[] = {
    {ctl::kMailAddress, EN_UPDATE, AuthDialog_Command<MailTyped>},
    {ctl::kHelpButton, kAnyCode, JobHelp},
    {},
};

// The four differ in their template and their controls.
template <WORD kTemplate, const PopupCommand* kCommands>
const PopupDef kJobDef{
    .dialogId = kTemplate,
    .source = PopupSource::Own,
    .dropDowns = true,
    .windowId = false,
    .init = JobInit,
    .commands = kCommands,
    .defaults = JobDefaults,
    .ok = JobOk,
    .cancel = AuthDialog_Cancel,
    .drawItem = JobDrawItem,
    .destroy = AuthDialog_Destroy,
};

// The ANSI bytes of a text and, for each, whether it is the trail byte of a
// double-byte character.
std::string AnsiBytes(const std::u16string& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? size_t(size) : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace

UserSetEnabling UserSetDlg_Enabling(DWORD uiFlags, bool passwordTemplateEnabled, BYTE jobNameMode, bool editable) {
  UserSetEnabling e{};
  e.jobNameGroup = editable && !(uiFlags & (kLockJobName | kLockAll));
  e.jobNameEdit = e.jobNameGroup && jobNameMode == 1;
  e.password = editable && passwordTemplateEnabled && !(uiFlags & kLockAll);
  return e;
}

bool MailDlg_IsValidAddress(const std::u16string& address) {
  if (address.empty()) return true;
  const std::string bytes = AnsiBytes(address);
  const UINT page = GetACP();
  size_t ats = 0, at = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const BYTE c = BYTE(bytes[i]);
    if (IsDBCSLeadByteEx(page, c) && i + 1 < bytes.size()) {
      ++i;  // its trail byte may look like an at sign
      continue;
    }
    if (c == '@') ++ats, at = i;
  }
  return ats == 1 && at != 0 && at != bytes.size() - 1;
}

bool MailDlg_TrimText(std::u16string& text, int limitBytes) {
  const std::string bytes = AnsiBytes(text);
  if (int(bytes.size()) <= limitBytes) return false;
  const UINT page = GetACP();
  int keep = 0;
  for (int i = 0; i < limitBytes;) {
    const int width = IsDBCSLeadByteEx(page, BYTE(bytes[size_t(i)])) ? 2 : 1;
    if (i + width > limitBytes) break;
    i += width;
    keep = i;
  }
  std::u16string kept(size_t(keep), u'\0');
  const int units = keep ? MultiByteToWideChar(CP_ACP, 0, bytes.data(), keep, kept.data(), keep) : 0;
  kept.resize(units > 0 ? size_t(units) : 0);
  text = kept;
  return true;
}

INT_PTR Prc_UserSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kJobDef<tpl::kUserSetting, kUserSetCommands>, dialog, message, wParam, lParam);
}
INT_PTR Prc_AttestationSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kJobDef<tpl::kAttestation, kAttestCommands>, dialog, message, wParam, lParam);
}
INT_PTR Prc_DepartmentSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kJobDef<tpl::kDepartment, kDeptCommands>, dialog, message, wParam, lParam);
}
INT_PTR Prc_EmailSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kJobDef<tpl::kEmail, kMailCommands>, dialog, message, wParam, lParam);
}
