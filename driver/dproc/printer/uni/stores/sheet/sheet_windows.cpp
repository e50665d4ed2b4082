// Painting and hint questions that depend on whether My Tab hosts the page.
#include "stores/sheet/sheet_windows.h"

#include "stores/sheet/sheet.h"
#include "uikit/uictl/uictl.h"

MyTabContextHead* PopupMyTabContext(LPVOID sheet) {
  if (!sheet) return nullptr;
  UIWorkAreaNative* work = Sheet_GetWorkAreaNative(static_cast<const PROPSHEETPAGEW*>(sheet));
  return work ? static_cast<MyTabContextHead*>(work->pMyTab) : nullptr;
}

void ValidateDlgItemRect(const UIWorkAreaNative* work, HWND dialog, int controlId) {
  const auto* myTab = work ? static_cast<const MyTabContextHead*>(work->pMyTab) : nullptr;
  HWND target = myTab && myTab->tag == MYTAB_CONTEXT_TAG ? GetAncestor(dialog, GA_ROOT) : dialog;
  HWND control = GetDlgItem(dialog, controlId);
  if (!target || !control) return;
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, target, reinterpret_cast<LPPOINT>(&r), 2);
  ValidateRect(target, &r);
}

BOOL Sheet_HintAllowed(LPVOID, const PROPSHEETPAGEW* page) {
  const MyTabContextHead* myTab = PopupMyTabContext(const_cast<PROPSHEETPAGEW*>(page));
  return !(IsEnterKeyDown() && myTab && myTab->popupOpen);
}
