// The Configure page of the printer sheet (template 102): the installed
// options as a list of rows with a value list for the selected row, their
// acquisition from the device, the Acquisition Setting popup and the
// device-management tool that opens the device's own web page.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_PrnDeviceOptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& ConfigurePageDef();
extern const PageControl kConfigureControls[];

// The tab stop of the option list in dialog units: the widest option name
// (pixels) x 4 / the dialog base unit (taken as 1 below 2) + 10.
WORD ConfigureTabStop(LONG widestPixels, LONG baseUnitX);
