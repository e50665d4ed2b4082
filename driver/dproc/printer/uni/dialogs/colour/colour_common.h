// What the colour popups share: the sheet context in the user slot, the
// texts of a display-string table, and per-dialog state kept beside the
// window until WM_DESTROY.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <map>

namespace colourdlg {

inline PROPSHEETPAGEW* Page(HWND dialog) {
  return reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Sets the texts of a dialog from its own display-string table (by name);
// a table the model lacks leaves the template's texts.
void SetDialogTexts(HWND dialog, const char* ownTable);

// State of each open dialog of one kind.
template <typename T>
std::map<HWND, T>& States() {
  static std::map<HWND, T> states;
  return states;
}

}  // namespace colourdlg
