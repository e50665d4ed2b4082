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
// Every server row as a list item carrying its row number: a device's row
// with a leading "*", left out when the device gave it no name. The row
// numbered `selectedRow` is selected; none when no row has that number.
void AuthSvDlg_FillServerList(HWND list, WORD selectedRow);
