// The device's per-tray paper list: one row per paper source of the model
// (the automatic tray has none) with the paper size, orientation and media
// the installed-options block holds for it. The Configure page of the
// printer sheet and the paper-setting dialogs of the document sheet show the
// same list.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

// The columns of the list (Tray, Size, Orientation, Type, then Weight, Color
// and Hole as the model's switches allow), the header without button style
// and the small image list with the tray icons and the warning icon.
// Returns the number of columns.
int MediaTypeList_SetupColumns(HWND window, int listId);

// When the sheet holds a valid device answer from its opening, the acquired
// tray rows replace the ten tray rows of the sheet's installed options.
// True when they did.
bool MediaTypeList_TakeAcquiredTrays(const PROPSHEETPAGEW* sheet);

// Empties list `listId` of `window` and rebuilds one row per paper source of
// the model except the automatic tray, writing each source's keyword and id
// into its tray row of the sheet's installed options first. Returns the
// number of columns filled: 4 plus one per media switch (weight, colour,
// pre-punched) the model has; 0 without the list or the sheet.
int MediaTypeList_Fill(HWND window, const PROPSHEETPAGEW* sheet, int listId);
