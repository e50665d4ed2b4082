// The dialog procedures the launchers open, by name, from the table the
// library's start-up hands over.
#include <cstring>

#include "dialogs/launch/launch.h"

namespace {

std::span<const PopupProcRow>& Table() {
  static std::span<const PopupProcRow> table;
  return table;
}

}  // namespace

void SetPopupProcs(std::span<const PopupProcRow> table) { Table() = table; }

DLGPROC FindPopupProc(const char* procedure) {
  if (procedure)
    for (const PopupProcRow& row : Table())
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
