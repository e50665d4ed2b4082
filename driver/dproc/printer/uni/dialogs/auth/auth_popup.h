// The "Authentication / Department Setting" dialog as the print-time popup:
// the user's name, password, department and department password asked for
// when a job starts, outside any property sheet.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "records/oemdev.h"

struct DevOption;

// 1 OK (the OEMDEV holds the entered values), 2 Cancel (the OEMDEV is as it
// was), 5 no memory for the popup's work area.
VLM_EXPORT INT_PTR Popup_UserAuthenticDlg(vlmdrvxu::AuthPopupRequest* request);
VLM_EXPORT INT_PTR Prc_AuthDeptSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// 0 none, 1 device, 2 server, 3 intermediate server: the DevOption's
// authentication kind.
LONG GetDeviceAuthKind(const DevOption* devOption);

// A typed password into its OEMDEV field: code page 1252, at most 80 bytes,
// enciphered in place with `capacity`; an empty one as none (length 0). A
// password that cannot be enciphered leaves the field and its length zero,
// never an older password behind a new entry, and answers false.
bool AuthDlg_StorePassword(HANDLE printer, LPCWSTR text, BYTE* field, DWORD capacity, WORD* length);
