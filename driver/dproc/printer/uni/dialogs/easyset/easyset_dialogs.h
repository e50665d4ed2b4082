// The favourites' Save, Edit and Option dialogs, opened from the strip
// (Popup_SaveEasySetDlg, Popup_EditEasySetDlg, Popup_EasySetOptionDlg).
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "sheetui/popupkit/popup_kit.h"

// Save (templates 220 and 167): parameter the page context of the sheet;
// IDOK when an entry was stored.
INT_PTR CALLBACK Prc_SaveEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Edit (168): parameter the page context; IDOK when the list was stored.
INT_PTR CALLBACK Prc_EditEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Option (170): parameter an EasySetOptionParam; on IDOK the bytes hold the
// restore items chosen.
struct EasySetOptionParam {
  const PROPSHEETPAGEW* sheet;  // first, as every popup record that leads to a sheet
  BYTE* restoreItems;           // eight bytes
};
INT_PTR CALLBACK Prc_EasySetOptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- shared by the three ---------------------------------------------------------------------
// The restore-item boxes from eight bytes, and back (byte 6 only for an
// administrator, byte 7 never); the boxes the model lacks are hidden.
void FavDlg_SetRestoreBoxes(HWND dialog, const BYTE* items, BOOL admin);
void FavDlg_ReadRestoreBoxes(HWND dialog, BYTE* items, BOOL admin);
void FavDlg_HideRestoreBoxesByModel(HWND dialog);
void FavDlg_UpdateSharedWatermarkBox(HWND dialog, BOOL admin);
// Fills the icon list with the icons the model offers; the icon count.
int FavDlg_FillIcons(HWND dialog);
// The icon number of the list's selection; -1 without one.
int FavDlg_SelectedIcon(HWND dialog);
void FavDlg_SelectIcon(HWND dialog, int icon, int iconCount);
// Owner-drawn items: an icon of the icon list (its number the item's
// text), and an entry line (the item data an EasySetRecord): its sharing
// mark, its icon when it shows one, its name.
void FavDlg_DrawIconItem(const DRAWITEMSTRUCT* item);
void EasySet_DrawItem(const DRAWITEMSTRUCT* item);
// Help of the dialog of template `templateId` (167, 220, 168, 170): the
// Help button (id 9) opens its topic, WM_HELP and WM_CONTEXTMENU the topic
// of the control. TRUE when the message was help.
BOOL FavDlg_Help(WORD templateId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the sheet's user may administer its printer.
BOOL FavDlg_IsAdmin(const PROPSHEETPAGEW* page);
// The dialog's display strings from its table.
void FavDlg_ApplyTexts(HWND dialog, const char* table);
// A text of a control, at most `units` - 1 characters.
void FavDlg_GetText(HWND dialog, int id, LPWSTR out, int units);

// ---- Save and Option as popups -------------------------------------------------------------------
// What Save and Option keep between messages (their popup state).
struct FavPopupState {
  bool live = false;  // the dialog opened with what it needs; else its controls are ignored
  const PROPSHEETPAGEW* page = nullptr;
  BOOL admin = FALSE;
  int iconCount = 0;             // Save: the icons the list offers
  BYTE* restoreItems = nullptr;  // Option: the caller's eight bytes
};
// The state of a dialog that opened with what it needs; else null.
FavPopupState* FavDlg_State(HWND dialog);
// The restore items' controls: the watermark box enables the shared one,
// Select All checks every box, Default (the kit's defaults slot) clears
// them and takes the focus.
void FavDlg_OnWatermarkBox(const PopupCtx& c, int id, WORD code);
void FavDlg_OnSelectAll(const PopupCtx& c, int id, WORD code);
void FavDlg_ClearRestoreBoxes(const PopupCtx& c);
// Cancel closes a dialog that opened with what it needs.
void FavDlg_Cancel(const PopupCtx& c);
// The popup's message slot: FavDlg_Help of the popup's template.
BOOL FavDlg_HelpMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);
