/*
 * Forwards calls to the entry points that DDProc_Entries() holds, fetching the pointer for each
 * call and testing it before use. A null pointer makes the call draw nothing or answer 0 or FALSE.
 * No state is kept here, so a bind or unbind shows at the next call.
 */
#include "uikit/mdlib/model_calls.h"

#include "uikit/mdlib/model_library.h"

LRESULT ModelLib_DlgProc(WORD dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  BOOL flag = FALSE;
  LRESULT result = 0;
  if (auto proc = DDProc_Entries().DDProc_DlgProc) result = proc(dialogId, window, message, wParam, lParam, &flag);
  if (handled) *handled = flag;
  // A result counts only with the flag: a library that returns 7 but leaves the flag at 0 yields
  // 0.
  return flag ? result : 0;
}

void ModelLib_DrawLogoImage(HDC dc, HWND window, const RECT* clientArea, LONG pageCode) {
  if (auto draw = DDProc_Entries().DrawLogoImage) draw(dc, window, clientArea, pageCode);
}

void ModelLib_DrawLogoVersionTab(HDC dc, HWND window, LONG x, LONG y) {
  if (auto draw = DDProc_Entries().DrawLogoVersionTab) draw(dc, window, x, y);
}

BOOL ModelLib_DrawPrinterView(HDC dc, const RECT* area, const PrinterViewInfo* info) {
  auto draw = DDProc_Entries().DrawPrinterView;
  if (!draw) return FALSE;
  draw(dc, area, info);
  return TRUE;
}

BOOL ModelLib_IsEnableBdcLib() {
  auto test = DDProc_Entries().DDProc_IsEnableBdcLib;
  return test && test() ? TRUE : FALSE;
}

void ModelLib_DeletePrinterStatusUSB(HANDLE status) {
  if (!status) return;
  if (auto close = DDProc_Entries().DDProc_DeletePrinterStatus_USB) close(status);
}
