// The page trampolines: each page of a sheet gets a dialog procedure of this
// library that looks up its page procedure in VLMDRVXU on every message,
// forwards the message, and adds this library's part when a page is left
// (the public fields follow the private ones) or applied (the sheet's result).
#include "duicore.h"
#include "sheets.h"

INT_PTR UdcPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* exportName) {
  HMODULE ui = UdcGetUiProcModule();
  DLGPROC proc = exportName ? BindExport<DLGPROC>(ui, exportName) : nullptr;
  if (!proc) return TRUE;
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  if (message != WM_NOTIFY) return proc(window, message, wParam, lParam);

  auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  auto* context = page ? reinterpret_cast<PropSheetData*>(page->lParam) : nullptr;
  INT_PTR result = proc(window, message, wParam, lParam);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || !UdcIsValidSheetContext(context)) return result;
  switch (header->code) {
    case PSN_KILLACTIVE:
      UdcRefreshPublicFields(&context->working, SheetHandle(context->hPrinter), context->printerName);
      break;
    case PSN_APPLY:
      // A page that refused the apply keeps the sheet open: no result yet.
      if (result && GetWindowLongPtrW(window, DWLP_MSGRESULT) != PSNRET_NOERROR) break;
      if (context->pageCount > 0 && context->native.pfnComPropSheet)
        context->native.pfnComPropSheet(context->native.hComPropSheet, CPSFUNC_SET_RESULT,
                                        reinterpret_cast<LPARAM>(context->native.pageUi[0].hPage), CPSUI_OK);
      break;
    default: break;
  }
  return result;
}

namespace {

template <DWORD PageId>
INT_PTR Trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UdcPageDlgProc(window, message, wParam, lParam, UdcPageProcName(PageId));
}

struct TrampolineEntry {
  DWORD pageId;
  DLGPROC proc;
};
constexpr TrampolineEntry kTrampolines[] = {
    {800, Trampoline<800>}, {100, Trampoline<100>}, {101, Trampoline<101>}, {2531, Trampoline<2531>},
    {110, Trampoline<110>}, {112, Trampoline<112>}, {190, Trampoline<190>}, {187, Trampoline<187>},
    {102, Trampoline<102>}, {156, Trampoline<156>}, {207, Trampoline<207>}, {107, Trampoline<107>},
};

}  // namespace

DLGPROC UdcPageTrampoline(DWORD pageId) {
  for (const TrampolineEntry& t : kTrampolines)
    if (t.pageId == pageId) return t.proc;
  return nullptr;
}
