// The copy-protect editors of the Stamp page: the tabbed editor (2124) with
// its print-item page (2126) and composite-method page (2145, or 192 for the
// second dialog type), the one-page editor of the copy protect the driver
// draws (3270), and the density dialogs of the pattern (2090) and of the
// stamp (2103).
#pragma once

#include <vlmplat/windows.h>

INT_PTR Prc_CopyProtectEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_CopyProtectItemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_CopyProtectCompositePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_CopyProtectDrvEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_UCopyCAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_PspCAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The copy-security pattern's density dialog (216).
INT_PTR Prc_CopySecurityCAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The id of the free-text string: choosing it asks for a text of the user's own.
inline constexpr LONG kCopyProtectFreeTextId = 100;
