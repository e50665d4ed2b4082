// The size and shift popups of the document pages: Binding Margin Setting
// and Image Shift Setting (the Layout page) and User Defined Paper (the
// Basics page), and the printer's custom paper list. Each works on the sheet's settings, keeps the copy taken at
// open for Cancel, and runs the model's rules on every change.
#pragma once

#include <vlmplat/windows.h>

INT_PTR CALLBACK Prc_BindingMarginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Prc_ImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Prc_UserDefinedPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Custom Paper Setting (the printer sheet's Settings page): the printer's
// custom paper list and its spooler forms.
INT_PTR CALLBACK Prc_CustomPaperSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Paper Setting (the Basics page): the media loaded in each tray.
INT_PTR CALLBACK Prc_PaperSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Paper Settings - auto tray (the Basics page): the media the automatic tray
// looks for.
INT_PTR CALLBACK Prc_PaperAutoTrayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The binding pictures (image, mask) of the Binding Margin dialog for a
// printed-sheet orientation (1 portrait, 2 landscape), an effective binding
// edge and a shift mode (0 parallel, 1 stretch).
struct BindingPicture {
  WORD image, mask;
};
BindingPicture BindingMargin_Picture(int sheetOrientation, int bindingEdge, BYTE mode);
