// The page shows what the popup shows and changes nothing, so it needs none
// of the settings skeleton: its hooks, the texts, the paint and help.
#include "pages/version/version_page.h"

#include <dialog_ids.h>

#include "dialogs/version/version_info.h"
#include "sheetui/pagehooks/pagehooks.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "uikit/mdlib/model_calls.h"
#include "exports/export_guard.h"

namespace {

// The page's display table: its keys only. Nothing fills it, so the labels of
// the component lines stay empty on the page.
DispStringItem PageRow(const char* key) {
  DispStringItem row{};
  for (int i = 0; key[i] && i < 31; ++i) row.key[i] = key[i];
  for (DWORD& id : row.controlIds) id = DWORD(-1);
  return row;
}
const DispStringItem kPageTable[] = {PageRow("Version_Core"), PageRow("Version_Sub"), PageRow("Version_VPD"),
                                     DispStringItem{}};

}  // namespace

VLM_EXPORT INT_PTR Prc_DocVersionProc(HWND w, UINT m, WPARAM wp, LPARAM lp) try {
  SetupTabTooltips(w, m, wp, lp);
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(tpl::kVersion106, w, m, wp, lp, &handled);
  if (handled) return answer;
  PageHook_StartNotices(w, m, wp, lp);
  switch (m) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(w, DWLP_USER, lp);
      VersionInfo_Fill(w, reinterpret_cast<const PROPSHEETPAGEW*>(lp), kPageTable);
      return FALSE;
    case WM_PAINT: VersionInfo_Paint(w); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (!header) return 0;
      if (header->code == UINT(PSN_HELP)) ShowHelp(w, HELP_CONTEXT, 9000);
      if (header->code == UINT(PSN_SETACTIVE)) {
        HWND sheet = GetParent(w);
        PostMessageW(sheet, WM_NEXTDLGCTL, WPARAM(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TRUE);
      }
      return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      // No control of the page has help of its own.
      static const HelpIdPair pairs[] = {{0, 0}};
      ShowDialogContextHelp(m, wp, lp, pairs);
      return TRUE;
    }
    default: return FALSE;
  }
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}
