// The dialog procedures the launchers open, by name, from the table the
// library's start-up hands over.
#include <cstring>

#include "dialogs/launch/launch.h"
#include "sheetui/popupkit/popup_def.h"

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

INT_PTR PendingPopupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The template as it stands: OK and Cancel close it, nothing else acts.
  static const PopupDef kPending{.dialogId = 0, .source = PopupSource::Own, .modelLibrary = false, .windowId = false};
  return RunPopupProc(kPending, dialog, message, wParam, lParam);
}
