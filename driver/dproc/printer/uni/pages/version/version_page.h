// The Version page (template 106): the version information of the popup as
// a page, for a host that adds it to its sheet; no page table of the driver
// lists it.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

VLM_EXPORT INT_PTR Prc_DocVersionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
