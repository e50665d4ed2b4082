// The device overlay dialogs: which of the device's stored overlays print on
// the front and the back of a sheet (with colour, density, placement and
// pages), and the list of the 100 slots to pick one from, whose order the
// user sorts and the system remembers.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"

INT_PTR Prc_DevOverlayInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_DevOvlDevFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Copies the front's number, colour, density and placement to the back.
void DevOvl_CopyFrontToBack(OEMDEV& d);
