// Easy Set Option Setting: one favourite's restore items.
#include <dialog_ids.h>

#include <map>

#include "dialogs/easyset/easyset_dialogs.h"
#include "uikit/mdlib/model_calls.h"

namespace {

constexpr WORD kTemplate = 170;

struct OptionCtx {
  EasySetOptionParam param;
  BOOL admin;
};

// The dialog's own state; its user slot holds the page context.
std::map<HWND, OptionCtx>& Contexts() {
  static std::map<HWND, OptionCtx> contexts;
  return contexts;
}
OptionCtx* Ctx(HWND dialog) {
  auto it = Contexts().find(dialog);
  return it == Contexts().end() ? nullptr : &it->second;
}

}  // namespace

INT_PTR CALLBACK Prc_EasySetOptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(kTemplate, dialog, message, wParam, lParam, &handled);
  if (handled) return answer;
  OptionCtx* c = Ctx(dialog);
  if (FavDlg_Help(kTemplate, dialog, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      const auto* param = reinterpret_cast<const EasySetOptionParam*>(lParam);
      if (!param || !param->restoreItems) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      c = &(Contexts()[dialog] = OptionCtx{*param, FavDlg_IsAdmin(param->sheet)});
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(param->sheet));
      FavDlg_ApplyTexts(dialog, "Dlg_EasySetOpt");
      FavDlg_SetRestoreBoxes(dialog, c->param.restoreItems, c->admin);
      FavDlg_HideRestoreBoxesByModel(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (!c) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: FavDlg_ReadRestoreBoxes(dialog, c->param.restoreItems, c->admin); EndDialog(dialog, IDOK); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case ctl::kFavRestoreWatermarkList: FavDlg_UpdateSharedWatermarkBox(dialog, c->admin); return TRUE;
        case ctl::kFavRestoreSelectAll: {
          const BYTE all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
          FavDlg_SetRestoreBoxes(dialog, all, c->admin);
          return TRUE;
        }
        case ctl::kDefaultButton: {
          const BYTE none[8] = {};
          FavDlg_SetRestoreBoxes(dialog, none, c->admin);
          SetFocus(GetDlgItem(dialog, ctl::kDefaultButton));
          return TRUE;
        }
        default: return FALSE;
      }
    case WM_DESTROY:
      Contexts().erase(dialog);
      return FALSE;
    default: return FALSE;
  }
}
