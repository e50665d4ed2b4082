// Save Easy Set: the sheet's settings stored as a new favourite.
#include <dialog_ids.h>

#include <map>

#include "dialogs/easyset/easyset_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"
#include "stores/inputrules/inputrules.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"

namespace {

constexpr WORD kLongTemplate = 220;  // with the restore items
constexpr LONG kTitleSlot = 1;
constexpr LONG kEmptyNameSlot = 3, kEmptyNameExtra = 100;
constexpr LONG kTakenNameSlot = 4, kTakenNameExtra = 160;
constexpr LONG kNotStoredSlot = 12;

struct SaveCtx {
  const PROPSHEETPAGEW* page;
  WORD templateId;
  BOOL admin;
  int iconCount;
};

// The dialog's own state; its user slot holds the page context, as the
// constraint engine reads the sheet from there.
std::map<HWND, SaveCtx>& Contexts() {
  static std::map<HWND, SaveCtx> contexts;
  return contexts;
}
SaveCtx* Ctx(HWND dialog) {
  auto it = Contexts().find(dialog);
  return it == Contexts().end() ? nullptr : &it->second;
}

WORD TemplateOf(HWND dialog) { return GetDlgItem(dialog, ctl::kFavRestoreGroup) ? kLongTemplate : 167; }

void UpdateIconList(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, ctl::kFavIcon), IsDlgButtonChecked(dialog, ctl::kFavIconShown) == BST_CHECKED);
}

void OnInit(HWND dialog, const PROPSHEETPAGEW* page) {
  // The launcher's template decides which form this is: the long one has
  // the restore items.
  SaveCtx* c = &(Contexts()[dialog] = SaveCtx{page, TemplateOf(dialog), FavDlg_IsAdmin(page), 0});
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
  FavDlg_ApplyTexts(dialog, c->templateId == kLongTemplate ? "Dlg_SaveEasySet2" : "Dlg_SaveEasySet");
  // The stop icons explain themselves in tooltips (owned by the dialog).
  CreateToolWnd(dialog);
  StoreStopIconRectExp(dialog);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  LimitEditText(dialog, nullptr, ctl::kFavName, kEasySetNameTyped);
  LimitEditText(dialog, nullptr, ctl::kFavComment, kEasySetCommentChars);
  const EasySetSharingBox sharing = EasySet_SaveSharing(c->admin, EasySet_Counts(EasySet_SheetList(page)));
  CheckDlgButton(dialog, ctl::kFavSharing, sharing.checked ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, ctl::kFavSharing), sharing.enabled);
  c->iconCount = FavDlg_FillIcons(dialog);
  if (c->iconCount > 0) {
    FavDlg_SelectIcon(dialog, c->iconCount > 56 ? 56 : 0, c->iconCount);
    CheckDlgButton(dialog, ctl::kFavIconShown, BST_CHECKED);
  } else {
    EnableWindow(GetDlgItem(dialog, ctl::kFavIconShown), FALSE);
  }
  UpdateIconList(dialog);
  if (c->templateId == kLongTemplate) {
    const BYTE none[8] = {};
    FavDlg_SetRestoreBoxes(dialog, none, c->admin);
    FavDlg_HideRestoreBoxesByModel(dialog);
  }
}

void OnOk(HWND dialog) {
  SaveCtx* c = Ctx(dialog);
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
  const LONG perUser = IsDlgButtonChecked(dialog, ctl::kFavSharing) == BST_CHECKED ? 0 : 1;
  switch (EasySet_CheckName(list, name, perUser, nullptr)) {
    case kEasySetNameEmpty:
      PoolMessageBox(dialog, kTitleSlot, kEmptyNameSlot, kEmptyNameExtra, MB_OK | MB_ICONWARNING, 0, 0);
      SetFocus(GetDlgItem(dialog, ctl::kFavName));
      return;
    case kEasySetNameTaken:
      PoolMessageBoxText(dialog, kTitleSlot, kTakenNameSlot, kTakenNameExtra, MB_OK | MB_ICONWARNING, name, nullptr);
      SetFocus(GetDlgItem(dialog, ctl::kFavName));
      return;
    case kEasySetNameOk: break;
  }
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
  EasySetRecord* record = EasySet_TargetOfPrinter(printer, &target)
                              ? EasySet_CreateFromSheet(name, comment, none, 0, shown, WORD(icon), printer,
                                                        target.printerName, Sheet_GetOEMDEV(c->page), c->page)
                              : nullptr;
  if (record && c->templateId == kLongTemplate) FavDlg_ReadRestoreBoxes(dialog, record->header.restoreItems, c->admin);
  // A favourite that was not stored is not kept: the user hears of it and
  // may try again or cancel.
  if (!record || !EasySet_AddEntry(list, record, perUser, target)) {
    PoolMessageBox(dialog, kTitleSlot, kNotStoredSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return;
  }
  EndDialog(dialog, IDOK);
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
  SaveCtx* c = Ctx(dialog);
  if (!c) return FALSE;
  void* page = const_cast<PROPSHEETPAGEW*>(c->page);
  switch (LOWORD(wParam)) {
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case ctl::kFavIconShown: UpdateIconList(dialog); return TRUE;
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
    case ctl::kFavName:
    case ctl::kFavComment:
      if (HIWORD(wParam) == EN_UPDATE)
        CorrectFieldText(dialog, page, LOWORD(wParam), FALSE, 0, 0,
                         LOWORD(wParam) == ctl::kFavName ? kEasySetNameTyped : kEasySetCommentChars);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK Prc_SaveEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SaveCtx* c = Ctx(dialog);
  BOOL handled = FALSE;
  const WORD id = c ? c->templateId : TemplateOf(dialog);
  const LRESULT answer = ModelLib_DlgProc(id, dialog, message, wParam, lParam, &handled);
  if (handled) return answer;
  CommonDlgPreProc(dialog, message, wParam, lParam);
  if (FavDlg_Help(id, dialog, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
      return TRUE;
    case WM_COMMAND: return OnCommand(dialog, wParam);
    case WM_DRAWITEM:
      if (wParam == WPARAM(ctl::kFavIcon)) {
        FavDlg_DrawIconItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      Contexts().erase(dialog);
      return FALSE;
    default: return FALSE;
  }
}
