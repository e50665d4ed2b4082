// What every page and popup does with its drop-down lists before its own
// handling: the extended keyboard interface, the selection put back when a
// list is left without a choice, and the option tips that tell why a
// restricted option is restricted while the list is open.
//
// The state is the UI thread's: one drop-down list is open at a time.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

struct ComboTip;
struct UIWorkAreaNative;

// Called first by every page and popup procedure with each message.
void CommonDlgPreProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A list whose choice a handler acts on at once (redrawing the page while
// the list is still formally open) ends its selection first, so the page's
// own notifications are not taken for another control used meanwhile.
void ComboSelectionEnded();

// Option tips, keyed by control id and option value (the id of the option
// row a list item holds as its item data). Add returns a zeroed buffer of
// length + 1 units for the text, newest first; null when out of memory.
LPWSTR OptionTip_Add(DWORD controlId, LONG optionValue, DWORD length);
LPCWSTR OptionTip_Find(DWORD controlId, LONG optionValue);
void OptionTip_FreeAll();

// The print type list (Double Sides, control 1286) holds, as each item's
// data, the id of a row of the duplex table (Simplex 1, Duplex 2, Booklet 3,
// Booklet_Noreduction 4) rather than an option row: the value an item stands
// for, -1 for data that names no row.
LONG PrintTypeEntryValue(LRESULT itemData);

// The option tip window while one is up (tests and pictures); null otherwise.
HWND OptionTip_Window();

// Whether a list item's text fits the open list of a combo box whose list
// tooltips are wanted: the list width less the scroll allowance and the
// combo's margin, with a 5 percent (at least 4 pixels) display margin.
BOOL CbListTip_TextFits(HWND dialog, HWND combo, HWND list, LPCWSTR text);

// ---- list tooltips ----------------------------------------------------------------------------
// Combo boxes whose list shows the full text of an item too wide for it. The
// slots live in a block of the work area (UIWorkAreaNative::pCbListTip): the
// number reserved, the list tooltip, then one slot per combo and a closing
// slot with control id -1.
struct CbListTipSlot {
  LONG controlId;  // 0: free; -1: closes the slots
  WNDPROC previous;
};
struct CbListTipBlock {
  DWORD slotCount;
  HWND tooltip;
  CbListTipSlot slots[1];  // slotCount + 1
};

// Reserves `count` slots (undoing an earlier subclassing first); FALSE when
// out of memory or without a work area.
BOOL CbListTip_Alloc(UIWorkAreaNative* work, HWND dialog, DWORD count);
// Subclasses one combo into the next free slot. Mode 0 finds the work area
// through the dialog's page context; mode 1 (a print-time popup) takes the
// owner of the popup context in the dialog's DWL_USER, or DWL_USER itself as
// the work area when it holds no popup context. FALSE when the control does
// not exist or every reserved slot is used.
BOOL CbListTip_Subclass(UIWorkAreaNative* work, HWND dialog, int comboId, int mode);
// Destroys the list tooltip, gives every subclassed combo back its own
// procedure and frees the slots.
void CbListTip_Unsubclass(UIWorkAreaNative* work, HWND dialog);
void CbListTip_DestroyTip(UIWorkAreaNative* work);
// Forgets the slots without freeing them.
void CbListTip_Reset(UIWorkAreaNative* work);
// The same on the work area of a sheet context (mode 0 for the subclassing).
BOOL CbListTip_SheetAlloc(const PROPSHEETPAGEW* page, HWND dialog, DWORD count);
BOOL CbListTip_SheetSubclass(const PROPSHEETPAGEW* page, HWND dialog, int comboId);
void CbListTip_SheetUnsubclass(const PROPSHEETPAGEW* page, HWND dialog);
void CbListTip_SheetDestroyTip(const PROPSHEETPAGEW* page);
void CbListTip_SheetReset(const PROPSHEETPAGEW* page);

// ---- favourites combo tips --------------------------------------------------------------------
// The tips themselves (ComboTip) live with the favourites list (easyset.h).
// The favourites combo's notifications (the WM_COMMAND wParam).
void ComboTip_OnNotify(ComboTip* tip, HWND dialog, WPARAM wParam);
void CALLBACK ComboTip_TimerProc(HWND dialog, UINT message, UINT_PTR timer, DWORD time);
