// A stand-in of the UI procedure library that has page procedures and
// nothing else, for the sheet tests: every page answers its messages, and a
// private message changes the copies of the sheet's working record the way a
// page changes a setting.
#include <vlmplat/windows.h>

#include "records/sheet_context.h"

#define STUB_SET_COPIES (WM_APP + 1)

namespace {

INT_PTR StubPage(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case STUB_SET_COPIES: {
      auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
      auto* sheet = psp ? reinterpret_cast<PropSheetData*>(psp->lParam) : nullptr;
      if (!sheet) return FALSE;
      sheet->working.oemdev.nCopies = static_cast<WORD>(wParam);
      sheet->working.dm.dmCopies = static_cast<SHORT>(wParam);
      sheet->working.dm.dmFields = 0;  // stale until the page is left
      SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    }
    case WM_NOTIFY: SetWindowLongPtrW(page, DWLP_MSGRESULT, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

#define STUB_PAGE(name) \
  VLM_EXPORT INT_PTR name(HWND w, UINT m, WPARAM wp, LPARAM lp) { return StubPage(w, m, wp, lp); }
STUB_PAGE(Prc_DocMyTabProc)
STUB_PAGE(Prc_DocPaper1Proc)
STUB_PAGE(Prc_DocPaper2Proc)
STUB_PAGE(Prc_DocFinishingProc_T2)
STUB_PAGE(Prc_DocCoverPageProc)
STUB_PAGE(Prc_DocWOProc)
STUB_PAGE(Prc_DocQualityPrnMonoProc)
STUB_PAGE(Prc_DocOtherProc)
STUB_PAGE(Prc_PrnDeviceOptionProc)
STUB_PAGE(Prc_PrnSettingsProc)
