// The calls the pages, dialogs and preview pane make into the maker's
// model-dependent library. Each is made only when the library exports the
// entry point; a missing one counts as not handled, as no drawing or as 0,
// so every page works without the library.
#pragma once

#include <vlmplat/windows.h>

struct PrinterViewInfo;

// Page codes of DrawLogoImage.
enum : LONG {
  kLogoBasicsOtherMyTab = 1,
  kLogoLayoutFinishing = 2,
  kLogoCoverPage = 3,
  kLogoStamp = 4,
  kLogoQualityInitialize = 6,
};

// Offers a message to the library before the dialog's own handling. *handled
// is set to 0 first; when the library sets it, the caller returns the result
// and handles nothing more of the message, else the result is 0.
LRESULT ModelLib_DlgProc(WORD dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
// Paints a page's logo picture (between BeginPaint and EndPaint).
void ModelLib_DrawLogoImage(HDC dc, HWND window, const RECT* clientArea, LONG pageCode);
// Paints the version logo centred on (x, y) of the window.
void ModelLib_DrawLogoVersionTab(HDC dc, HWND window, LONG x, LONG y);
// Paints the printer picture; FALSE when the library has no printer view (the
// caller then paints nothing at all).
BOOL ModelLib_DrawPrinterView(HDC dc, const RECT* area, const PrinterViewInfo* info);
// TRUE when the device is reachable without a known address.
BOOL ModelLib_IsEnableBdcLib();
// Closes a USB status handle; nothing for none.
void ModelLib_DeletePrinterStatusUSB(HANDLE status);
