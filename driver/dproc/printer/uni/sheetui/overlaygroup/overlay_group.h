// The overlay group of the Stamp page: the overlay switch, the form list, the
// capture switch, the mode list of models that print device overlays too, and
// the information buttons. The page calls these at its own steps; each one
// follows the page's change pattern for the fields it owns.
#pragma once

#include <vlmplat/windows.h>

#include "sheetui/pagekit/page_def.h"

// WM_INITDIALOG, after the page's own set-up: the start-up checks and
// corrections of the overlay fields, hiding the controls the model lacks,
// the device rows when the device list was fetched before, and switching a
// shared-folder mode off when the folder cannot be used.
void OverlayGroup_Init(PageCtx& c);
// PSN_SETACTIVE, before the page's constraint test: rescan the shared folder.
void OverlayGroup_Prepare(PageCtx& c);
// Controls from the settings (lists refilled and selected).
void OverlayGroup_Fill(PageCtx& c);
// Enabled and shown states of the group's controls.
void OverlayGroup_Update(PageCtx& c);
// WM_COMMAND of a control of the group: TRUE when it was one.
BOOL OverlayGroup_Command(PageCtx& c, int id, WORD code);
// PSN_KILLACTIVE: the check of the chosen form; 0 when it passes, else the
// control to keep the focus on.
int OverlayGroup_Validate(PageCtx& c);
// "Default": takes the group's fields from `defaults`; TRUE when one changed.
BOOL OverlayGroup_Default(PageCtx& c, const OEMDEV& defaults);
// WM_DRAWITEM / WM_MEASUREITEM of the group's owner-drawn lists and icons.
BOOL OverlayGroup_DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item);
UINT OverlayGroup_ItemHeight(int controlId);
// Whether `id` is a control of the group.
BOOL OverlayGroup_OwnsControl(int id);
// WM_DESTROY.
void OverlayGroup_Destroy(PageCtx& c);

// The popups the group opens. The launchers live in a layer above this one,
// so start-up hands them over.
struct OverlayGroupPopups {
  INT_PTR (*overlayInfo)(HWND owner, LPARAM param);
  INT_PTR (*deviceOverlayInfo)(HWND owner, LPARAM param);
};
void OverlayGroup_SetPopups(const OverlayGroupPopups& popups);
// Asks the device for its stored overlays under the wait cursor (every
// failure reported with `reportAll`, else only a refused login).
BOOL OverlayGroup_FetchDeviceOverlays(PageCtx& c, BOOL reportAll);
