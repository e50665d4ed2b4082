// Printer DCs beside the display DCs: the DC calls that take any DC ask here
// first whether the handle is a printer DC.
#pragma once

#include <vlmplat/spooler.h>
#include <vlmplat/wingdi.h>

namespace vlmplat::gdi {

bool IsPrinterDC(HDC dc);
HDC CreatePrinterDC(LPCWSTR driver, LPCWSTR device, const DEVMODEW* mode);
BOOL DeletePrinterDC(HDC dc);
int SavePrinterDC(HDC dc);
BOOL RestorePrinterDC(HDC dc, int saved);
int PrinterDeviceCaps(HDC dc, int index);
int SetPrinterMapMode(HDC dc, int mode);
int GetPrinterMapMode(HDC dc);

}  // namespace vlmplat::gdi
