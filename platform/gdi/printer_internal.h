// Printer DCs beside the display DCs: the DC calls that take any DC ask here
// first whether the handle is a printer DC.
#pragma once

#include <vlmplat/spooler.h>
#include <vlmplat/gdiobj.h>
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
// Pens and brushes of a printer DC and the figures drawn with them, which
// reach the driver's path hooks.
HGDIOBJ SelectPrinterObject(HDC dc, HGDIOBJ object);
BOOL PrinterMoveTo(HDC dc, int x, int y, LPPOINT previous);
BOOL PrinterLineTo(HDC dc, int x, int y);
BOOL PrinterPolyline(HDC dc, const POINT* points, int count);
BOOL PrinterPolygon(HDC dc, const POINT* points, int count);
BOOL PrinterRectangle(HDC dc, int left, int top, int right, int bottom);
// The text attributes and modes of a printer DC; false for another DC or a
// value Windows refuses.
enum class PrinterTextField { Colour, BkColour, BkMode, Align, FillMode, Rop2, StretchMode };
bool PrinterTextState(HDC dc, PrinterTextField field, DWORD value, DWORD* previous);
bool PrinterTextValue(HDC dc, PrinterTextField field, DWORD* value);
BOOL PrinterTextMetrics(HDC dc, LPTEXTMETRICW metrics);
BOOL PrinterTextExtent(HDC dc, LPCWSTR text, int count, SIZE* size);
UINT PrinterOutlineMetrics(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics);
BOOL PrinterTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
enum class PrinterPathStepKind { Begin, End, Abort, Stroke, Fill, StrokeAndFill };
BOOL PrinterPathStep(HDC dc, PrinterPathStepKind step);
// Images on a printer DC: a blit from a memory DC's bitmap, a pattern blit,
// and a DIB of the application's (StretchDIBits; SetDIBitsToDevice is the
// same size and SRCCOPY).
BOOL PrinterBlt(HDC dc, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PrinterPatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int PrinterDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// The clip of a printer DC: a rectangle (logical units) combined by RGN_AND
// or RGN_DIFF; the clip box in logical units.
int PrinterClipRect(HDC dc, int left, int top, int right, int bottom, int mode);
int PrinterClipBox(HDC dc, LPRECT rect);

}  // namespace vlmplat::gdi
