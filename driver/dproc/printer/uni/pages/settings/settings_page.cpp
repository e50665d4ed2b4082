// The Settings page procedure on the page skeleton. Its settings are words
// of the printer's DevOption, not the document settings the change pattern
// keeps, so its handlers keep and restore DevOption words themselves; the
// printer's permission governs the page, and no favourite follows it.
#include "pages/settings/settings_page.h"

#include <dialog_ids.h>

#include <cstring>
#include <optional>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;

// The My Tab Setting dialog and its procedure's name.
constexpr char kMyTabSettingProc[] = "MyTabSettingDlgProc";
// "MyTab_Open" values.
constexpr BYTE kMyTabOpenOn = 1;

const DeviceDescription* Desc() { return GetDeviceDescription(); }

bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
bool Checked(HWND w, int id) { return ButtonGetCheck(w, id) == BST_CHECKED; }

// The check boxes and their words, in the order they are stored.
struct Box {
  int id;
  SHORT DevOption::*word;
};
constexpr Box kBoxes[] = {
    {ctl::kEmfSpool, &DevOption::EMFSpool},           {ctl::kDisplayConstMsg, &DevOption::DisplayConstMsg},
    {ctl::kUseServerForm, &DevOption::UseServerForm}, {ctl::kFirstSheetAll, &DevOption::FirstSheetAll},
    {ctl::kHardSecurityMode, &DevOption::HardSecurityMode}, {ctl::kVerifyAuthentic, &DevOption::VerifyAuthentic},
    {ctl::kPopupAuthenticDlg, &DevOption::PopupAuthenticDlg}, {ctl::kOverlayShared, &DevOption::OverlayShared},
};
const Box* FindBox(int id) {
  for (const Box& b : kBoxes)
    if (b.id == id) return &b;
  return nullptr;
}

// The print-server form box is on the page only outside the plug-in host's
// own document context: only then does its word come back from the page.
bool ServerFormShown(const PROPSHEETPAGEW* page) { return Sheet_GetContextFlag(page) == 0; }

bool SharedOverlayModel() {
  const DeviceDescription* d = Desc();
  return d && d->Overlay_Shared && d->Overlay_DlgType == 2 && d->SoftOverlay_DlgType == 2;
}

// Who opens the sheet decides whether the My Tab rights let the button show.
bool MyTabButtonShown(const PROPSHEETPAGEW* page) {
  const DeviceDescription* d = Desc();
  if (!d || !d->MyTab_Management) return false;
  WCHAR name[260] = {};
  GetPrinterNameText(Sheet_GetPrinter(page), name, 260);
  switch (SettingsPage_Caller(Sheet_GetPrinter(page), name)) {
    case kMyTabClient: return d->MyTab_Open_Client == kMyTabOpenOn;
    case kMyTabAdministrator: return d->MyTab_Open == kMyTabOpenOn;
    case kMyTabUser: return d->MyTab_Open_User == kMyTabOpenOn;
  }
  return false;
}

void Changed(HWND w) { SendMessageW(GetParent(w), PSM_CHANGED, WPARAM(w), 0); }

// ---- the page's description -------------------------------------------------------------------------
void Init(PageCtx& c) {
  const HWND w = c.window;
  const DeviceDescription* d = Desc();
  PreviewPane_Subclass(c.def.dialogId, w, c.page);
  PreviewPane_ResetScroll(w, c.page);
  if (!ServerFormShown(c.page)) ShowDlgItem(w, ctl::kUseServerForm, FALSE);
  if (!Sheet_IsPropSheetData(c.page)) ShowDlgItem(w, ctl::kCustomPaperButton, FALSE);
  if (!d || !d->FirstSheetAll) ShowDlgItem(w, ctl::kFirstSheetAll, FALSE);
  // No model switch turns the hardening security mode on.
  ShowDlgItem(w, ctl::kHardSecurityMode, FALSE);
  if (!d || !d->VerifyAuthentic) ShowDlgItem(w, ctl::kVerifyAuthentic, FALSE);
  for (int id : {ctl::kOverlaySharedIcon, ctl::kOverlayShared, ctl::kOverlayFolderButton})
    ShowDlgItem(w, id, SharedOverlayModel());
  if (!MyTabButtonShown(c.page)) ShowDlgItem(w, ctl::kMyTabSettingButton, FALSE);
  // The My Tab management of the printer: the guide flag follows the user.
  MyTab_LoadManagement(c.page, 1);
}

void Correct(PageCtx& c) {
  PreviewPane_ResetScroll(c.window, c.page);
  CheckOvlSharedFolder(Sheet_GetDevOption(c.page));
  MyTab_LoadManagement(c.page, 1);
}

// The My Tab management the sheet now holds reaches the users: the guide
// flag, or the shared arrangement.
// A user who may not change the printer stores nothing with OK.
void Apply(PageCtx& c) {
  if (Sheet_IsDeviceEditable(c.page)) MyTab_PublishArrangement(c.page, 1);
}

void Fill(PageCtx& c) {
  const DevOption* o = Sheet_GetDevOption(c.page);
  if (!o) return;
  for (const Box& b : kBoxes) {
    if (b.id == ctl::kUseServerForm && !ServerFormShown(c.page)) continue;
    if (Present(c.window, b.id)) ButtonSetCheck(c.window, b.id, o->*b.word ? BST_CHECKED : BST_UNCHECKED);
  }
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  const DeviceDescription* d = Desc();
  const DevOption* o = Sheet_GetDevOption(c.page);
  const bool own = Sheet_IsPropSheetData(c.page) != FALSE;
  const bool emfModel = d && d->EMFSpool;
  if (own) {
    ShowDlgItem(w, ctl::kEmfSpool, emfModel);
    ShowDlgItem(w, ctl::kEmfSpoolIcon, emfModel);
  } else {
    ShowDlgItem(w, ctl::kEmfSpool, FALSE);
  }
  const bool spooling = own && emfModel && o && o->EMFSpool;
  EnableDlgItem(w, ctl::kVerifyAuthentic, !spooling);
  EnableDlgItem(w, ctl::kPopupAuthenticDlg, !spooling);
  const bool fixed = own && IsPrinterConnection(Sheet_GetPrinter(c.page)) && !IsVistaOrLater() &&
                     IsFixSecurePrint(d, o, GetDeviceOptionTable());
  EnableDlgItem(w, ctl::kEmfSpool, !fixed);
  EnableDlgItem(w, ctl::kOverlayFolderButton, o && o->OverlayShared);
}

// Leaving stores every box; the print-server form box only when it was on
// the page, so a hidden box never clears the printer's word.
int Validate(PageCtx& c) {
  DevOption* o = Sheet_GetDevOption(c.page);
  if (!o) return 0;
  for (const Box& b : kBoxes) {
    if (b.id == ctl::kUseServerForm && !ServerFormShown(c.page)) continue;
    if (Present(c.window, b.id)) o->*b.word = Checked(c.window, b.id) ? 1 : 0;
  }
  return 0;
}

// ---- change handlers ---------------------------------------------------------------------------------
// A box's change: the rules judge it; a refusal puts back what `whole` says
// (the whole DevOption, whose other words the rules may have changed, or the
// box's word alone). A refusal leaves every other word as the rules found it,
// so the whole record put back on 101 is the box's word put back.
INT_PTR OnBox(PageCtx& c, const Box& box, bool whole) {
  DevOption* o = Sheet_GetDevOption(c.page);
  if (!o) return 1;
  const HWND w = c.window;
  const SHORT before = o->*box.word;
  SettingChange change(o, w, c.tooltip, box.id);
  if (whole) change.KeepAll();
  else change.Keep(o->*box.word);
  o->*box.word = Checked(w, box.id) ? 1 : 0;
  change.Test();
  if (change.Refused()) ButtonSetCheck(w, box.id, o->*box.word ? BST_CHECKED : BST_UNCHECKED);
  DispHintControl(w, c.page, c.def.dialogId);
  if (o->*box.word != before) Changed(w);
  PageKit_Update(c);
  return 1;
}

// Switching the shared form on asks for the folder first; a cancelled
// folder dialog leaves the form off and the sheet as it was.
INT_PTR OnSharedForm(PageCtx& c) {
  DevOption* o = Sheet_GetDevOption(c.page);
  if (!o) return 1;
  if (!o->OverlayShared && Checked(c.window, ctl::kOverlayShared)) {
    Sheet_SetUpdating(c.page, 1);
    const INT_PTR chosen = Popup_OvlSharedFolderDlg(c.window, reinterpret_cast<LPARAM>(c.page));
    Sheet_SetUpdating(c.page, 0);
    if (chosen != 1) {
      o->OverlayShared = 0;
      ButtonSetCheck(c.window, ctl::kOverlayShared, BST_UNCHECKED);
      PageKit_Update(c);
      return 1;
    }
  }
  return OnBox(c, *FindBox(ctl::kOverlayShared), true);
}

INT_PTR OnFolder(PageCtx& c) {
  DevOption* o = Sheet_GetDevOption(c.page);
  if (!o) return 1;
  WCHAR before[261];
  std::memcpy(before, o->OverlaySharedFolder, sizeof before);
  Sheet_SetUpdating(c.page, 1);
  const INT_PTR chosen = Popup_OvlSharedFolderDlg(c.window, reinterpret_cast<LPARAM>(c.page));
  Sheet_SetUpdating(c.page, 0);
  if (chosen == 1) DoConstraints(0, c.window, c.tooltip, 0, -1, 0);
  if (std::memcmp(before, o->OverlaySharedFolder, sizeof before) != 0) Changed(c.window);
  PageKit_Update(c);
  return 1;
}

INT_PTR Popup_MyTabSettingDlg(HWND window, PROPSHEETPAGEW* page) {
  const INT_PTR result = MyDialogBox(reinterpret_cast<HINSTANCE>(GetDlgResInst()), window, tpl::kMytabSetting,
                                     FindPopupProc(kMyTabSettingProc), reinterpret_cast<LPARAM>(page));
  if (result == 1) Changed(window);
  return result;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case ctl::kEmfSpool: return OnBox(c, *FindBox(id), true);
    case ctl::kOverlayShared: return OnSharedForm(c);
    case ctl::kOverlayFolderButton: return OnFolder(c);
    case ctl::kMyTabSettingButton: Popup_MyTabSettingDlg(c.window, c.page); return 1;
    case ctl::kCustomPaperButton: Popup_CustomPaperDlg(c.window, reinterpret_cast<LPARAM>(c.page)); return 1;
    default: break;
  }
  if (const Box* box = FindBox(id)) return OnBox(c, *box, false);
  return 0;
}

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) != ctl::kPrinterPane) return FALSE;
  DrawPreviewPane(c.def.dialogId, c.window, item->hDC, &item->rcItem, c.page, 0);
  return TRUE;
}

const PageDef kSettings = {
    .dialogId = tpl::kSettings,
    .hookDialogId = tpl::kSettings,
    .chain = HookChain::Settings,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = 0,  // no passes: no document settings here
    .helpContext = 8000,
    .logoCode = 0,          // no logo
    .destroyResult = 0,
    .dispTable = "Property_11",
    .controls = kSettingsControls,
    .init = Init,
    .correct = Correct,
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = Apply,
    .command = Command,
    .drawItem = DrawItem,
    .notify = nullptr,      // no notifications of its own
    .prepare = nullptr,     // nothing before the first constraint test
    .help = nullptr,        // the help of PSN_HELP
    .editable = Sheet_IsDeviceEditable,
};

}  // namespace

// The read-only set is the page's list with the two boxes it lacked that
// change settings as well: the first sheet for all (1864) and the hardening
// security mode (1863).
const PageControl kSettingsControls[] = {
    {1083, K::Foreign, 0, kNoField, 8010},
    {ctl::kPrinterPaneFrame, K::Group, 0, kNoField, 11100},
    {ctl::kPrinterPane, K::Pane, 0, kNoField, 11100},
    {ctl::kHintIcon, K::Icon, 0, kNoField, -1},
    {ctl::kHintText, K::Pane, 0, kNoField, -1},
    {ctl::kEmfSpool, K::Check, RO | SET, kNoField, 8040},
    {ctl::kEmfSpoolIcon, K::Icon, 0, kNoField, 0},
    {ctl::kDisplayConstMsg, K::Check, RO | SET, kNoField, 8050},
    {ctl::kUseServerForm, K::Check, RO | SET, kNoField, 8060},
    {ctl::kFirstSheetAll, K::Check, RO | SET, kNoField, 8075},
    {ctl::kHardSecurityMode, K::Check, RO | SET, kNoField, 8080},
    {ctl::kVerifyAuthentic, K::Check, RO | SET, kNoField, 8082},
    {ctl::kVerifyAuthenticIcon, K::Icon, 0, kNoField, 0},
    {ctl::kPopupAuthenticDlg, K::Check, RO | SET, kNoField, 8084},
    {ctl::kPopupAuthenticDlgIcon, K::Icon, 0, kNoField, 0},
    {ctl::kOverlayShared, K::Check, RO | SET, kNoField, 8089},
    {ctl::kOverlaySharedIcon, K::Icon, 0, kNoField, 0},
    {ctl::kOverlayFolderButton, K::Button, RO | SET, kNoField, 8091},
    {ctl::kMyTabSettingButton, K::Button, RO | SET, kNoField, 8200},
    {ctl::kCustomPaperButton, K::Button, RO | SET, kNoField, 8070},
    {0, K::Label, 0, kNoField, 0},
};

const PageDef& SettingsPageDef() { return kSettings; }

VLM_EXPORT INT_PTR Prc_PrnSettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kSettings, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

MyTabCaller SettingsPage_Caller(HANDLE printer, LPCWSTR printerName) {
  if (IsPrinterConnection(printer)) return kMyTabClient;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE admin = nullptr;
  if (printerName && printerName[0] && OpenPrinterW(const_cast<LPWSTR>(printerName), &admin, &access)) {
    ClosePrinter(admin);
    return kMyTabAdministrator;
  }
  return kMyTabUser;
}
