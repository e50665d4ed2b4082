// The dialog procedures of the popups, by name. Each popup's subsystem fills
// its row when it builds the procedure; until then its popup shows the
// template as it stands.
#include <cstring>

#include "launch/launch.h"

namespace {

struct ProcRow {
  const char* name;
  DLGPROC proc;
};

// Rows are added here as the popups' dialog procedures are built.
const ProcRow kProcs[] = {
    {"", nullptr},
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
