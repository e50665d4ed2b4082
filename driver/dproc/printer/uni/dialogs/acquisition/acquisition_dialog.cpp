#include "dialogs/acquisition/acquisition_dialog.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>

#include "sheetui/cengine/constraint_engine.h"
#include "cipher/secure.h"
#include "stores/dispstr/dispstr.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
#include "uikit/msgbox/msgbox.h"
#include "device/qapi/qapi_version.h"
#include "records/devoption.h"
#include "stores/auth/password_setup.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

constexpr int kAddressLimit = 63, kPassLimit = 31, kPassStoredLimit = 72;
constexpr BYTE kModePort = 0, kModeAddress = 2;
constexpr ULONG_PTR kHelpContext = 14000;
// Every setting leads to the dialog's topic; the stop icon has none.
const HelpIdPair HelpIdPairs[] = {
    {ctl::kAcqAuto, kHelpContext},       {ctl::kAcqDestGroup, kHelpContext},
    {ctl::kAcqPortDevice, kHelpContext}, {ctl::kAcqAddressDevice, kHelpContext},
    {ctl::kAcqAddress, kHelpContext},    {ctl::kAcqPassLabel, kHelpContext},
    {ctl::kAcqPass, kHelpContext},       {ctl::kDefaultButton, kHelpContext},
    {ctl::kAcqStopIcon, 0xFFFFFFFF},     {0, 0},
};

// What Cancel puts back.
struct Saved {
  SHORT autoAcquisition;
  BYTE mode;
  WCHAR address[kDevOptionAcqAddressUnits];
};
// The dialog's state (its popup slot): what it found, once it found the
// printer's options.
struct State {
  bool kept;
  Saved saved;
};

PROPSHEETPAGEW* Page(HWND dialog) { return reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

bool PasswordSwitch() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc && desc->QAPIDriverUserPassword;
}

// Message pool texts of a password outside code page 1252: the same box the
// copy-security password gives.
constexpr LONG kTitleEntry = 1, kTextOutsideCodePage = 33;

bool FitsCodePage1252(HWND dialog, int id) {
  WCHAR text[kPassStoredLimit + 1] = {};
  GetDlgItemTextW(dialog, id, text, kPassStoredLimit + 1);
  char narrow[2 * (kPassStoredLimit + 1)] = {};
  BOOL lossy = FALSE;
  WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text, -1, narrow, sizeof narrow, nullptr, &lossy);
  SecureZero(text, sizeof text);
  SecureZero(narrow, sizeof narrow);
  return !lossy;
}

void NotifyChanged(HWND dialog) {
  HWND page = GetParent(dialog);
  if (page) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void UpdateAddress(HWND dialog, const DevOption& option, bool editable) {
  EnableWindow(GetDlgItem(dialog, ctl::kAcqAddress), editable && option.CustomAcquisition == kModeAddress);
}

void FillControls(HWND dialog, const DevOption& option, const UIWorkArea* work) {
  CheckDlgButton(dialog, ctl::kAcqAuto, option.AutoAcquisition ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, ctl::kAcqPortDevice, ctl::kAcqAddressDevice,
                   option.CustomAcquisition == kModeAddress ? ctl::kAcqAddressDevice : ctl::kAcqPortDevice);
  WCHAR address[kDevOptionAcqAddressUnits + 1];
  DevOptionGetAcqAddress(option, address);
  SetDlgItemTextW(dialog, ctl::kAcqAddress, address);
  if (work) SetDlgItemTextW(dialog, ctl::kAcqPass, work->szDevInfoPass);
}

// The address field is not aligned: it is read and written by copy, all its
// units, so that Cancel puts back exactly what the dialog found.
BYTE* AddressBytes(DevOption* option) { return reinterpret_cast<BYTE*>(option) + offsetof(DevOption, IPAddress); }
const BYTE* AddressBytes(const DevOption* option) {
  return reinterpret_cast<const BYTE*>(option) + offsetof(DevOption, IPAddress);
}
constexpr size_t kAddressBytes = sizeof(DevOption::IPAddress);

BOOL OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!option) return TRUE;
  Saved saved{option->AutoAcquisition, option->CustomAcquisition, {}};
  std::memcpy(saved.address, AddressBytes(option), kAddressBytes);
  if (State* state = PopupKit_State<State>(dialog)) *state = State{true, saved};
  if (work) {
    lstrcpynW(work->szDevInfoPassSaved, work->szDevInfoPass, kPassStoredLimit);
    work->nDevInfoPassSavedLen = work->nDevInfoPassLen;
  }
  if (const LocalizedTable* table = FindLocalizedTable("Dlg_AcquisitionSetting"); table && table->rows)
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(table->rows));

  if (PasswordSwitch()) {
    for (int id : {ctl::kAcqStopIcon, ctl::kAcqPassLabel, ctl::kAcqPass}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    const bool newApi =
        QAPI_IsNewApiVersion(QAPI_GetDeviceApiVersion(GetDeviceDescription(), option, GetDeviceOptionTable())) != 0;
    if (work) work->bDevInfoPassSet = newApi ? 1 : 0;
    for (int id : {ctl::kAcqPassLabel, ctl::kAcqPass}) EnableWindow(GetDlgItem(dialog, id), newApi);
  } else {
    for (int id : {ctl::kAcqStopIcon, ctl::kAcqPassLabel, ctl::kAcqPass}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  }
  FillControls(dialog, *option, work);
  SendDlgItemMessageW(dialog, ctl::kAcqAddress, EM_LIMITTEXT, kAddressLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kAcqPass, EM_LIMITTEXT, kPassLimit, 0);
  // The icon's place is kept before a run may collapse it.
  StoreStopIconRectExp(dialog);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  UpdateAddress(dialog, *option, Sheet_IsDeviceEditable(page) != FALSE || Sheet_IsEditable(page) != FALSE);
  return TRUE;
}

// A check box or radio change: the constraint pass may refuse it.
void OnChoice(const PopupCtx& c, int id, WORD) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  if (!option) return;
  SettingChange change(option, dialog, dialog, id);
  change.Keep(DEVOPTION_FIELD(AutoAcquisition)).Keep(DEVOPTION_FIELD(CustomAcquisition));
  if (id == ctl::kAcqAuto)
    option->AutoAcquisition = IsDlgButtonChecked(dialog, ctl::kAcqAuto) == BST_CHECKED ? 1 : 0;
  else
    option->CustomAcquisition = id == ctl::kAcqAddressDevice ? kModeAddress : kModePort;
  if (change.Judge(DoConstraints(0, dialog, dialog, DWORD(id), 0, 0))) {
    CheckDlgButton(dialog, ctl::kAcqAuto, option->AutoAcquisition ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, ctl::kAcqPortDevice, ctl::kAcqAddressDevice,
                     option->CustomAcquisition == kModeAddress ? ctl::kAcqAddressDevice : ctl::kAcqPortDevice);
  }
  if (change.Changed()) NotifyChanged(dialog);
  UpdateAddress(dialog, *option, true);
}

bool OnOk(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!option) {
    EndDialog(dialog, IDCANCEL);
    return false;
  }
  if (!ValidateFieldText(dialog, page, ctl::kAcqAddress, FALSE, 0, 0, kAddressLimit)) return false;
  if (PasswordSwitch() && !ValidateFieldText(dialog, page, ctl::kAcqPass, FALSE, 0, 0, kPassLimit)) return false;
  // The password is stored in code page 1252: a character it cannot hold
  // would become '?' and the stored password would not be the one typed.
  if (PasswordSwitch() && !FitsCodePage1252(dialog, ctl::kAcqPass)) {
    PoolMessageBox(dialog, kTitleEntry, kTextOutsideCodePage, 0, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, ctl::kAcqPass));
    return false;
  }
  // The page enciphers the password when it applies; one that cannot be
  // enciphered would be dropped there.
  if (PasswordSwitch() && GetWindowTextLengthW(GetDlgItem(dialog, ctl::kAcqPass)) > 0 &&
      !PasswordKeysFault().empty()) {
    TellPasswordNotKept(dialog);
    SetFocus(GetDlgItem(dialog, ctl::kAcqPass));
    return false;
  }
  const bool byAddress = IsDlgButtonChecked(dialog, ctl::kAcqAddressDevice) == BST_CHECKED;
  WCHAR address[kAddressLimit + 1] = {};
  GetDlgItemTextW(dialog, ctl::kAcqAddress, address, kAddressLimit + 1);
  if (byAddress && !address[0]) {
    PoolMessageBox(dialog, 1, 3, 150, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, ctl::kAcqAddress));
    return false;
  }
  option->AutoAcquisition = IsDlgButtonChecked(dialog, ctl::kAcqAuto) == BST_CHECKED ? 1 : 0;
  option->CustomAcquisition = byAddress ? kModeAddress : kModePort;
  DevOptionSetAcqAddress(*option, address, kAddressLimit);
  // The password waits in the work area until the page applies it.
  if (work && PasswordSwitch()) {
    WCHAR secret[kPassStoredLimit + 1] = {};
    GetDlgItemTextW(dialog, ctl::kAcqPass, secret, kPassStoredLimit + 1);
    std::memset(work->szDevInfoPass, 0, sizeof work->szDevInfoPass);
    lstrcpynW(work->szDevInfoPass, secret, kPassStoredLimit + 1);
    work->nDevInfoPassLen = WORD(lstrlenW(work->szDevInfoPass));
    SecureZero(secret, sizeof secret);
  }
  return true;
}

void OnCancel(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  const State* state = PopupKit_State<State>(dialog);
  if (option && state && state->kept) {
    option->AutoAcquisition = state->saved.autoAcquisition;
    option->CustomAcquisition = state->saved.mode;
    std::memcpy(AddressBytes(option), state->saved.address, kAddressBytes);
  }
  if (work) {
    std::memset(work->szDevInfoPass, 0, sizeof work->szDevInfoPass);
    lstrcpynW(work->szDevInfoPass, work->szDevInfoPassSaved, kPassStoredLimit);
    work->nDevInfoPassLen = work->nDevInfoPassSavedLen;
  }
  EndDialog(dialog, IDCANCEL);
}

void OnDefault(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  const DevOption* defaults = Sheet_LoadDefaultDevOption(page);
  if (!option || !defaults) return;
  option->AutoAcquisition = defaults->AutoAcquisition;
  option->CustomAcquisition = defaults->CustomAcquisition;
  std::memcpy(AddressBytes(option), AddressBytes(defaults), kAddressBytes);
  if (work) {
    SecureZero(work->szDevInfoPass, sizeof work->szDevInfoPass);
    work->nDevInfoPassLen = 0;
  }
  FillControls(dialog, *option, work);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  UpdateAddress(dialog, *option, true);
}

void OnTyped(const PopupCtx& c, int id, WORD) {
  if (id == ctl::kAcqPass && !PasswordSwitch()) return;
  CorrectFieldText(c.dialog, Page(c.dialog), id, FALSE, 0, 0, id == ctl::kAcqAddress ? kAddressLimit : kPassLimit);
}

BOOL DrawStopIcon(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) != ctl::kAcqStopIcon) return FALSE;
  ReqDrawStopInfoIconExp(c.dialog, ctl::kAcqStopIcon, item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kAcqAuto, BN_CLICKED, OnChoice},
    {ctl::kAcqPortDevice, BN_CLICKED, OnChoice},
    {ctl::kAcqAddressDevice, BN_CLICKED, OnChoice},
    {ctl::kAcqAddress, EN_UPDATE, OnTyped},
    {ctl::kAcqPass, EN_UPDATE, OnTyped},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kAcquisition,
    .source = PopupSource::Own,
    .helpContext = kHelpContext,
    .helpButton = ctl::kHelpButton,
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = OnInitDialog,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .cancel = OnCancel,
    .drawItem = DrawStopIcon,
};

}  // namespace

INT_PTR Prc_AcquisitionSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}
