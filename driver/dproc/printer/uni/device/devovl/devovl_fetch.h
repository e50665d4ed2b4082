// Asking the device for its stored overlays and filling the sheet's table.
#pragma once

#include <vlmplat/windows.h>

// Resets the sheet's device overlay table, then fetches the device's list
// (every failure reported with `reportAll`, else only a refused login or
// password) and fills the table from it. 1 when the device answered; 0
// leaves the table in its reset state.
BOOL DevOvlTable_Fetch(HWND window, const PROPSHEETPAGEW* page, BOOL reportAll);
