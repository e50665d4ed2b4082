// The merge of an application's public DEVMODE fields into the document
// block and the update of the public fields that mirror it. The printer
// interface core binds the three exports by name: normalise, then merge, on
// every DEVMODE it receives; update after every change made in a sheet.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

struct DevDMode;
struct DevOption;
struct OEMDEV;

// Takes the public fields that `incoming` announces in dmFields into `block`
// under the model's rules, normalises the layout fields that depend on them,
// then brings the public fields of `target` in step. Fields that lie beyond
// the incoming record's dmSize count as not announced. `devOption` (1,504
// bytes) gives the installed options; `printerName` may be none.
VLM_EXPORT void Prc_MergeDMode(DEVMODEW* target, OEMDEV* block, DWORD passThrough, const DEVMODEW* incoming,
                               LPCWSTR printerName, const DevOption* devOption);
// Writes the public fields that mirror the block (the CmnDModeArea). `devDMode` and
// `printerName` may be none.
VLM_EXPORT void Prc_UpdateCmnDModeArea(DEVMODEW* target, OEMDEV* block, DevDMode* devDMode, DWORD passThrough,
                                       LPCWSTR printerName);
// A fresh document block for the printer `printerName` (may be none; see
// ResetDocumentBlockOfLibrary), then the public fields of `devmode` brought
// in step with it. Either pointer may be none. 1.
VLM_EXPORT LONG Prc_ResetDocDMode(DEVMODEW* devmode, OEMDEV* block, DWORD passThrough, LPCWSTR printerName);
// Kept for the calling order of the printer interface core; does nothing.
VLM_EXPORT void Prc_NormalizeDMode(DEVMODEW* target, OEMDEV* block, DWORD passThrough, LPCWSTR printerName);

// ---- pieces the exports are made of ---------------------------------------------------

// The per-user spreadsheet job control of the printer: "ExcelJobCtrl" under
// HKEY_CURRENT_USER\Software\<maker>\<driver>\<printer>; `fallback` when the
// printer has no driver name or the key or value is missing.
DWORD ReadExcelJobCtrl(HANDLE printer, LPCWSTR printerName, DWORD fallback);
// True when the executable of this process is EXCEL.EXE (any letter case).
bool IsHostExcel();
