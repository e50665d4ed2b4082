// What the small popups the Stamp page's editors open (share number, page
// number start) do alike as PopupDefs of their own record: the editor's
// settings copy taken at open, nothing done while the sheet is only a
// placeholder, Cancel putting the copy back, and the editor's help.
#pragma once

#include <vlmplat/windows.h>

#include "sheetui/popupkit/popup_def.h"
#include "sheetui/stampedit/popup_edit.h"
#include "stores/sheet/sheet.h"

// WM_INITDIALOG: the copy of the settings is taken. The editors' rules find
// no item by these popups' ids, so their definitions keep the window's own
// id (`windowId = false`).
inline void EditorPopup_Open(const PopupCtx& c) { PopupEdit_Open(c.dialog); }

// A sheet that is only a placeholder takes no message after the first.
inline bool EditorPopup_Live(HWND dialog) { return !Sheet_IsPlaceholder(PopupEdit_Page(dialog)); }

inline void EditorPopup_Cancel(const PopupCtx& c) {
  if (EditorPopup_Live(c.dialog)) PopupEdit_End(c.dialog, IDCANCEL);
}

// The message slot: the Help button, F1 and right clicks over `Pairs`.
template <const HelpIdPair* Pairs, DWORD Context>
BOOL EditorPopup_Help(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (!EditorPopup_Live(c.dialog) || !PopupEdit_Help(c.dialog, message, wParam, lParam, Pairs, Context)) return FALSE;
  *result = TRUE;
  return TRUE;
}
