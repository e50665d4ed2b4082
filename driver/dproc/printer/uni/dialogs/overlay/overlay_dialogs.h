// The overlay popups of the Stamp page: "Overlay Information" (choose the
// form for the pages, how and where it prints; import and delete host form
// files, or manage the device's forms) and "Overlay Form file Management"
// (which of the device's forms the user can choose).
#pragma once

#include <vlmplat/windows.h>

#include <string>

struct PROPSHEETPAGEW;

INT_PTR Prc_OverlayInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_OverlayFormMgrDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
