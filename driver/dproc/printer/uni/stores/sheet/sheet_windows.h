// The sheet's windows while My Tab may host its pages: the head of the My Tab
// context that pages and popups touch, and the painting and hint questions
// that depend on it.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

struct UIWorkAreaNative;

// The head of the My Tab context that a popup touches: the tag "VLMT" while
// My Tab hosts the pages, and the flag that a popup is open over them.
#define MYTAB_CONTEXT_TAG 0x544D4C56u  // "VLMT" in memory order
struct MyTabContextHead {
  DWORD tag;
  DWORD popupOpen;
};

// The My Tab context of the sheet a popup belongs to, or null: `sheet` is the
// popup's page context (or null for a popup without one).
MyTabContextHead* PopupMyTabContext(LPVOID sheet);

// Takes the control's rectangle out of the dialog's pending update region,
// or the root window's while My Tab hosts the page (its context carries the
// "VLMT" tag). Nothing when a window is missing.
void ValidateDlgItemRect(const UIWorkAreaNative* work, HWND dialog, int controlId);
// 0 while Enter is held and a popup is open over the sheet's My Tab page; else 1.
BOOL Sheet_HintAllowed(LPVOID ignored, const PROPSHEETPAGEW* page);
