// The hint pane at the bottom of a page or popup (the light bulb 1015 and
// the read-only text 1016), and the drawing of the information icons that
// the constraint engine decided.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

struct StopIconRow;

// Composes the dialog's hint text (the reasons the engine listed for it, or
// the dialog's own situational reason) and shows the pane, or hides it.
// `page` is the dialog's page context, or null.
void DispHintControlEx(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL checkMyTab);
VLM_EXPORT void DispHintControl(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId);

// The dialog id whose hint row a dialog uses (pseudo ids of panes inside a
// popup map to the popup's row).
DWORD HintRowDialogId(DWORD dialogId);

// Shows the icon at its place and enables it (a hidden control stays hidden
// and disabled), or collapses and disables it, by the row's shown flag.
void ReqDrawStopInfoIcon(HWND dialog, StopIconRow& row);
// Sets the row's reason text as the icon's tooltip.
void SetStopIconTooltip(HWND dialog, StopIconRow& row);
