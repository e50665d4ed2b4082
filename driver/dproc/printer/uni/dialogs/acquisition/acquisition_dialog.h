// The "Acquisition Setting" dialog of the printer sheet: whether the driver
// asks the device for its options, which device, and the password of the
// device information.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

VLM_EXPORT INT_PTR Prc_AcquisitionSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
