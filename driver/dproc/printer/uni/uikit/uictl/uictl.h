// Control wrappers: pages and popups send control messages only through
// these. Each sends one message and returns its result; the visibility rules
// make sure a hidden control is never left usable. The owner-draw helpers
// paint list and combo items with a system icon, a masked picture of the
// image library and the item text in the colour of the item's state.
#pragma once

#include <vlmplat/windows.h>

// ---- message wrappers ---------------------------------------------------------------------------
LRESULT EditLimitText(HWND dialog, int editId, int characters);
LRESULT ComboAddString(HWND dialog, int comboId, WPARAM wParam, LPCWSTR text);
LRESULT ComboInsertString(HWND dialog, int comboId, int index, LPCWSTR text);
LRESULT ComboSetItemData(HWND dialog, int comboId, int index, LPARAM data);
LRESULT ComboSetCurSel(HWND dialog, int comboId, int index);
LRESULT ComboGetCurSel(HWND dialog, int comboId);
LRESULT ComboGetCount(HWND dialog, int comboId);
LRESULT ComboGetItemData(HWND dialog, int comboId, int index);
// The item text into `buffer` of `capacity` units; a text longer than the
// buffer is cut to capacity - 1 units. Returns the units copied, CB_ERR for a
// missing item or a buffer without room.
LRESULT ComboGetLBText(HWND dialog, int comboId, int index, LPWSTR buffer, int capacity);
LRESULT ComboResetContent(HWND dialog, int comboId);
LRESULT ListBoxInsertString(HWND dialog, int listId, int index, LPCWSTR text);
LRESULT ListBoxSetItemData(HWND dialog, int listId, int index, LPARAM data);
LRESULT ListBoxSetCurSel(HWND dialog, int listId, int index);
LRESULT ListBoxGetCurSel(HWND dialog, int listId);
LRESULT ListBoxGetItemData(HWND dialog, int listId, int index);
LRESULT ListBoxResetContent(HWND dialog, int listId);
LRESULT ListBoxDeleteString(HWND dialog, int listId, int index);
LRESULT ButtonSetCheck(HWND dialog, int buttonId, UINT state);
LRESULT ButtonGetCheck(HWND dialog, int buttonId);
LRESULT TrackbarSetPos(HWND dialog, int trackbarId, int position);
LRESULT TrackbarSetRange(HWND dialog, int trackbarId, int minimum, int maximum);
LRESULT TrackbarGetPos(HWND dialog, int trackbarId);
LRESULT TrackbarSetPageSize(HWND dialog, int trackbarId, int size);
LRESULT TrackbarSetLineSize(HWND dialog, int trackbarId, int size);
void UpDownSetBuddy(HWND dialog, int upDownId, int editId);
// Sends UDM_SETBASE only when the base differs.
void UpDownSetBase(HWND dialog, int upDownId, int base);
// Note the order: the upper limit first.
void UpDownSetRange(HWND dialog, int upDownId, int upper, int lower);
// The previous position, sign-extended from 16 bits.
int UpDownSetPos(HWND dialog, int upDownId, int position);
// The low 16 bits of the position, zero-extended (the error word dropped).
int UpDownGetPos(HWND dialog, int upDownId);
// The 32-bit forms: the range (note the order: the maximum first) and the
// position; the latter answers the previous position.
void UpDown_SetRange32(HWND dialog, int upDownId, LONG maximum, LONG minimum);
LONG UpDown_SetPos32(HWND dialog, int upDownId, LONG position);

// ---- focus and visibility -----------------------------------------------------------------------
// Moves the focus (and the default button) through the dialog manager.
void SetDlgFocus(HWND dialog, int controlId);
void FocusDlgItem(HWND dialog, int controlId);
// Shows and enables, or hides and disables, a control the dialog has.
void ShowDlgItem(HWND dialog, int controlId, BOOL show);
void ShowWindowItem(HWND window, BOOL show);
// Enabling keeps a hidden window hidden and disabled; disabling leaves the
// visibility alone. By the window's own visible bit, so it works before the
// dialog itself is shown.
void EnableVisibleWindow(HWND window, BOOL enable);
void EnableDlgItem(HWND dialog, int controlId, BOOL enable);
BOOL IsKeyDown(int virtualKey);
BOOL IsEnterKeyDown();

// ---- window data and repainting ------------------------------------------------------------------
// Sets the window's user data (GWLP_USERDATA).
void SetWindowUserData(HWND window, LONG_PTR value);
// Marks the whole client area for repainting, keeping the background.
void InvalidateWindow(HWND window);

// ---- owner-drawn items ----------------------------------------------------------------------------
// A system icon (0: none) at the item height, then the text.
void DrawIconListItem(const DRAWITEMSTRUCT* item, UINT iconId, LPCWSTR text);
// The text alone, a little in from the left and centred in the item's height
// (a drop-down list's field showing the choice without its picture).
void DrawCentredItemText(const DRAWITEMSTRUCT* item, LPCWSTR text);
// The same; the text output's result (1 without text).
BOOL DrawIconListItem2(const DRAWITEMSTRUCT* item, UINT iconId, LPCWSTR text);
// An icon column (iconId 0xFFFF: none; 0: kept empty), a picture of the image
// library stretched from row `row` of a strip (`size` high, `sourceWidth`
// wide) to size x size through its mask, then the text.
void DrawBitmapListItem(const DRAWITEMSTRUCT* item, UINT iconId, UINT imageId, UINT maskId, int row, LPCWSTR text,
                        int size, int sourceWidth);
void DrawBitmapListItem32(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row, LPCWSTR text);
// A 32 x 32 picture with an overlay picture over it (a locked entry, ...).
void DrawBitmapListItemOverlay(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row, LPCWSTR text,
                               UINT overlayImageId, UINT overlayMaskId);
