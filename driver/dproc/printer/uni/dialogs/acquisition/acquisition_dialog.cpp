#include "dialogs/acquisition/acquisition_dialog.h"

#include <vlmplat/commctrl.h>

#include <cstring>
#include <map>

#include "sheetui/cengine/constraint_engine.h"
#include "cipher/secure.h"
#include "stores/dispstr/dispstr.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "uikit/mdlib/model_calls.h"
#include "model/device_description.h"
#include "uikit/msgbox/msgbox.h"
#include "device/qapi/qapi_version.h"
#include "records/devoption.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

namespace {

enum : int {
  kAuto = 1851,
  kPortDevice = 1852,
  kAddressDevice = 1855,
  kAddress = 1857,
  kPassLabel = 3281,
  kPass = 3282,
  kStopIcon = 3283,
  kDefault = 1032,
  kHelp = 9,
};
constexpr WORD kTemplate = 154;
constexpr int kAddressLimit = 63, kPassLimit = 31, kPassStoredLimit = 72;
constexpr BYTE kModePort = 0, kModeAddress = 2;
constexpr ULONG_PTR kHelpContext = 14000;
// Every setting leads to the dialog's topic; the stop icon has none.
const HelpIdPair kHelpPairs[] = {
    {kAuto, kHelpContext},     {1853, kHelpContext},      {kPortDevice, kHelpContext},
    {kAddressDevice, kHelpContext}, {kAddress, kHelpContext}, {kPassLabel, kHelpContext},
    {kPass, kHelpContext},     {kDefault, kHelpContext},  {kStopIcon, 0xFFFFFFFF},
    {0, 0},
};

// What Cancel puts back.
struct Saved {
  SHORT autoAcquisition;
  BYTE mode;
  WCHAR address[kDevOptionAcqAddressUnits];
};
std::map<HWND, Saved>& SavedValues() {
  static std::map<HWND, Saved> saved;
  return saved;
}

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
  EnableWindow(GetDlgItem(dialog, kAddress), editable && option.destCustomize == kModeAddress);
}

void FillControls(HWND dialog, const DevOption& option, const UIWorkArea* work) {
  CheckDlgButton(dialog, kAuto, option.autoAcquisition ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, kPortDevice, kAddressDevice,
                   option.destCustomize == kModeAddress ? kAddressDevice : kPortDevice);
  WCHAR address[kDevOptionAcqAddressUnits + 1];
  DevOptionGetAcqAddress(option, address);
  SetDlgItemTextW(dialog, kAddress, address);
  if (work) SetDlgItemTextW(dialog, kPass, work->szDevInfoPass);
}

// The address field is not aligned: it is read and written by copy, all its
// units, so that Cancel puts back exactly what the dialog found.
BYTE* AddressBytes(DevOption* option) { return reinterpret_cast<BYTE*>(option) + offsetof(DevOption, acqAddress); }
const BYTE* AddressBytes(const DevOption* option) {
  return reinterpret_cast<const BYTE*>(option) + offsetof(DevOption, acqAddress);
}
constexpr size_t kAddressBytes = sizeof(DevOption::acqAddress);

void OnInitDialog(HWND dialog, LPARAM param) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!option) return;
  Saved saved{option->autoAcquisition, option->destCustomize, {}};
  std::memcpy(saved.address, AddressBytes(option), kAddressBytes);
  SavedValues()[dialog] = saved;
  if (work) {
    lstrcpynW(work->szDevInfoPassSaved, work->szDevInfoPass, kPassStoredLimit);
    work->nDevInfoPassSavedLen = work->nDevInfoPassLen;
  }
  if (const LocalizedTable* table = FindLocalizedTable("Dlg_AcquisitionSetting"); table && table->rows)
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(table->rows));

  if (PasswordSwitch()) {
    for (int id : {kStopIcon, kPassLabel, kPass}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    const bool newApi =
        QAPI_IsNewApiVersion(QAPI_GetDeviceApiVersion(GetDeviceDescription(), option, GetDeviceOptionTable())) != 0;
    if (work) work->bDevInfoPassSet = newApi ? 1 : 0;
    for (int id : {kPassLabel, kPass}) EnableWindow(GetDlgItem(dialog, id), newApi);
  } else {
    for (int id : {kStopIcon, kPassLabel, kPass}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  }
  FillControls(dialog, *option, work);
  SendDlgItemMessageW(dialog, kAddress, EM_LIMITTEXT, kAddressLimit, 0);
  SendDlgItemMessageW(dialog, kPass, EM_LIMITTEXT, kPassLimit, 0);
  // The icon's place is kept before a run may collapse it.
  StoreStopIconRectExp(dialog);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  UpdateAddress(dialog, *option, Sheet_IsDeviceEditable(page) != FALSE || Sheet_IsEditable(page) != FALSE);
}

// A check box or radio change: the constraint pass may refuse it.
void OnChoice(HWND dialog, int id) {
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  if (!option) return;
  const SHORT oldAuto = option->autoAcquisition;
  const BYTE oldMode = option->destCustomize;
  if (id == kAuto)
    option->autoAcquisition = IsDlgButtonChecked(dialog, kAuto) == BST_CHECKED ? 1 : 0;
  else
    option->destCustomize = id == kAddressDevice ? kModeAddress : kModePort;
  const LONG answer = DoConstraints(0, dialog, dialog, DWORD(id), 0, 0);
  if (answer == CST_RESULT_NO || answer == CST_RESULT_REFUSED) {
    option->autoAcquisition = oldAuto;
    option->destCustomize = oldMode;
    CheckDlgButton(dialog, kAuto, oldAuto ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, kPortDevice, kAddressDevice, oldMode == kModeAddress ? kAddressDevice : kPortDevice);
  }
  if (option->autoAcquisition != oldAuto || option->destCustomize != oldMode) NotifyChanged(dialog);
  UpdateAddress(dialog, *option, true);
}

void OnOk(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!option) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  if (!ValidateFieldText(dialog, page, kAddress, FALSE, 0, 0, kAddressLimit)) return;
  if (PasswordSwitch() && !ValidateFieldText(dialog, page, kPass, FALSE, 0, 0, kPassLimit)) return;
  // The password is stored in code page 1252: a character it cannot hold
  // would become '?' and the stored password would not be the one typed.
  if (PasswordSwitch() && !FitsCodePage1252(dialog, kPass)) {
    PoolMessageBox(dialog, kTitleEntry, kTextOutsideCodePage, 0, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, kPass));
    return;
  }
  const bool byAddress = IsDlgButtonChecked(dialog, kAddressDevice) == BST_CHECKED;
  WCHAR address[kAddressLimit + 1] = {};
  GetDlgItemTextW(dialog, kAddress, address, kAddressLimit + 1);
  if (byAddress && !address[0]) {
    PoolMessageBox(dialog, 1, 3, 150, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, kAddress));
    return;
  }
  option->autoAcquisition = IsDlgButtonChecked(dialog, kAuto) == BST_CHECKED ? 1 : 0;
  option->destCustomize = byAddress ? kModeAddress : kModePort;
  DevOptionSetAcqAddress(*option, address, kAddressLimit);
  // The password waits in the work area until the page applies it.
  if (work && PasswordSwitch()) {
    WCHAR secret[kPassStoredLimit + 1] = {};
    GetDlgItemTextW(dialog, kPass, secret, kPassStoredLimit + 1);
    std::memset(work->szDevInfoPass, 0, sizeof work->szDevInfoPass);
    lstrcpynW(work->szDevInfoPass, secret, kPassStoredLimit + 1);
    work->nDevInfoPassLen = WORD(lstrlenW(work->szDevInfoPass));
    SecureZero(secret, sizeof secret);
  }
  EndDialog(dialog, IDOK);
}

void OnCancel(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  auto it = SavedValues().find(dialog);
  if (option && it != SavedValues().end()) {
    option->autoAcquisition = it->second.autoAcquisition;
    option->destCustomize = it->second.mode;
    std::memcpy(AddressBytes(option), it->second.address, kAddressBytes);
  }
  if (work) {
    std::memset(work->szDevInfoPass, 0, sizeof work->szDevInfoPass);
    lstrcpynW(work->szDevInfoPass, work->szDevInfoPassSaved, kPassStoredLimit);
    work->nDevInfoPassLen = work->nDevInfoPassSavedLen;
  }
  EndDialog(dialog, IDCANCEL);
}

void OnDefault(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  const DevOption* defaults = Sheet_LoadDefaultDevOption(page);
  if (!option || !defaults) return;
  option->autoAcquisition = defaults->autoAcquisition;
  option->destCustomize = defaults->destCustomize;
  std::memcpy(AddressBytes(option), AddressBytes(defaults), kAddressBytes);
  if (work) {
    SecureZero(work->szDevInfoPass, sizeof work->szDevInfoPass);
    work->nDevInfoPassLen = 0;
  }
  FillControls(dialog, *option, work);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  UpdateAddress(dialog, *option, true);
}

}  // namespace

INT_PTR Prc_AcquisitionSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(kTemplate, dialog, message, wParam, lParam, &handled);
  if (handled) return answer;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, lParam);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (id) {
        case kAuto:
        case kPortDevice:
        case kAddressDevice:
          if (HIWORD(wParam) != BN_CLICKED) return FALSE;
          OnChoice(dialog, id);
          return TRUE;
        case kAddress:
        case kPass:
          if (HIWORD(wParam) != EN_UPDATE) return FALSE;
          if (id == kPass && !PasswordSwitch()) return TRUE;
          CorrectFieldText(dialog, Page(dialog), id, FALSE, 0, 0, id == kAddress ? kAddressLimit : kPassLimit);
          return TRUE;
        case IDOK:
          OnOk(dialog);
          return TRUE;
        case IDCANCEL:
          OnCancel(dialog);
          return TRUE;
        case kDefault:
          OnDefault(dialog);
          return TRUE;
        case kHelp:
          ShowHelp(dialog, HELP_CONTEXT, kHelpContext);
          return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogContextHelp(message, wParam, lParam, kHelpPairs);
      return TRUE;
    case WM_DRAWITEM:
      if (int(wParam) != kStopIcon) return FALSE;
      ReqDrawStopInfoIconExp(dialog, kStopIcon, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DESTROY:
      SavedValues().erase(dialog);
      return FALSE;
  }
  return FALSE;
}
