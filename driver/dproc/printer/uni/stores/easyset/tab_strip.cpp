// The favourites strip hook: the life of the sheet's favourites list and
// cached lists, the saving page, and the mark after a change.
#include "stores/easyset/tab_strip.h"

#include <dialog_ids.h>

#include <cstring>
#include <string>

#include "store/store.h"
#include "stores/easyset/easyset.h"
#include "stores/easyset/entry_ops.h"
#include "stores/normalize/normalize.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "records/oemdev.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/msgbox/msgbox.h"

namespace {

constexpr DWORD kNameUnits = 260;

EasySetList* SheetList(const PROPSHEETPAGEW* page) { return EasySet_SheetList(page); }

void OnInit(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!native) return;
  LoadSheetLists(page);
  const bool built = !native->pEasySetList;
  if (built) {
    WCHAR maker[64] = {};
    GetCompanyName(maker, 64);
    native->pEasySetList = EasySet_LoadList(page, maker);
  }
  auto* list = static_cast<EasySetList*>(native->pEasySetList);
  if (!list) return;
  const HANDLE printer = Sheet_GetPrinter(page);
  WCHAR printerName[kNameUnits] = {};
  GetPrinterNameText(printer, printerName, kNameUnits);
  list->documentSheet = Sheet_IsDocumentMode(page);
  list->connection = IsPrinterConnection(printer);
  list->admin = HasPrinterAdminAccess(printerName);
  list->permission = Sheet_IsEditable(page);
  // A sheet opens on the entry its settings name only while they still
  // equal it; applying it again brings back its lists.
  if (built) EasySet_SyncSelection(page, list, TRUE);
}

void OnDestroy(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!native) return;
  if (native->pEasySetList) {
    EasySet_FreeList(static_cast<EasySetList*>(native->pEasySetList));
    native->pEasySetList = nullptr;
  }
  FreeSheetLists(page);
}

// Tells the user why the sheet's lists could not be stored: the cause the
// system gave (a full disk, a failing device, another program holding the
// settings).
void ReportStoreFault(HWND window, const StoreError& failure) {
  WCHAR caption[256] = {};
  GetWindowTextW(GetParent(window), caption, 256);
  ShowMessageBox(window, failure.Text().c_str(), caption, MB_OK | MB_ICONWARNING);
}

// The first page that receives PSN_APPLY saves the order and the cached
// lists, on every apply, for the life of the sheet: the order and the lists
// as one store transaction, so that whatever stops the save leaves the stored lists as
// they were, whole. False when they could not be stored: the user was told
// why, and the sheet stays open. A sheet whose caller may change nothing
// stores nothing: the user's lists as they stood would become records of
// his own.
bool OnApply(HWND window, const PROPSHEETPAGEW* page) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!work || !Sheet_IsEditable(page)) return true;
  if (!work->hEasySetOwner) work->hEasySetOwner = SheetHandleValue(window);
  if (work->hEasySetOwner != SheetHandleValue(window)) return true;
  // The favourites' order goes with the lists: one store transaction (a
  // part of the sheet's OK when the OK holds one).
  const EasySetList* list = SheetList(page);
  const HANDLE printer = Sheet_GetPrinter(page);
  WCHAR maker[64] = {}, printerName[kNameUnits] = {}, driverName[kNameUnits] = {};
  GetCompanyName(maker, 64);
  GetPrinterNameText(printer, printerName, kNameUnits);
  GetDriverNameText(printer, driverName, kNameUnits);
  StoreError failure;
  {
    StoreTransaction store;
    if (store.open() && (!list || store.Check(EasySet_SaveOrder(list, maker, printerName, driverName))))
      store.Check(SaveSheetLists(page));
    failure = store.open() ? store.Commit() : store.error();
  }
  if (failure.ok()) return true;
  // Inside the sheet's OK the OK tells it, once it has let go of the stores.
  if (!KeepStoreFaultForTheOk(Sheet_GetWorkAreaNative(page), failure)) ReportStoreFault(window, failure);
  return false;
}

LPCWSTR DisplayText(const char* key, LPCWSTR fallback) {
  const GlobalText* text = FindGlobalText(key);
  return text && text->text[0] ? text->text : fallback;
}

// "Untitled" selected in the strip combo: the item without an entry,
// appended when the combo has none.
void ShowUntitled(HWND strip) {
  HWND combo = GetDlgItem(strip, ctl::kFavoritesCombo);
  if (!combo) return;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  LRESULT untitled = CB_ERR;
  for (LRESULT i = 0; i < count && untitled == CB_ERR; ++i)
    if (SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0) == 0) untitled = i;
  if (untitled == CB_ERR) {
    untitled = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DisplayText("EasySetUntitled", u"Untitled")));
    if (untitled < 0) return;
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(untitled), 0);
  }
  SendMessageW(combo, CB_SETCURSEL, WPARAM(untitled), 0);
}

}  // namespace

EasySetList* EasySet_SheetList(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<EasySetList*>(native->pEasySetList) : nullptr;
}

HWND EasySet_StripWindow(HWND window, const PROPSHEETPAGEW* page) {
  return MyTab_IsHosted(page) ? GetParent(window) : window;
}

void EasySet_FillCombo(HWND strip, EasySetList* list) {
  HWND combo = GetDlgItem(strip, ctl::kFavoritesCombo);
  if (!combo || !list) return;
  ComboTip_Clear(EasySet_GetComboTip(list));
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  LONG index = 0;
  bool selected = false;
  for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r), ++index) {
    WCHAR name[33];
    EasySet_ShownName(r, name);
    // In list order, whatever the combo's style.
    const LRESULT at = SendMessageW(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    if (at < 0) continue;
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(r));
    const DWORD length = DWORD(std::char_traits<char16_t>::length(r->header.comment));
    if (LPWSTR tip = ComboTip_AddText(EasySet_GetComboTip(list), index, length < 256 ? length : 255))
      std::memcpy(tip, r->header.comment, (length < 256 ? length : 255) * sizeof(WCHAR));
    if (r == EasySet_GetCurrent(list)) {
      SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
      selected = true;
    }
  }
  if (!selected) ShowUntitled(strip);
}

void EasySet_UpdateButtons(HWND strip, const EasySetList* list) {
  if (!list) return;
  const EasySetStripButtons b = EasySet_StripButtonStates(EasySet_GetCurrent(list) == nullptr, list->admin,
                                                          EasySet_Counts(list), list->documentSheet, list->connection);
  // A sheet opened without permission neither saves nor edits, whichever
  // page (or My Tab's child) refreshes the strip.
  if (HWND save = GetDlgItem(strip, ctl::kFavoritesSave)) EnableWindow(save, b.save && list->permission);
  if (HWND edit = GetDlgItem(strip, ctl::kFavoritesEdit)) EnableWindow(edit, b.edit && list->permission);
}

void EasySet_StripActivate(HWND window, const PROPSHEETPAGEW* page) {
  EasySetList* list = SheetList(page);
  if (!list) return;
  EasySet_FillCombo(window, list);
  EasySet_UpdateButtons(window, list);
  if (OEMDEV* oemdev = Sheet_GetOEMDEV(page)) Norm_PunchNum(oemdev);
}

BOOL EasySet_TabStripProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The page context comes with the message; storing it in the user slot
      // is the page's own first step.
      OnInit(reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
      break;
    case WM_DESTROY: {
      // A My Tab rebuild destroys and remakes the hosted pages' clones while
      // the sheet lives on: its favourites, their current entry and the
      // cached lists stay as the user left them.
      const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
      if (!Sheet_IsPlaceholder(page) && !MyTab_IsRebuilding(page)) OnDestroy(page);
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
      if (!header || Sheet_IsPlaceholder(page)) break;
      if (header->code == UINT(PSN_SETACTIVE) && GetDlgItem(window, ctl::kFavoritesCombo)) EasySet_StripActivate(window, page);
      if (header->code == UINT(PSN_APPLY) && !OnApply(window, page)) {
        // The sheet stays open on this page, nothing applied.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

void EasySet_MarkChanged(HWND window, OEMDEV* oemdev) {
  const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  EasySetList* list = Sheet_IsPlaceholder(page) ? nullptr : SheetList(page);
  if (!list) return;
  if (oemdev) {
    oemdev->byEasySetKind = kEasySetKindUntitled;
    std::memset(oemdev->szEasySetEntryName, 0, sizeof oemdev->szEasySetEntryName);
  }
  EasySet_SelectIndex(list, -1);
  // A handler My Tab runs marks the strip of My Tab, its parent.
  HWND strip = EasySet_StripWindow(window, page);
  ShowUntitled(strip);
  EasySet_UpdateButtons(strip, list);
}
