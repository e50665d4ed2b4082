// The "Consumables" dialog of the Configure page: the toner and supply
// levels the device reports.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

VLM_EXPORT INT_PTR Prc_ConsumablesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the device of the sheet again and shows each consumable's row.
void Consumables_Refresh(HWND dialog);
