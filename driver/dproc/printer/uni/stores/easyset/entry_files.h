// What the Edit dialog asks of the favourites-as-files and summary code:
// Export and Import of one entry, and the settings summary under the list.
// Defined above this layer (sheetui/favfiles, sheetui/favsummary) and
// declared here again only for the dialog, which sits above both and is to
// include their own headers instead; nothing in this layer calls them.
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
// Sets up the summary's tabs and columns of the Edit dialog and holds the
// summary's label table until EasySet_FreeSummary (only after a 1); 0 when
// there is no summary.
BOOL EasySet_InitSummary(HWND editDialog);
void EasySet_FreeSummary(HWND editDialog);
// Shows the settings `entry` holds (read whole, every restore item) for the
// selected tab; an entry that does not read shows no rows and gives 0.
BOOL EasySet_EditShowSummary(HWND editDialog, const PROPSHEETPAGEW* sheet, const EasySetRecord* entry);
// `entry` read whole (every restore item) over `block`: 1, or 0 when its text
// does not read (what was read before the failure stays in `block`).
BOOL EasySet_ReadWhole(const PROPSHEETPAGEW* sheet, const EasySetRecord* entry, OEMDEV* block);
