// The Color Setting dialog as the model library serves it.
#pragma once

#include <vlmplat/windows.h>

#include <string>

namespace colourset {

// The description data file the lists come from (VLMDRVXD.VPD beside the
// library); set when the library loads.
void SetDescriptionPath(const std::u16string& path);

// Offers a message of dialog `dialogId`; false when the library does not
// serve that dialog or that message (the driver's procedure goes on).
bool DialogProc(DWORD dialogId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace colourset
