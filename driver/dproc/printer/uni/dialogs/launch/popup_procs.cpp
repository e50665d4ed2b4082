// The dialog procedures of the popups, by name. Each popup's subsystem fills
// its row when it builds the procedure; until then its popup shows the
// template as it stands.
#include <cstring>

#include "dialogs/consumables/consumables_dialog.h"
#include "dialogs/auth/auth_popup.h"
#include "dialogs/auth/auth_server.h"
#include "dialogs/auth/job_settings.h"
#include "dialogs/blankratio/blank_ratio.h"
#include "dialogs/launch/launch.h"
#include "dialogs/acquisition/acquisition_dialog.h"
#include "dialogs/version/version_info.h"
#include "dialogs/easyset/easyset_dialogs.h"
#include "dialogs/mytabsetting/mytab_setting.h"

namespace {

struct ProcRow {
  const char* name;
  DLGPROC proc;
};

// Rows are added here as the popups' dialog procedures are built.
const ProcRow kProcs[] = {
    {"Prc_AuthDeptSettingDlgProc", Prc_AuthDeptSettingDlgProc},
    {"Prc_AuthServerSettingDlgProc", Prc_AuthServerSettingDlgProc},
    {"Prc_AcquisitionSettingDlgProc", Prc_AcquisitionSettingDlgProc},
    {"Prc_ConsumablesDlgProc", Prc_ConsumablesDlgProc},
    {"Prc_VersionInfoDlgProc", Prc_VersionInfoDlgProc},
    {"Prc_SaveEasySetDlgProc", Prc_SaveEasySetDlgProc},
    {"Prc_EditEasySetDlgProc", Prc_EditEasySetDlgProc},
    {"Prc_EasySetOptionDlgProc", Prc_EasySetOptionDlgProc},
    {"Prc_UserSettingDlgProc", Prc_UserSettingDlgProc},
    {"Prc_AttestationSettingDlgProc", Prc_AttestationSettingDlgProc},
    {"Prc_DepartmentSettingDlgProc", Prc_DepartmentSettingDlgProc},
    {"Prc_EmailSettingDlgProc", Prc_EmailSettingDlgProc},
    {"Prc_ChkBlankRatioDlgProc", Prc_ChkBlankRatioDlgProc},
    {"Prc_MyTabSettingDlgProc", Prc_MyTabSettingDlgProc},
};

}  // namespace

DLGPROC FindPopupProc(const char* procedure) {
  if (procedure)
    for (const ProcRow& row : kProcs)
      if (row.proc && std::strcmp(row.name, procedure) == 0) return row.proc;
  return PendingPopupProc;
}

INT_PTR PendingPopupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
