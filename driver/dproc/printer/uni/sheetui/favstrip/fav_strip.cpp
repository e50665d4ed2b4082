// The favourites strip's commands: pick, Save, Edit.
#include "sheetui/favstrip/fav_strip.h"

#include <dialog_ids.h>

#include <cstring>

#include "device/bidi/bidi_front.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "stores/easyset/easyset.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/normalize/normalize.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"

namespace {

FavStripPopup g_save = nullptr;
FavStripPopup g_edit = nullptr;

// The pool texts of the strip's own message: an entry that could not be read.
constexpr LONG kTitleSlot = 1;
constexpr LONG kEntryUnreadableSlot = 13;

void Changed(HWND window) { SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0); }

// The page refreshes every control, the strip among them.
void Reactivate(HWND window) {
  NMHDR header = {nullptr, 0, UINT(PSN_SETACTIVE)};
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  InvalidateRect(window, nullptr, TRUE);
}

// The header/footer and overlay lists of the device depend on the settings
// an entry brings; its answer is not shown here (the pages that use the
// lists say so when they open).
void RefreshDeviceLists(HWND window, const PROPSHEETPAGEW* page) {
  DevOption* option = Sheet_GetDevOption(page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!option || !option->AutoAcquisition || !native) return;
  Bidi_UpdateDeviceLists(window, Sheet_GetPrinter(page), nullptr, static_cast<QapiComRecord*>(native->pDeviceSession),
                         option, Sheet_GetOEMDEV(page), Sheet_GetWorkArea(page), native);
}

void Refill(HWND window, const PROPSHEETPAGEW* page, EasySetList* list) {
  HWND strip = EasySet_StripWindow(window, page);
  EasySet_FillCombo(strip, list);
  EasySet_UpdateButtons(strip, list);
}

// The page's own check of its input before a dialog takes the settings.
// My Tab is told that this check is no leaving of the page, so its hosted
// pages stay hosted.
bool PageInputValid(HWND window, const PROPSHEETPAGEW* page) {
  MyTabContext* myTab = MyTab_GetContext(nullptr, page);
  if (myTab) myTab->flags |= kMyTabFavouritesCheck;
  NMHDR header = {GetParent(window), 0, UINT(PSN_KILLACTIVE)};
  SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  if (myTab) myTab->flags &= ~kMyTabFavouritesCheck;
  return GetWindowLongPtrW(window, DWLP_MSGRESULT) == 0;
}

INT_PTR RunDialog(FavStripPopup popup, HWND window, const PROPSHEETPAGEW* page) {
  if (!popup) return IDCANCEL;
  Sheet_SetUpdating(page, 1);
  const INT_PTR answer = popup(window, reinterpret_cast<LPARAM>(page));
  Sheet_SetUpdating(page, 0);
  return answer;
}

// The dialog ran the rules on the sheet's settings while this page's controls
// were out of its reach (a rule may clear a setting the page shows, as one
// copy clears Collate). The page shows the settings again, so that what a
// favourite saved and what the page puts back on leaving agree.
void AfterDialog(HWND window, const PROPSHEETPAGEW* page) {
  DoConstraints(0, window, nullptr, 0, -1, 0);
  UpdateFinishingFigure(window, page, 0);
  Reactivate(window);
}

void OnSave(HWND window, const PROPSHEETPAGEW* page) {
  EasySetList* list = EasySet_SheetList(page);
  if (!list || !PageInputValid(window, page)) return;
  const bool saved = RunDialog(g_save, window, page) == IDOK;
  if (saved) {
    EasySet_SyncKind(window, page, list);
    Refill(window, page, list);
  }
  AfterDialog(window, page);
  // After the page's refresh, which gives the focus to the tabs.
  if (saved)
    PostMessageW(GetParent(window), WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(EasySet_StripWindow(window, page), ctl::kFavoritesCombo)), TRUE);
}

void OnEdit(HWND window, const PROPSHEETPAGEW* page) {
  EasySetList* list = EasySet_SheetList(page);
  if (!list) return;
  if (RunDialog(g_edit, window, page) == IDOK) {
    EasySet_SyncKind(window, page, list);
    EasySet_Resync(list, page);
    Refill(window, page, list);
  }
  AfterDialog(window, page);
}

}  // namespace

void FavStrip_SetPopups(FavStripPopup save, FavStripPopup edit) {
  g_save = save;
  g_edit = edit;
}

void EasySet_SyncKind(HWND window, const PROPSHEETPAGEW* page, const EasySetList* list) {
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  if (!oemdev || !list) return;
  const EasySetRecord* current = EasySet_GetCurrent(list);
  const BYTE kind = current ? EasySet_KindOf(current) : kEasySetKindUntitled;
  WCHAR name[32] = {};
  if (current && !current->isDefault) std::memcpy(name, current->header.name, kEasySetNameStored * sizeof(WCHAR));
  if (oemdev->byEasySetKind == kind && std::memcmp(oemdev->szEasySetEntryName, name, sizeof name) == 0) return;
  oemdev->byEasySetKind = kind;
  std::memcpy(oemdev->szEasySetEntryName, name, sizeof name);
  Changed(window);
}

BOOL FavStrip_ApplyPosition(HWND window, const PROPSHEETPAGEW* page, LONG position) {
  EasySetList* list = EasySet_SheetList(page);
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  if (!list || !oemdev) return FALSE;
  EasySetRecord* before = EasySet_GetCurrent(list);
  EasySet_SelectIndex(list, position);
  EasySetRecord* chosen = EasySet_GetCurrent(list);
  BOOL applied = FALSE;
  if (chosen) {
    if (EasySet_ApplyToSheet(chosen, page)) {
      applied = TRUE;
      SyncDocOptionItems(page);
      DoConstraints(0, window, nullptr, 0, -1, 0);
      // Without its paper the entry keeps the sheet's, and a fitting zoom
      // follows that paper.
      if (!chosen->header.restoreItems[0] && oemdev->bScaleAuto)
        oemdev->nScale = static_cast<SHORT>(GetFitScale(nullptr, oemdev, nullptr));
      Changed(window);
      RefreshDeviceLists(window, page);
    } else {
      // A damaged entry changes nothing; the strip goes back to where the
      // settings came from.
      if (before) EasySet_SetCurrent(list, before);
      else EasySet_SelectIndex(list, -1);
      PoolMessageBox(window, kTitleSlot, kEntryUnreadableSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
    }
  }
  Reactivate(window);
  return applied;
}

void FavStrip_OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return;
  const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  // A read-only sheet's strip is grey; a command that reaches it anyway
  // (a message sent to the control) changes nothing.
  if (Sheet_IsPlaceholder(page) || !Sheet_IsEditable(page)) return;
  switch (LOWORD(wParam)) {
    case ctl::kFavoritesCombo:
      if (HIWORD(wParam) == CBN_SELENDOK) {
        const LRESULT at = SendMessageW(reinterpret_cast<HWND>(lParam) ? reinterpret_cast<HWND>(lParam)
                                                                        : GetDlgItem(window, ctl::kFavoritesCombo),
                                        CB_GETCURSEL, 0, 0);
        ComboSelectionEnded();
        if (at >= 0) FavStrip_ApplyPosition(window, page, LONG(at));
      }
      break;
    case ctl::kFavoritesSave:
      if (HIWORD(wParam) == BN_CLICKED) OnSave(window, page);
      break;
    case ctl::kFavoritesEdit:
      if (HIWORD(wParam) == BN_CLICKED) OnEdit(window, page);
      break;
    default: break;
  }
}
