// The hint pane at the bottom of a page or popup (the light bulb 1015 and
// the read-only text 1016), and the drawing of the information icons that
// the constraint engine decided.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

// Composes the dialog's hint text (the reasons the engine listed for it, or
// the dialog's own situational reason) and shows the pane, or hides it.
// `page` is the dialog's page context, or null.
void DispHintControlEx(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL checkMyTab);
VLM_EXPORT void DispHintControl(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId);

// The dialog id whose hint row a dialog uses (pseudo ids of panes inside a
// popup map to the popup's row).
DWORD HintRowDialogId(DWORD dialogId);

// Marks the dialog's hint row as having reasons in this run and adds the
// "HintStr" slots to its list in order; a slot already listed, or past the
// hundredth, is left out.
void AddDialogHintReasons(DWORD dialogId, const DWORD* slots, int count);

// Puts `text` into the control with every backslash-n as CR LF, cut to a
// buffer of `bufferBytes`. A text given as a resource id is loaded from the
// library's string table.
void SetHintText(HWND dialog, int controlId, LPCWSTR text, DWORD bufferBytes);
// Writes the dialog's own reason (a "HintStr" text, when its situation calls
// for one) into `out` (2,048 units); TRUE when it wrote one.
BOOL ComposeHintReason(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, WCHAR* out);
