// Stand-in of the maker's device-API interface library VLMDrvAPIIF.DLL: the
// library outside programs load from the system folder to print through the
// device API. It answers the version of the interface it offers.
#include <vlmplat/windows.h>

#include <type_traits>

#include "outside/vlmdrvapiif.h"

VLM_EXPORT DWORD DAPI_GetInterfaceVersion() { return kDeviceApiInterfaceVersion; }

static_assert(std::is_same_v<decltype(&DAPI_GetInterfaceVersion), PFN_DAPI_GetInterfaceVersion>);
