// What the Edit dialog asks of the favourites-as-files and summary code:
// Export and Import of one entry, and the settings summary under the list.
// Until that code is part of the library the pending answers below stand
// in (an export writes nothing, an import makes no entry, no summary shows)
// and the dialog does nothing more.
#pragma once

#include <vlmplat/windows.h>

struct EasySetRecord;
struct PROPSHEETPAGEW;

// Whether a personal entry of the caller's list is named `name`.
typedef BOOL (*EasySetNameTaken)(void* context, LPCWSTR name);

// Writes the entry to a settings file the user chooses; 1 when written.
BOOL EasySet_ExportEntry(HWND editDialog, HANDLE printer, LPCWSTR printerName, LPCWSTR maker,
                         const EasySetRecord* entry);
// A new personal entry of a settings file the user chose and the checks
// accepted; null when cancelled or refused (the user was told).
EasySetRecord* EasySet_ImportEntry(HWND editDialog, HANDLE printer, LPCWSTR printerName, LPCWSTR maker,
                                   EasySetNameTaken nameTaken, void* nameContext);
// Sets up the summary's tabs and columns of the Edit dialog, once; 0 when
// there is no summary.
BOOL EasySet_InitSummary(HWND editDialog);
// Shows the summary of `entry` for the selected tab; 0 when there is none.
BOOL EasySet_BuildSummary(HWND editDialog, const PROPSHEETPAGEW* sheet, const EasySetRecord* entry);
