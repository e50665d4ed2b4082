// Save Easy Set: the sheet's settings stored as a new favourite.
#include <dialog_ids.h>

#include "dialogs/easyset/easyset_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"
#include "stores/inputrules/inputrules.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"

namespace {

// Runs the dialog that saves the sheet's current settings as a new favourite, in a short form or a
// long one that adds restore boxes. Init takes the property page from the launch parameter and
// keeps it in the dialog's FavPopupState, with the admin flag and icon count that the later
// handlers read. Typing is corrected as it happens, and OK validates the fields, checks the name,
// builds a record from the sheet and adds it to the sheet's list. The dialog closes with IDOK only
// after that add succeeds; a rejected input or failed store leaves it open.
constexpr LONG kTitleSlot = 1;
// A slot and its extra are two message pool texts shown in one box: an empty name shows text 3
// followed by text 100.
constexpr LONG kEmptyNameSlot = 3, kEmptyNameExtra = 100;
constexpr LONG kTakenNameSlot = 4, kTakenNameExtra = 160;
constexpr LONG kNotStoredSlot = 12;

// The launcher's template decides which form this is: the long one has the
// restore items.
bool LongForm(HWND dialog) { return GetDlgItem(dialog, ctl::kFavRestoreGroup) != nullptr; }

void UpdateIconList(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, ctl::kFavIcon), IsDlgButtonChecked(dialog, ctl::kFavIconShown) == BST_CHECKED);
}

BOOL Init(const PopupCtx& p) {
  const HWND dialog = p.dialog;
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(p.param);
  FavPopupState* c = PopupKit_State<FavPopupState>(dialog);
  if (!c) return TRUE;
  *c = FavPopupState{true, page, FavDlg_IsAdmin(page), 0, nullptr};
  FavDlg_ApplyTexts(dialog, LongForm(dialog) ? "Dlg_SaveEasySet2" : "Dlg_SaveEasySet");
  // The stop icons explain themselves in tooltips (owned by the dialog).
  CreateToolWnd(dialog);
  StoreStopIconRectExp(dialog);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  // The same two limits are used again in OnTyped and OnOk, so a changed limit has to change in
  // all three places.
  LimitEditText(dialog, nullptr, ctl::kFavName, kEasySetNameTyped);
  LimitEditText(dialog, nullptr, ctl::kFavComment, kEasySetCommentChars);
  const EasySetSharingBox sharing = EasySet_SaveSharing(c->admin, EasySet_Counts(EasySet_SheetList(page)));
  CheckDlgButton(dialog, ctl::kFavSharing, sharing.checked ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, ctl::kFavSharing), sharing.enabled);
  c->iconCount = FavDlg_FillIcons(dialog);
  if (c->iconCount > 0) {
    // With 57 or more icons the one at index 56 is preselected; with 56 or fewer it is the first.
    FavDlg_SelectIcon(dialog, c->iconCount > 56 ? 56 : 0, c->iconCount);
    CheckDlgButton(dialog, ctl::kFavIconShown, BST_CHECKED);
  } else {
    EnableWindow(GetDlgItem(dialog, ctl::kFavIconShown), FALSE);
  }
  // Checking a box from code sends no click notification, so OnIconShown does not run and the
  // list's state must be set here.
  UpdateIconList(dialog);
  if (LongForm(dialog)) {
    const BYTE none[8] = {};
    FavDlg_SetRestoreBoxes(dialog, none, c->admin);
    FavDlg_HideRestoreBoxesByModel(dialog);
  }
  return TRUE;
}

void OnOk(HWND dialog, const FavPopupState* c) {
  EasySetList* list = EasySet_SheetList(c->page);
  if (!list) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  void* page = const_cast<PROPSHEETPAGEW*>(c->page);
  if (!ValidateFieldText(dialog, page, ctl::kFavName, FALSE, 0, 0, kEasySetNameTyped) ||
      !ValidateFieldText(dialog, page, ctl::kFavComment, FALSE, 0, 0, kEasySetCommentChars))
    return;
  WCHAR name[kEasySetNameStored + 1], comment[kEasySetCommentChars + 1];
  FavDlg_GetText(dialog, ctl::kFavName, name, kEasySetNameStored + 1);
  FavDlg_GetText(dialog, ctl::kFavComment, comment, kEasySetCommentChars + 1);
  // Trimming comes before the check, so the name that is checked, quoted in the message and stored
  // is the same text.
  EasySet_TrimName(name);
  // 0 stores a shared favourite, 1 a personal one.
  const LONG perUser = IsDlgButtonChecked(dialog, ctl::kFavSharing) == BST_CHECKED ? 0 : 1;
  switch (EasySet_CheckName(list, name, nullptr)) {
    case kEasySetNameEmpty:
      PoolMessageBox(dialog, kTitleSlot, kEmptyNameSlot, kEmptyNameExtra, MB_OK | MB_ICONWARNING, 0, 0);
      SetFocus(GetDlgItem(dialog, ctl::kFavName));
      return;
    case kEasySetNameTaken:
    case kEasySetNameReserved:
      PoolMessageBoxText(dialog, kTitleSlot, kTakenNameSlot, kTakenNameExtra, MB_OK | MB_ICONWARNING, name, nullptr);
      SetFocus(GetDlgItem(dialog, ctl::kFavName));
      return;
    case kEasySetNameOk: break;
  }
  // Stays 0 when there are no icons. Otherwise a selection is required even if the icon is not to
  // be shown, because the record takes the index and the shown flag separately.
  int icon = 0;
  if (c->iconCount > 0) {
    icon = FavDlg_SelectedIcon(dialog);
    if (icon < 0) {
      SetFocus(GetDlgItem(dialog, ctl::kFavIcon));
      return;
    }
  }
  const WORD shown = IsDlgButtonChecked(dialog, ctl::kFavIconShown) == BST_CHECKED ? 1 : 0;
  EasySetStoreTarget target;
  const HANDLE printer = Sheet_GetPrinter(c->page);
  const BYTE none[8] = {};
  // A printer that yields no target gives a null record, which ends in the same message as a
  // failed store.
  EasySetRecord* record = EasySet_TargetOfPrinter(printer, &target)
                              ? EasySet_CreateFromSheet(name, comment, none, 0, shown, WORD(icon), printer,
                                                        target.printerName, Sheet_GetOEMDEV(c->page), c->page)
                              : nullptr;
  // The boxes must be read into the header before EasySet_AddEntry stores the record; the short
  // form keeps the zeros passed at creation.
  if (record && LongForm(dialog)) FavDlg_ReadRestoreBoxes(dialog, record->header.restoreItems, c->admin);
  // A favourite that was not stored is not kept: the user hears of it and
  // may try again or cancel.
  if (!record || !EasySet_AddEntry(list, record, perUser, target)) {
    PoolMessageBox(dialog, kTitleSlot, kNotStoredSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return;
  }
  EndDialog(dialog, IDOK);
}

bool Ok(const PopupCtx& p) {
  if (const FavPopupState* c = FavDlg_State(p.dialog)) OnOk(p.dialog, c);
  return false;  // OnOk ends the dialog
}

void OnIconShown(const PopupCtx& p, int, WORD) {
  if (FavDlg_State(p.dialog)) UpdateIconList(p.dialog);
}

void OnTyped(const PopupCtx& p, int id, WORD code) {
  const FavPopupState* c = FavDlg_State(p.dialog);
  // Edit controls send EN_UPDATE before they redraw, so the text is corrected before the user sees
  // it; other codes are ignored.
  if (!c || code != EN_UPDATE) return;
  CorrectFieldText(p.dialog, const_cast<PROPSHEETPAGEW*>(c->page), id, FALSE, 0, 0,
                   id == ctl::kFavName ? kEasySetNameTyped : kEasySetCommentChars);
}

BOOL DrawItem(const PopupCtx&, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) != ctl::kFavIcon) return FALSE;
  FavDlg_DrawIconItem(item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kFavIconShown, kAnyCode, OnIconShown},
    {ctl::kFavRestoreWatermarkList, kAnyCode, FavDlg_OnWatermarkBox},
    {ctl::kFavRestoreSelectAll, kAnyCode, FavDlg_OnSelectAll},
    {ctl::kFavName, kAnyCode, OnTyped},
    {ctl::kFavComment, kAnyCode, OnTyped},
    {},
};

// The two forms differ in their template only.
template <WORD kTemplate>
const PopupDef kDef{
    .dialogId = kTemplate,
    .source = PopupSource::Own,
    .dropDowns = true,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .defaults = FavDlg_ClearRestoreBoxes,
    .ok = Ok,
    .cancel = FavDlg_Cancel,
    .drawItem = DrawItem,
    .message = FavDlg_HelpMessage,
};

}  // namespace

// The form is worked out again for each message from the dialog's own controls, so no flag has to
// be kept.
INT_PTR CALLBACK Prc_SaveEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(LongForm(dialog) ? kDef<tpl::kSaveEasysetItems> : kDef<tpl::kSaveEasyset>, dialog, message,
                      wParam, lParam);
}
