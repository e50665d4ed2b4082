// The page trampolines: each page of a sheet gets a dialog procedure of this
// library that looks up its page procedure in VLMDRVXU on every message,
// forwards the message, and adds this library's part when a page is left
// (the public fields follow the private ones) or applied (the sheet's result).
//
// An OK (or Apply) reaches every page made so far, in order. Whatever the
// pages store of it (the lists, the favourites' order, the keys) and the
// settings themselves are one store transaction, from the first page's
// apply to the last's: another process sees all of it or none, and a write
// that fails keeps the sheet open on a message that says nothing changed.
#include "duicore.h"
#include "model/box_text.h"
#include "sheets.h"
#include "store/store.h"

namespace {

StoreTransaction* ApplyStore(PropSheetData* context) {
  return static_cast<StoreTransaction*>(context->native.applyStore);
}

// Ends the apply's transaction; what it held of the stores is undone.
void DropApply(PropSheetData* context) {
  const DWORD error = GetLastError();
  delete ApplyStore(context);
  context->native.applyStore = nullptr;
  context->native.work.bApplyHoldsStores = false;
  SetLastError(error);
}

// The apply's one transaction; false with its failure.
bool BeginApply(PropSheetData* context, StoreError* failure) {
  if (ApplyStore(context)) return true;
  context->native.okStored = FALSE;
  context->native.applyStore = new StoreTransaction;
  if (ApplyStore(context)->open()) {
    context->native.work.bApplyHoldsStores = true;
    context->native.work.szApplyStoreFault[0] = 0;
    return true;
  }
  *failure = ApplyStore(context)->error();
  DropApply(context);
  return false;
}

// Whether `window` is the last page the sheet applies: no page made after it
// in the sheet's order.
bool LastToApply(const PropSheetData* context, HWND window) {
  HWND sheet = GetParent(window);
  const LRESULT mine = SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(window), 0);
  for (HWND other : context->native.pageWindows)
    if (other && other != window && IsWindow(other) && SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(other), 0) > mine)
      return false;
  return true;
}

void NotePage(PropSheetData* context, HWND window, bool made) {
  for (HWND& slot : context->native.pageWindows) {
    if (made ? slot == nullptr : slot == window) {
      slot = made ? window : nullptr;
      return;
    }
  }
}

// Tells the user why the OK stored nothing. Called with nothing of the
// stores held: others may use them while the user reads.
void ShowStoreFault(HWND window, LPCWSTR text) {
  WCHAR caption[256] = {};
  GetWindowTextW(GetParent(window), caption, 256);
  MessageBoxW(window, BoxText(text).c_str(), caption, MB_OK | MB_ICONWARNING);
}

// The sheet stays open on this page, nothing of the OK stored.
INT_PTR Refuse(HWND window, const StoreError& failure) {
  ShowStoreFault(window, failure.Text().c_str());
  SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
  return TRUE;
}

// A page refused the apply: its part is undone with the rest, and the
// store failure a page met meanwhile is told now that nothing is held.
void RefusedByPage(PropSheetData* context, HWND window) {
  DropApply(context);
  WCHAR* kept = context->native.work.szApplyStoreFault;
  if (!kept[0]) return;
  const std::u16string text(kept);
  kept[0] = 0;
  ShowStoreFault(window, text.c_str());
}

}  // namespace

INT_PTR UdcPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* exportName) {
  HMODULE ui = UdcGetUiProcModule();
  DLGPROC proc = exportName ? BindExport<DLGPROC>(ui, exportName) : nullptr;
  if (!proc) return TRUE;
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* context = page ? reinterpret_cast<PropSheetData*>(page->lParam) : nullptr;
    if (UdcIsValidSheetContext(context)) NotePage(context, window, true);
  }
  auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  auto* context = page ? reinterpret_cast<PropSheetData*>(page->lParam) : nullptr;
  if (!UdcIsValidSheetContext(context)) context = nullptr;
  if (message == WM_DESTROY && context) {
    NotePage(context, window, false);
    // A sheet torn down inside its apply keeps nothing of it.
    if (ApplyStore(context)) DropApply(context);
    context->native.work.szApplyStoreFault[0] = 0;
  }
  if (message != WM_NOTIFY) return proc(window, message, wParam, lParam);

  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // A sheet whose caller may change nothing stores nothing with its OK.
  const bool apply = header && context && header->code == UINT(PSN_APPLY) && context->permission;
  StoreError failure;
  if (apply && !BeginApply(context, &failure)) return Refuse(window, failure);
  INT_PTR result = proc(window, message, wParam, lParam);
  if (!header || !context) return result;
  switch (header->code) {
    case PSN_KILLACTIVE:
      UdcRefreshPublicFields(&context->working, SheetHandle(context->hPrinter), context->printerName);
      break;
    case PSN_APPLY: {
      // A page that refused the apply keeps the sheet open: nothing of it
      // stays, and no result yet.
      if (result && GetWindowLongPtrW(window, DWLP_MSGRESULT) != PSNRET_NOERROR) {
        RefusedByPage(context, window);
        break;
      }
      if (!LastToApply(context, window)) break;
      if (ApplyStore(context)) {
        StoreTransaction& store = *ApplyStore(context);
        if (store.Check(UdcStoreSheetOk(context) != FALSE)) failure = store.Commit();
        else failure = store.error();
        if (!failure.ok()) {
          DropApply(context);
          return Refuse(window, failure);
        }
        context->native.okStored = TRUE;
        DropApply(context);
      }
      if (context->pageCount > 0 && context->native.pfnComPropSheet)
        context->native.pfnComPropSheet(context->native.hComPropSheet, CPSFUNC_SET_RESULT,
                                        reinterpret_cast<LPARAM>(context->native.pageUi[0].hPage), CPSUI_OK);
      break;
    }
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
