// The Stamp page's small popups: Numbering (type, pages, colour and start
// number of the page numbers) and the short copy-protect editor (its string
// and background pattern).
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

INT_PTR Prc_NumberingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_CopyProtectShortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The start number the edit's text gives: digits only, in [minimum, maximum];
// FALSE for anything else (nothing is stored).
BOOL ParseStartNumber(LPCWSTR text, LONG minimum, LONG maximum, LONG* value);

// Perfect Binding (the cover's mode, tray, two-sided printing, trimming and
// the spine width) and TAB image shift (the tab width).
INT_PTR Prc_PerfectBindingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_TabImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Page-number start (opened from the date/time and page-number editor): the
// page numbers' form, the chapter number and the first number.
INT_PTR Prc_PageNumStartNumDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the sheet's first page number into the start-number edit (its up-down follows).
void ShowPageNumStartNum(HWND dialog, const PROPSHEETPAGEW* page);

// Overlay Shared Folder (the printer sheet's Settings page, My Tab): the
// network folder of the shared overlay forms.
INT_PTR Prc_OvlSharedFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
