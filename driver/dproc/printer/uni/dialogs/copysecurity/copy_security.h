// The copy-security editor of the Stamp page (215) with its two pages, the
// print items (213) and the details (214).
#pragma once

#include <vlmplat/windows.h>

#include <string>

INT_PTR Prc_CopySecurityDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_CopySecurityTypeProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_CopySecurityDetailProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The typed password in code page 1252, into `out` (73 bytes, zero-filled
// first); false when a character has no form there (it is refused, never
// replaced by another).
bool CopyPasswordToAnsi(const std::u16string& typed, BYTE (&out)[73]);
