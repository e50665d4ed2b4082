// The middle server's login dialog: built from the cached field list when a
// job starts (or from the Basics page), it collects the user's entries,
// checks them by field kind and stores them enciphered as "InterimUITmp";
// or the user prints as a public user.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

struct DevOption;
struct OEMDEV;
struct QapiComRecord;

// 1 the user confirmed, 2 cancelled or not shown, 5 no memory.
VLM_EXPORT INT_PTR Popup_MiddleServerAuthenticDlg(vlmdrvxu::AuthPopupRequest* request);

// `sheet` is the document sheet's page context, or null at print start.
// 1 the user confirmed, 2 cancelled or not shown.
INT_PTR MidSvAuth_Popup(const PROPSHEETPAGEW* sheet, HWND owner, OEMDEV* oemdev, DevOption* devOption,
                        HANDLE printer, QapiComRecord* record);

INT_PTR Prc_MidSvAuthProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
