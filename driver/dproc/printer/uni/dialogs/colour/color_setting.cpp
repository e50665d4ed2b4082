// Color Setting: the model library fills and reads the colour controls; this
// procedure adds Help, Manage Profiles and Download Manager around it.
#include <dialog_ids.h>

#include "dialogs/colour/colour_dialogs.h"
#include "dialogs/launch/launch.h"
#include "records/oemdev.h"
#include "sheetui/combotips/combotips.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr ULONG_PTR kHelpOwnSheet = 6632, kHelpOtherSheet = 6633;
constexpr LONG kToolTitle = 8, kToolMissing = 410;

const HelpIdPair HelpIdPairs[] = {
    {ctl::kManageProfilesButton, kHelpOwnSheet},
    {ctl::kDownloadManagerButton, kHelpOwnSheet},
    {ctl::kDefaultButton, kHelpOwnSheet},
    {0, 0},
};

// What Cancel puts back when no model library ends the dialog: the job
// settings as the dialog found them (the profile dialog sets the location).
// The window's user data is the model library's when it runs the dialog (it
// then ends it itself, OK and Cancel); else the copy is kept there, freed at
// WM_NCDESTROY, which the library sees first and frees its own at.
OEMDEV* OpenedCopy(HWND dialog) { return reinterpret_cast<OEMDEV*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }

// The sheet context the library put into the slot; none while it is empty.
PROPSHEETPAGEW* SlotContext(HWND dialog) {
  return reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
  PROPSHEETPAGEW* page = SlotContext(dialog);
  switch (wParam) {
    case ctl::kHelpButton:
      if (page) ShowHelp(dialog, HELP_CONTEXT, Sheet_IsPropSheetData(page) ? kHelpOwnSheet : kHelpOtherSheet);
      return 0;
    case ctl::kDownloadManagerButton:
      if (!page) return 0;
      if (!RunDLManager()) PoolMessageBox(dialog, kToolTitle, kToolMissing, 0, MB_OK | MB_ICONWARNING, 0, 0);
      return 1;
    case ctl::kManageProfilesButton:
      if (!page) return 0;
      if (Popup_ColorProfileMgrDlg(dialog, reinterpret_cast<LPARAM>(page)) == IDOK)
        SendMessageW(dialog, kProfileListsChanged, 0, 0);
      return 1;
    // Without a model library nothing else would ever close the dialog.
    case IDCANCEL: {
      if (OEMDEV* d = Sheet_GetOEMDEV(page); d && OpenedCopy(dialog)) *d = *OpenedCopy(dialog);
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    case IDOK:
      EndDialog(dialog, IDOK);
      return 1;
  }
  return 0;
}

}  // namespace

DWORD ColorSettingLibraryId() {
  PopupChoice choice{};
  return ChoosePopup("Popup_ColorSettingDlg", GetDeviceDescription(), TRUE, &choice) ? choice.templateId : 0;
}

INT_PTR Prc_ColorSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDlgPreProc(dialog, message, wParam, lParam);
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(WORD(ColorSettingLibraryId()), dialog, message, wParam, lParam, &handled);
  // The library keeps the sheet context in the slot; without a library that
  // does, the dialog keeps it itself so that its own buttons still act.
  if (message == WM_INITDIALOG) {
    if (!GetWindowLongPtrW(dialog, DWLP_USER)) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const OEMDEV* d = Sheet_GetOEMDEV(SlotContext(dialog));
    if (d && !OpenedCopy(dialog))
      SetWindowUserData(dialog, reinterpret_cast<LONG_PTR>(new OEMDEV(*d)));
  }
  if (message == WM_NCDESTROY) {
    delete OpenedCopy(dialog);
    SetWindowUserData(dialog, 0);
  }
  if (handled) return answer;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogContextHelp(message, wParam, lParam, HelpIdPairs);
      return TRUE;
    case WM_COMMAND:
      return OnCommand(dialog, wParam);
  }
  return FALSE;
}
