// The page procedures' own state, kept per sheet so that two sheets open in
// one process (two printers' preferences, each maybe on its own thread) never
// see each other's: each page's hint tooltip window, the Enter latches, the
// validating flags and the constraint engine's state of the sheet. The block
// hangs off the sheet's work area; the first of the sheet's pages and popups
// that opens makes it, the last that goes away frees it, so a sheet made
// later at the same address finds none of it.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

// Named one-bit flags of a sheet's pages (latches and validating flags).
enum PageFlag : DWORD {
  kLatchPaperSizeEnter = 0x01,     // Basics: an Enter selection of the user size in 1000 was let through
  kLatchOutPaperSizeEnter = 0x02,  // Basics: the same in 1040
  kLatchOutputMethodEnter = 0x04,  // Basics: an Enter selection of a secured output method
  kFlagFinishingValidating = 0x08,
  kFlagInitializeValidating = 0x10,
  kFlagPageOpening = 0x20,  // a page of the sheet runs its WM_INITDIALOG
};

// Named per-sheet values a page remembers between messages, all in the
// Hungarian style of the Configure page's state (n a number, b a flag).
enum class PageValue : BYTE {
  nLastValueSel,      // Configure: the value list's selection after the last refresh
  bWasInterSV,        // Configure: intermediate-server authentication when the page was last shown
  bDevInfoPassTyped,  // Configure: the device-information password was changed in the popup since the last apply
  Count,
};

// Counts an opening page or popup of the sheet (making the block) and a
// closing one (freeing the block with the last); false without a work area.
bool PageState_Open(const PROPSHEETPAGEW* page);
void PageState_Close(const PROPSHEETPAGEW* page);

// The hint tooltip window a page of this sheet made, by the page's dialog id.
void PageState_SetTooltip(const PROPSHEETPAGEW* page, WORD dialogId, HWND tooltip);
HWND PageState_Tooltip(const PROPSHEETPAGEW* page, WORD dialogId);

BOOL PageState_Flag(const PROPSHEETPAGEW* page, DWORD flag);
void PageState_SetFlag(const PROPSHEETPAGEW* page, DWORD flag, BOOL on);
// Flips the latch and returns its new state: an Enter selection passes only
// when this returns TRUE, so every second one is let through.
BOOL PageState_ToggleLatch(const PROPSHEETPAGEW* page, DWORD latch);

LONG PageState_Value(const PROPSHEETPAGEW* page, PageValue which);
void PageState_SetValue(const PROPSHEETPAGEW* page, PageValue which, LONG value);

// Where the constraint engine keeps its state of this sheet (the engine makes
// it; the block frees it with FreeConstraintSheetState); null while no page or
// popup of the sheet is open.
struct SheetEngineState;
SheetEngineState** PageState_EngineSlot(const PROPSHEETPAGEW* page);
