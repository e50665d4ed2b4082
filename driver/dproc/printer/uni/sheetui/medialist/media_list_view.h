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
// and the small image list with the tray icons and the warning icon; the
// list is subclassed (MediaTypeList_Subclass). Returns the number of columns.
int MediaTypeList_SetupColumns(HWND window, int listId);

// Subclasses an owner-drawn tray list so that each paint repaints whole rows
// (a row is drawn as one piece across its columns). The list's own procedure
// comes back when it is destroyed. Calling it again changes nothing.
void MediaTypeList_Subclass(HWND list);
// Gives a subclassed list its own procedure back before it is destroyed
// (a dialog that tidies its controls at its own WM_DESTROY).
void MediaTypeList_Unsubclass(HWND list);

// WM_DRAWITEM of a device list filled by MediaTypeList_Fill: the warning
// icon before a marked tray's name and the orientation icon before its
// orientation. FALSE when `item` is not one of its rows.
BOOL MediaTypeList_DrawItem(const DRAWITEMSTRUCT* item);

// Paints one owner-drawn row of a report list view: background and texts in
// the colours of the row's state (a disabled list on the button face), each
// column's text clipped to its column and centred vertically. For k below
// `count`, `images[k]` is the icon in front of column k's text (an index of
// the list's small image list), -1 keeps its 16 pixels empty, and
// kMediaListNoIcon gives the column no room for one; column 0 always has the
// room. A focused row gets the focus rectangle when `focusRect`.
inline constexpr int kMediaListNoIcon = -2;
void MediaTypeList_DrawRow(const DRAWITEMSTRUCT* item, const int* images, int count, bool focusRect);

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
