// The share-number dialog (183): the start number and digit style of the
// copy-protect share number, or of the header/footer's, by the sheet's
// share-number owner.
#pragma once

#include <vlmplat/windows.h>

#include <string>

INT_PTR Prc_ShareNumberDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The number as shown: eight digits with leading zeros for digit style 0,
// as many as needed otherwise.
std::u16string ShareNumberText(DWORD number, LONG digitStyle);
