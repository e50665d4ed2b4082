// A stand-in of the UI procedure library that has page procedures and
// nothing else, for the sheet tests and the scripted sheets of vlmprops:
// every page answers its messages, and the copies of the sheet's working
// record change the way a page changes a setting: through a private message,
// or from what the user typed into the copies box of a page that has one
// when the page is left or applied.
#include <vlmplat/windows.h>

#include "records/sheet_context.h"

#define STUB_SET_COPIES (WM_APP + 1)
#define STUB_COPIES_BOX 1011

namespace {

PropSheetData* SheetOf(HWND page) {
  auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
  return psp ? reinterpret_cast<PropSheetData*>(psp->lParam) : nullptr;
}

void SetCopies(PropSheetData* sheet, UINT copies) {
  sheet->working.oemdev.nCopies = static_cast<WORD>(copies);
  sheet->working.dm.dmCopies = static_cast<SHORT>(copies);
}

// An empty or unreadable box leaves the record as it is.
void TakeTypedCopies(HWND page) {
  HWND box = GetDlgItem(page, STUB_COPIES_BOX);
  PropSheetData* sheet = SheetOf(page);
  if (!box || !sheet || GetWindowTextLengthW(box) == 0) return;
  BOOL ok = FALSE;
  const UINT copies = GetDlgItemInt(page, STUB_COPIES_BOX, &ok, FALSE);
  if (ok && copies >= 1 && copies <= 9999) SetCopies(sheet, copies);
}

INT_PTR StubPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case STUB_SET_COPIES: {
      PropSheetData* sheet = SheetOf(page);
      if (!sheet) return FALSE;
      SetCopies(sheet, static_cast<UINT>(wParam));
      sheet->working.dm.dmFields = 0;  // stale until the page is left
      SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == static_cast<UINT>(PSN_KILLACTIVE) || code == static_cast<UINT>(PSN_APPLY)) TakeTypedCopies(page);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

#define STUB_PAGE(name) \
  VLM_EXPORT INT_PTR name(HWND w, UINT m, WPARAM wp, LPARAM lp) { return StubPage(w, m, wp, lp); }
STUB_PAGE(Prc_DocPaper1Proc)
STUB_PAGE(Prc_DocQualityPrnMonoProc)
STUB_PAGE(Prc_DocPaper2Proc)
STUB_PAGE(Prc_DocFinishingProc_T2)
STUB_PAGE(Prc_DocCoverPageProc)
STUB_PAGE(Prc_DocOtherProc)
STUB_PAGE(Prc_PrnDeviceOptionProc)
STUB_PAGE(Prc_PrnSettingsProc)
