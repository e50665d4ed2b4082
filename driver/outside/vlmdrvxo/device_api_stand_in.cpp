// Stand-in of the maker's device-API library VLMDRVXO.DLL. It exports the
// nineteen entry points with their argument contracts and finds no device:
// the configuration check and every request fail with kNoDevice, access
// cannot be opened, and the error detail says so.
//
// Built twice: the full library, and with VLMDRVXO_PARTIAL one that lacks
// QAPIGetAbbr, which the driver must refuse as a whole.
#include <vlmplat/base.h>

#include <type_traits>

#include "outside/vlmdrvxo.h"

namespace {
// Result code of a request that found no device.
constexpr DWORD kNoDevice = 4;
}  // namespace

VLM_EXPORT DWORD QAPIConfigurationCheck(double, double, LPCSTR, void*) { return kNoDevice; }
VLM_EXPORT void QAPIAccessWarmUp() {}
VLM_EXPORT DWORD QAPIAccessInit(double, DWORD, DWORD, LPCSTR, WORD, BYTE) { return 0; }
VLM_EXPORT void QAPIAccessEnd(DWORD) {}
VLM_EXPORT LPCSTR QAPIGetErrorDetail(DWORD) { return "DeviceNotFound"; }
VLM_EXPORT DWORD QAPIGetAuthCapability(DWORD, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPILogin(DWORD, const void*, LPCSTR, const void*) { return kNoDevice; }
VLM_EXPORT void QAPILogout(DWORD) {}
VLM_EXPORT DWORD QAPIGetDeviceInfo(DWORD, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetDeviceInfoDetail(DWORD, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetPrinterEncryptionSetting(DWORD, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetDevicePermanentSetting(DWORD, DWORD, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetFileInfo(DWORD, DWORD, const void*, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetMiddleServerSetting(DWORD, LPCSTR, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetAbbrConfiguration(DWORD, void*) { return kNoDevice; }
#ifndef VLMDRVXO_PARTIAL
VLM_EXPORT DWORD QAPIGetAbbr(DWORD, void*) { return kNoDevice; }
#endif
VLM_EXPORT DWORD QAPIGetPrinterEncryptionSettingForDriver(DWORD, LPCSTR, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetDevicePermanentSettingForDriver(DWORD, LPCSTR, DWORD, void*) { return kNoDevice; }
VLM_EXPORT DWORD QAPIGetFileInfoForDriver(DWORD, LPCSTR, DWORD, const void*, void*) { return kNoDevice; }

#ifndef VLMDRVXO_PARTIAL
// Every export has the type the driver calls it through.
#define VLM_CHECK_EXPORT_TYPE(name) static_assert(std::is_same_v<decltype(&name), PFN_##name>, #name);
VLMDRVXO_ENTRY_POINTS(VLM_CHECK_EXPORT_TYPE)
#undef VLM_CHECK_EXPORT_TYPE
#endif
