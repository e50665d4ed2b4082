// The export of the maker's notification library VLMDRVXN.DLL as the driver
// calls it. The driver binds it by name and goes on without it when the
// library or the export is missing.
#pragma once

#include <vlmplat/windows.h>

// Told of a document that starts: the printer's PRINTER_INFO_1A, the job
// identifier and the printer's name. TRUE when taken.
using PFN_BdcSetNotifyPrint = BOOL (*)(PRINTER_INFO_1A* printer, LPCSTR jobId, LPCSTR printerName);
inline constexpr char kBdcSetNotifyPrint[] = "BdcSetNotifyPrint";
