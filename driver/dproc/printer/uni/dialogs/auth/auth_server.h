// The "Authentication Server Setting" dialog, opened from the authentication
// dialog inside a sheet or at print time.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

struct DeviceCapability;

VLM_EXPORT INT_PTR Prc_AuthServerSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The server names the device reported go into the model's server rows of
// the same number (the device lists its servers in row order); such a row is
// marked as the device's.
void AuthSvDlg_MergeDeviceServers(const DeviceCapability* capability);
// Fills the dialog's server list with every server row, each item carrying
// its row (a device's row shows a leading "*" and is left out when the
// device gave it no name). The row numbered `selectedRow` is selected; none
// when no row has that number.
void AuthSvDlg_FillServerList(HWND dialog, WORD selectedRow);
