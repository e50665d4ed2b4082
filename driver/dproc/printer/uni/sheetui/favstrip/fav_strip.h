// The favourites strip's own commands on a document page: picking an entry
// applies it to the sheet through the constraint engine; Save and Edit open
// their dialogs. Runs after the strip's page hook (stores/easyset/tab_strip.h),
// which keeps the sheet's list and fills the combo.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

struct EasySetList;

// The hook: WM_COMMAND of the combo (CBN_SELENDOK) and of Save and Edit.
void FavStrip_OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The Save and Edit dialogs live in a layer above; the library's start-up
// hands their launchers over. Until then the buttons open nothing.
using FavStripPopup = INT_PTR (*)(HWND owner, LPARAM sheet);
void FavStrip_SetPopups(FavStripPopup save, FavStripPopup edit);

// Applies the combo's item at `position` to the sheet of `page` as a user's
// pick does: the entry (read whole, else the sheet stays as it was and the
// user is told), the constraint engine's answer, the zoom that fits a kept
// paper, the sheet told of the change, the page refreshed. 1 when an entry
// was applied. In a plug-in sheet the host's core items follow; with
// automatic acquisition the device lists the new settings want are fetched
// again (a failed fetch leaves them marked not acquired, and is not shown).
BOOL FavStrip_ApplyPosition(HWND window, const PROPSHEETPAGEW* page, LONG position);

// Writes the current entry's kind and name into the sheet's settings (kind
// "none" without one); the sheet hears of a change.
void EasySet_SyncKind(HWND window, const PROPSHEETPAGEW* page, const EasySetList* list);

// In a plug-in sheet (the host's core owns the paper, orientation, tray,
// copies, N-up, duplex, colour and font items), the core's items and the
// public DEVMODE follow the sheet's settings; nothing in our own sheet.
void SyncDocOptionItems(const PROPSHEETPAGEW* page);
