// Edit My Tab (dialog 820), opened by My Tab's Edit button: the groups of
// each page the model offers, the two columns of My Tab, and the buttons that
// add, order, move and delete groups. The lists are the dialog's working
// copy; OK stores them as the sheet's arrangement, Cancel leaves it.
// Two prefixes: MyTabEdit_ for the dialog's list handling; MyTab_ for the
// icon buttons the My Tab page draws too, and for the group names.
#pragma once

#include <vlmplat/customdraw.h>
#include <vlmplat/windows.h>

#include <initializer_list>
#include <string>

INT_PTR Prc_MyTabEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The name a group (by its key) or a page (by its id) is shown with: the
// first non-empty display string of the pages' tables recorded for it,
// without its '&'; the zoom group's name carries the zoom range, the date
// group's and the numbering group's the names of the groups that travel
// with them. Empty when the description names it nowhere.
std::u16string MyTab_GroupDisplayName(LONG key);

// Moves the selected entry of list `source` to list `target` (824 or 826 a
// column, 822 the group list): from the group list it adds the group to a
// column unless it is there already; between the columns it appends it;
// within a column `offset` moves it up or down; to the group list it deletes
// it. True when a list changed.
bool MyTabEdit_MoveItem(HWND dialog, int source, int target, int offset);

// An owner-drawn push button's face with a 16 x 16 icon of the dialog
// library left of its centred caption (no icon when `icon` is 0).
BOOL MyTab_DrawIconButton(const DRAWITEMSTRUCT* item, WORD icon);

// A custom-drawn push button's caption stage (NMCUSTOMDRAW at CDDS_PREPAINT):
// the icon of the dialog library at its own size at `x` and `y` (-1: centred
// vertically), the caption centred right of it and the focus rectangle. The
// face is the button's own. FALSE when the icon cannot be loaded.
BOOL MyTab_CustomDrawButton(const NMCUSTOMDRAW* draw, int x, int y, WORD icon);

// On systems of class 2 and later the icon buttons are push buttons that
// the parent paints through NM_CUSTOMDRAW; older systems keep them
// owner-drawn (MyTab_DrawIconButton).
void MyTab_UseCustomDrawnButtons(HWND parent, std::initializer_list<int> ids);
