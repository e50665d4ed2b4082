// My Tab Setting (dialog 861), opened from the printer sheet's Settings
// page: whether My Tab is shown, shared, editable and shows its guide, kept
// in the printer's DevOption.
#pragma once

#include <vlmplat/windows.h>

INT_PTR MyTabSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Which boxes may be changed: sharing and editing with My Tab shown, the
// guide only for an arrangement each user edits alone.
void MyTabSetting_UpdateControls(HWND dialog);
