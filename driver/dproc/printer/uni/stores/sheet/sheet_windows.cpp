// Painting and hint questions that depend on whether My Tab hosts the page.
#include "dialogs/launch/launch.h"
#include "uikit/numtext/numtext.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/uictl.h"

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
