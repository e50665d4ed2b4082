// The export of the maker's device-API interface library VLMDrvAPIIF.DLL, which
// the driver ships in its folder and copies into the system folder, where
// outside programs that print through the device API load it. The driver
// itself never calls it.
#pragma once

#include <vlmplat/windows.h>

// The version of the device-API interface the library offers, as
// major << 16 | minor.
using PFN_DAPI_GetInterfaceVersion = DWORD (*)();
inline constexpr char kDAPI_GetInterfaceVersion[] = "DAPI_GetInterfaceVersion";
inline constexpr DWORD kDeviceApiInterfaceVersion = 0x00010000;
