// The exports of the printer-interface library VLMDRVXC.DLL: the settings
// entry points the spooler and applications call, and the reset the rendering
// core asks for. One function-pointer type per export; VLMDRVXC compiles the
// declarations below against its definitions, and every caller binds through
// these types.
#pragma once

#include <vlmplat/windows.h>

#include "exports/bind_export.h"

struct FullDMode;
struct PROPSHEETUI_INFO;

namespace vlmdrvxc {

using PFN_DllMain = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);
using PFN_DrvConvertDevMode = BOOL (*)(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE printer, LPWSTR deviceName, WORD index, void* output,
                                            DEVMODEW* devmode);
using PFN_DrvDocumentProperties = LONG (*)(HWND window, HANDLE printer, LPWSTR printerName, DEVMODEW* output,
                                           DEVMODEW* input, DWORD mode);
using PFN_DrvAdvancedDocumentProperties = LONG (*)(HWND window, HANDLE printer, LPWSTR printerName,
                                                   DEVMODEW* output, DEVMODEW* input);
using PFN_PrinterProperties = BOOL (*)(HWND window, HANDLE printer);
using PFN_ReadRegDMode = void (*)(LPVOID, LPVOID, LPVOID);
using PFN_SetChildInfo = LONG (*)(LPVOID unused);
using PFN_DrvDriverEvent = BOOL (*)(DWORD event, DWORD level, LPBYTE data, LPARAM lParam);
using PFN_DevQueryPrintEx = BOOL (*)(LPVOID info);
using PFN_DevQueryPrint = BOOL (*)(HANDLE printer, DEVMODEW* devmode, DWORD* resourceId);
using PFN_DrvQueryColorProfile = BOOL (*)(HANDLE printer, DEVMODEW* devmode, ULONG flags, LPVOID profile,
                                          ULONG* size, DWORD* profileFlags);
// Rebuilds `record` as the printer's defaults; the rendering core's fallback
// for a settings record it cannot use.
// The document and printer property sheets, as the common property sheet UI
// calls them (PFNPROPSHEETUI).
using PFN_DrvDocumentPropertySheets = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);
using PFN_DrvDevicePropertySheets = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);
using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
using PFN_DrvUpgradePrinter = BOOL (*)(DWORD level, LPBYTE info);
// The first-time set-up of a printer (watermarks, favourites, keys, the
// printer-wide block); TRUE always.
using PFN__UduPrinterEventInitialize = BOOL (*)(LPCWSTR printerName);
using PFN__UdcResetSelfDMode = BOOL (*)(FullDMode* record, HANDLE printer, LPCWSTR printerName);

#define VLMDRVXC_EXPORTS(X)                                                                                \
  X(DllMain) X(DrvConvertDevMode) X(DrvDeviceCapabilities) X(DrvDocumentProperties)                         \
  X(DrvAdvancedDocumentProperties) X(PrinterProperties) X(ReadRegDMode) X(SetChildInfo) X(DrvDriverEvent)   \
  X(DevQueryPrintEx) X(DevQueryPrint) X(DrvQueryColorProfile) X(_UdcResetSelfDMode)                         \
  X(DrvDocumentPropertySheets) X(DrvDevicePropertySheets) X(DrvPrinterEvent) X(DrvUpgradePrinter)            \
  X(_UduPrinterEventInitialize)

VLMDRVXC_EXPORTS(VLM_EXPORT_NAME)

}  // namespace vlmdrvxc

#ifdef VLMDRVXC_EXPORTING
#define VLMDRVXC_DECLARE(name) VLM_DECLARE_EXPORT(vlmdrvxc, name)
VLMDRVXC_EXPORTS(VLMDRVXC_DECLARE)
#undef VLMDRVXC_DECLARE
#endif
