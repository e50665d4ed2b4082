// The Initialize page procedure on the page skeleton. The department access
// number is a secret like the job password: the settings keep it enciphered
// (szAccessNumberSealed) and never in clear, so it is in no spool file,
// exported file or favourite as typed; only this page deciphers it to show it.
#include "pages/initialize/initialize_page.h"

#include <dialog_ids.h>

#include <cstring>
#include <optional>

#include "cipher/secure.h"
#include "dialogs/launch/launch.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/page_state.h"
#include "sheetui/preview/preview.h"
#include "stores/auth/password_setup.h"
#include "stores/easyset/tab_strip.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE BYMODEL = kCtlShownByModel;

constexpr int kAccessDigits = 4;
// The message pool's texts of the access number warning.
constexpr LONG kMsgTitle = 1, kMsgOutOfRange = 2, kMsgAccessRange = 246;

bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
bool Checked(HWND w, int id) { return ButtonGetCheck(w, id) == BST_CHECKED; }
void Check(HWND w, int id, bool on) {
  if (Present(w, id)) ButtonSetCheck(w, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The number as the page shows it, read from the sheet's edit (ANSI digits).
std::string EditNumber(HWND w) {
  WCHAR text[kAccessDigits + 1] = {};
  GetDlgItemTextW(w, ctl::kAccessNumber, text, kAccessDigits + 1);
  std::string number;
  for (int i = 0; text[i]; ++i) number += text[i] < 0x80 ? char(text[i]) : '?';
  SecureZero(text, sizeof text);
  return number;
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  EnableDlgItem(w, ctl::kUserAuthButton, d.byUserAuthentication != 0);
  EnableDlgItem(w, ctl::kAccountTrackButton, d.byAccountTrack != 0);
  for (int id : {ctl::kAccessNumberLabel, ctl::kAccessNumber, ctl::kAccessNumberRange})
    EnableDlgItem(w, id, d.byAccountTrack != 0);
  EnableDlgItem(w, ctl::kEmailSettingButton, d.byEmailNotify != 0);
  UpdatePrinterInfoButton(w, c.page);
}

void Init(PageCtx& c) { EditLimitText(c.window, ctl::kAccessNumber, kAccessDigits); }

void ShowNumber(PageCtx& c, const OEMDEV& from) {
  std::string number = OpenAccessNumber(Sheet_GetPrinter(c.page), from);
  WCHAR text[kAccessDigits + 1] = {};
  for (size_t i = 0; i < number.size() && i < kAccessDigits; ++i) text[i] = WCHAR(BYTE(number[i]));
  SetDlgItemTextW(c.window, ctl::kAccessNumber, text);
  SecureZero(text, sizeof text);
  SecureZero(number.data(), number.size());
}

void Fill(PageCtx& c) {
  ShowNumber(c, *c.oemdev);
  Check(c.window, ctl::kUserAuthCheck, c.oemdev->byUserAuthentication != 0);
  Check(c.window, ctl::kAccountTrackCheck, c.oemdev->byAccountTrack != 0);
  Check(c.window, ctl::kEmailNotify, c.oemdev->byEmailNotify != 0);
}

// The number as typed goes into the settings, enciphered; true when it differs.
bool TakeNumber(PageCtx& c) {
  std::string typed = EditNumber(c.window);
  std::string stored = OpenAccessNumber(Sheet_GetPrinter(c.page), *c.oemdev);
  const bool changed = typed != stored;
  if (changed) SealAccessNumber(Sheet_GetPrinter(c.page), typed.c_str(), c.oemdev);
  SecureZero(typed.data(), typed.size());
  SecureZero(stored.data(), stored.size());
  return changed;
}

// Leaving: an access number, when given, is four digits from 0002 to 9999.
int Validate(PageCtx& c) {
  PageState_SetFlag(c.page, kFlagInitializeValidating, TRUE);
  TakeNumber(c);
  std::string number = EditNumber(c.window);
  const bool accepted = IsAccessNumberAcceptable(number.c_str());
  // A number typed that could not be sealed is not kept: the page says why.
  const bool kept = number.empty() || c.oemdev->wAccessNumberLen > 0;
  SecureZero(number.data(), number.size());
  if (accepted && !kept) {
    TellPasswordNotKept(c.window);
    PageState_SetFlag(c.page, kFlagInitializeValidating, FALSE);
    return ctl::kAccessNumber;
  }
  if (!accepted) {
    WCHAR title[128], text[512], extra[256];
    GetPoolString(kMsgTitle, title, 128);
    GetPoolString(kMsgOutOfRange, text, 512);
    GetPoolString(kMsgAccessRange, extra, 256);
    std::u16string message = std::u16string(text) + u"\n\n" + extra;
    ShowMessageBox(c.window, message.c_str(), title, MB_ICONWARNING | MB_OK);
  } else {
    OEMDEV& d = *c.oemdev;
    d.byUserAuthentication = Checked(c.window, ctl::kUserAuthCheck) ? 1 : 0;
    d.byAccountTrack = Checked(c.window, ctl::kAccountTrackCheck) ? 1 : 0;
    d.byEmailNotify = Checked(c.window, ctl::kEmailNotify) ? 1 : 0;
  }
  PageState_SetFlag(c.page, kFlagInitializeValidating, FALSE);
  return accepted ? 0 : ctl::kAccessNumber;
}

INT_PTR OnCheck(PageCtx& c, int id, FieldRef field) {
  PageChange change(c, id);
  change.Keep(field);
  reinterpret_cast<BYTE*>(c.oemdev)[field.offset] = Checked(c.window, id) ? 1 : 0;
  change.Test();
  change.Finish();
  return 1;
}

// A setting dialog of the authentication: what it confirms marks the page
// and the favourite choice.
INT_PTR OnPopup(PageCtx& c, INT_PTR (*launcher)(HWND, LPARAM)) {
  Sheet_SetUpdating(c.page, 1);
  const INT_PTR result = launcher(c.window, reinterpret_cast<LPARAM>(c.page));
  Sheet_SetUpdating(c.page, 0);
  if (result == 1) {
    NotifySettingChanged(c.window, c.page);
    EasySet_MarkChanged(c.window, c.oemdev);
  }
  return 1;
}

// Default puts the switches back without a report; the number goes through
// its edit, whose own change handling reports it when it differs.
INT_PTR OnDefault(PageCtx& c) {
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  FocusDlgItem(c.window, ctl::kDefaultButton);
  if (!defaults) return 1;
  OEMDEV& d = *c.oemdev;
  d.byUserAuthentication = defaults->byUserAuthentication;
  d.byAccountTrack = defaults->byAccountTrack;
  d.byEmailNotify = defaults->byEmailNotify;
  Check(c.window, ctl::kUserAuthCheck, d.byUserAuthentication != 0);
  Check(c.window, ctl::kAccountTrackCheck, d.byAccountTrack != 0);
  Check(c.window, ctl::kEmailNotify, d.byEmailNotify != 0);
  ShowNumber(c, *defaults);
  PageKit_Update(c);
  InvalidateWindow(c.window);
  return 1;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (id == ctl::kAccessNumber) {
    if (code == EN_CHANGE && TakeNumber(c)) {
      NotifySettingChanged(c.window, c.page);
      EasySet_MarkChanged(c.window, c.oemdev);
    }
    return 0;
  }
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case ctl::kUserAuthCheck: return OnCheck(c, id, OEMDEV_FIELD(byUserAuthentication));
    case ctl::kAccountTrackCheck: return OnCheck(c, id, OEMDEV_FIELD(byAccountTrack));
    case ctl::kEmailNotify: return OnCheck(c, id, OEMDEV_FIELD(byEmailNotify));
    case ctl::kUserAuthButton: return OnPopup(c, Popup_AttestationSettingDlg);
    case ctl::kAccountTrackButton: return OnPopup(c, Popup_DepartmentSettingDlg);
    case ctl::kEmailSettingButton: return OnPopup(c, Popup_EmailSettingDlg);
    case ctl::kDefaultButton: return OnDefault(c);
    case ctl::kVersionButton: return 1;
    case ctl::kFavoritesSave:
    case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
    default: return 0;
  }
}

const PageDef kInitialize = {
    .dialogId = tpl::kInitialize,
    .hookDialogId = tpl::kInitialize,
    .chain = HookChain::Initialize,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = 0,  // no passes
    .helpContext = 13000,
    .logoCode = kLogoQualityInitialize,
    .destroyResult = TRUE,
    .dispTable = "Property_13",
    .controls = kInitializeControls,
    .commonRows = CommonRows::StripAndMyTabFrames,
    .init = Init,
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .command = Command,
};

}  // namespace

// The page's own rows beside the kit's common ones. Here a sheet without
// permission disables the printer information button too.
const PageControl kInitializeControls[] = {
    {ctl::kPrinterInfoButton, K::Button, RO, kNoField, 9520},
    {ctl::kUserAuthCheck, K::Check, RO | SET | BYMODEL, OEMDEV_FIELD(byUserAuthentication), 13010},
    {ctl::kUserAuthButton, K::Button, RO | SET | BYMODEL, kNoField, 13020},
    {ctl::kAccountTrackCheck, K::Check, RO | SET | BYMODEL, OEMDEV_FIELD(byAccountTrack), 13030},
    {ctl::kAccountTrackButton, K::Button, RO | SET | BYMODEL, kNoField, 13040},
    {ctl::kEmailNotify, K::Check, RO | SET | BYMODEL, OEMDEV_FIELD(byEmailNotify), 13060},
    {ctl::kEmailSettingButton, K::Button, RO | SET | BYMODEL, kNoField, 13070},
    {ctl::kAccessNumberLabel, K::Label, RO | BYMODEL, kNoField, 13050},
    {ctl::kAccessNumber, K::Edit, RO | SET | BYMODEL, OEMDEV_FIELD(szAccessNumberSealed), 13050},
    {ctl::kAccessNumberRange, K::Label, RO | BYMODEL, kNoField, 13050},
    {ctl::kVersionButton, K::Button, RO, kNoField, 13080},
    {0, K::Label, 0, kNoField, 0},
};

const PageDef& InitializePageDef() { return kInitialize; }

VLM_EXPORT INT_PTR Prc_DocInitializeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kInitialize, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

BOOL IsAccessNumberAcceptable(LPCSTR number) {
  if (!number || !number[0]) return TRUE;
  LONG value = 0;
  for (int i = 0; i < kAccessDigits; ++i) {
    if (number[i] < '0' || number[i] > '9') return FALSE;
    value = value * 10 + (number[i] - '0');
  }
  return number[kAccessDigits] == 0 && value >= 2 && value <= 9999;
}

std::string OpenAccessNumber(HANDLE printer, const OEMDEV& d) {
  const WORD length = d.wAccessNumberLen;
  if (length == 0 || length > sizeof d.szAccessNumberSealed) return {};
  BYTE buffer[sizeof d.szAccessNumberSealed + 1] = {};
  std::memcpy(buffer, d.szAccessNumberSealed, sizeof d.szAccessNumberSealed);
  const INT n = DecryptPassword(printer, buffer, length, sizeof buffer);
  std::string number;
  for (INT i = 0; i < n && i < kAccessDigits && buffer[i]; ++i) number += char(buffer[i]);
  SecureZero(buffer, sizeof buffer);
  return number;
}

void SealAccessNumber(HANDLE printer, LPCSTR number, OEMDEV* d) {
  if (!d) return;
  BYTE buffer[sizeof d->szAccessNumberSealed] = {};
  INT n = 0;
  if (number && number[0]) {
    std::strncpy(reinterpret_cast<char*>(buffer), number, kAccessDigits);
    n = EncryptPassword(printer, buffer, sizeof buffer);
  }
  // What cannot be enciphered is not kept at all, never in clear.
  std::memset(d->szAccessNumberSealed, 0, sizeof d->szAccessNumberSealed);
  if (n > 0) std::memcpy(d->szAccessNumberSealed, buffer, size_t(n));
  d->wAccessNumberLen = WORD(n > 0 ? n : 0);
  std::memset(d->szAccessNumber, 0, sizeof d->szAccessNumber);
  SecureZero(buffer, sizeof buffer);
}
