// What every page and popup does with its drop-down lists before its own
// handling: the extended keyboard interface, the selection put back when a
// list is left without a choice, and the option tips that tell why a
// restricted option is restricted while the list is open.
//
// The state is the UI thread's: one drop-down list is open at a time.
#pragma once

#include <vlmplat/windows.h>

// Called first by every page and popup procedure with each message.
void CommonDlgPreProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Option tips, keyed by control id and option value (the id of the option
// row a list item holds as its item data). Add returns a zeroed buffer of
// length + 1 units for the text, newest first; null when out of memory.
LPWSTR OptionTip_Add(DWORD controlId, LONG optionValue, DWORD length);
LPCWSTR OptionTip_Find(DWORD controlId, LONG optionValue);
void OptionTip_FreeAll();

// The option tip window while one is up (tests and pictures); null otherwise.
HWND OptionTip_Window();

// Whether a list item's text fits the open list of a combo box whose list
// tooltips are wanted: the list width less the scroll allowance and the
// combo's margin, with a 5 percent (at least 4 pixels) display margin.
BOOL CbListTip_TextFits(HWND dialog, HWND combo, HWND list, LPCWSTR text);
