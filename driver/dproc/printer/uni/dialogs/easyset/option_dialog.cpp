// Easy Set Option Setting: one favourite's restore items.
#include <dialog_ids.h>

#include "dialogs/easyset/easyset_dialogs.h"
#include "sheetui/popupkit/popup_def.h"

namespace {

BOOL Init(const PopupCtx& c) {
  const auto* param = reinterpret_cast<const EasySetOptionParam*>(c.param);
  FavPopupState* state = PopupKit_State<FavPopupState>(c.dialog);
  if (!param || !param->restoreItems || !state) {
    EndDialog(c.dialog, IDCANCEL);
    return TRUE;
  }
  // The record is read here once; the user slot keeps it, as the kit's rule
  // is, and the dialog's handlers take the sheet and the items from its state.
  *state = FavPopupState{true, param->sheet, FavDlg_IsAdmin(param->sheet), 0, param->restoreItems};
  FavDlg_ApplyTexts(c.dialog, "Dlg_EasySetOpt");
  FavDlg_SetRestoreBoxes(c.dialog, state->restoreItems, state->admin);
  FavDlg_HideRestoreBoxesByModel(c.dialog);
  return TRUE;
}

bool Ok(const PopupCtx& c) {
  const FavPopupState* state = FavDlg_State(c.dialog);
  if (state) FavDlg_ReadRestoreBoxes(c.dialog, state->restoreItems, state->admin);
  return state != nullptr;
}

const PopupCommand kCommands[] = {
    {ctl::kFavRestoreWatermarkList, kAnyCode, FavDlg_OnWatermarkBox},
    {ctl::kFavRestoreSelectAll, kAnyCode, FavDlg_OnSelectAll},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kEasysetOption,
    .source = PopupSource::Own,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .defaults = FavDlg_ClearRestoreBoxes,
    .ok = Ok,
    .cancel = FavDlg_Cancel,
    .message = FavDlg_HelpMessage,
};

}  // namespace

INT_PTR CALLBACK Prc_EasySetOptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}
