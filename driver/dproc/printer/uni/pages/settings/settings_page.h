// The Settings page of the printer sheet (template 107): EMF spooling, the
// constraint message, the print server's forms, the first sheet's settings
// for all sheets, the hardening security mode, the two authentication
// switches, the shared overlay folder, and the My Tab and custom paper
// buttons. Its settings are words of the sheet's DevOption.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"
#include "stores/mytab/mytab_arrangement.h"

VLM_EXPORT INT_PTR Prc_PrnSettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& SettingsPageDef();
extern const PageControl kSettingsControls[];

// Who opens the printer sheet, for the My Tab rights of the model.
MyTabCaller SettingsPage_Caller(HANDLE printer, LPCWSTR printerName);
