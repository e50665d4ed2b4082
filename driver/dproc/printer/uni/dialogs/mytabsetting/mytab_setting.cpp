// My Tab Setting: the four management bytes of the printer's DevOption.
#include "dialogs/mytabsetting/mytab_setting.h"

#include <dialog_ids.h>

#include "records/sheet_context.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/mytab/mytab_store.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr DWORD kHelpContext = 8201;
// The help call reads these as pairs of control id and help topic up to the closing {0, 0}, so a
// new pair goes in before it.
const HelpIdPair HelpIdPairs[] = {{DWORD(ctl::kMyTabShow), 8202}, {DWORD(ctl::kMyTabShare), 8203},
                            {DWORD(ctl::kMyTabForbidEdit), 8204}, {DWORD(ctl::kMyTabGuide), 8205}, {0, 0}};

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Null when the dialog's page is a placeholder. Init then leaves the boxes as the template has
// them, and Ok stores nothing but still lets the dialog close.
DevOption* OptionOf(HWND dialog) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(dialog);
  return Sheet_IsPlaceholder(page) ? nullptr : Sheet_GetDevOption(page);
}

const DispStringItem* Table(const char* name) {
  // The kind is compared before the cast, because nothing else here tells what sort of rows the
  // table holds. A missing table and one of another kind both give null.
  const LocalizedTable* table = FindLocalizedTable(name);
  return table && table->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(table->rows) : nullptr;
}

}  // namespace

void MyTabSetting_UpdateControls(HWND dialog) {
  // Everything is worked out from the present checks, so this must run again after a change to any
  // of the three boxes it reads. With Show and Share checked and Forbid clear, Share and Forbid
  // are enabled and the guide is not. Disabling a box leaves its check alone.
  const bool shown = IsChecked(dialog, ctl::kMyTabShow);
  EnableDlgItem(dialog, ctl::kMyTabShare, shown);
  EnableDlgItem(dialog, ctl::kMyTabForbidEdit, shown);
  EnableDlgItem(dialog, ctl::kMyTabGuide,
                shown && !IsChecked(dialog, ctl::kMyTabShare) && !IsChecked(dialog, ctl::kMyTabForbidEdit));
}

namespace {

BOOL Init(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  ReplaceDlgDispStringCmnItem(dialog, Table("Property_0"), tpl::kMytabSetting,
                              reinterpret_cast<PROPSHEETPAGEW*>(c.param));
  if (const DispStringItem* own = Table("Dlg_MyTab_Management")) ReplaceDlgDispString(dialog, own);
  if (const DevOption* o = OptionOf(dialog)) {
    CheckDlgButton(dialog, ctl::kMyTabShow, MyTabMngByte(o, kMyTabMngOpen) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ctl::kMyTabShare, MyTabMngByte(o, kMyTabMngShare) ? BST_CHECKED : BST_UNCHECKED);
    // The box says "forbid": checked when the edit right is none.
    CheckDlgButton(dialog, ctl::kMyTabForbidEdit, MyTabMngByte(o, kMyTabMngEdit) ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, ctl::kMyTabGuide, MyTabMngByte(o, kMyTabMngGuide) ? BST_CHECKED : BST_UNCHECKED);
  }
  // Comes after the boxes are set, since the enabling follows from their checks.
  MyTabSetting_UpdateControls(dialog);
  return FALSE;
}

bool Ok(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  // Each box is stored by its check, whether it is enabled or not: Show clear and Share checked
  // writes 0 and 1, so the choice is still there when My Tab is shown again.
  if (DevOption* o = OptionOf(dialog)) {
    MyTabMngByte(o, kMyTabMngOpen) = IsChecked(dialog, ctl::kMyTabShow) ? 1 : 0;
    MyTabMngByte(o, kMyTabMngShare) = IsChecked(dialog, ctl::kMyTabShare) ? 1 : 0;
    // Inverted as in Init: a checked box stores 0, a clear one 1. The two must be changed
    // together.
    MyTabMngByte(o, kMyTabMngEdit) = IsChecked(dialog, ctl::kMyTabForbidEdit) ? 0 : 1;
    MyTabMngByte(o, kMyTabMngGuide) = IsChecked(dialog, ctl::kMyTabGuide) ? 1 : 0;
  }
  return true;
}

void OnBox(const PopupCtx& c, int, WORD) { MyTabSetting_UpdateControls(c.dialog); }

void OnHelpButton(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }

BOOL ContextMenu(const PopupCtx&, UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
  if (message != WM_CONTEXTMENU) return FALSE;
  // For WM_CONTEXTMENU wParam is the window that was clicked, which is the control whose topic is
  // looked up in the pairs.
  ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, ULONG_PTR(HelpIdPairs));
  *result = TRUE;
  return TRUE;
}

// The guide box has no entry because no other control depends on its check. The empty entry closes
// the table.
const PopupCommand kCommands[] = {
    {ctl::kMyTabShow, BN_CLICKED, OnBox},
    {ctl::kMyTabShare, BN_CLICKED, OnBox},
    {ctl::kMyTabForbidEdit, BN_CLICKED, OnBox},
    {ctl::kHelpButton, kAnyCode, OnHelpButton},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kMytabSetting,
    .source = PopupSource::Own,
    .modelLibrary = false,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .ok = Ok,
    .message = ContextMenu,
};

}  // namespace

INT_PTR MyTabSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}
