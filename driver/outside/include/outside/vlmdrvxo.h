// The exports of the maker's device-API library VLMDRVXO.DLL as the driver
// calls them: one function type per entry point, named after the export.
// Results are codes, 0 for success, unless a type says otherwise. The driver
// binds all nineteen or none.
#pragma once

#include <vlmplat/wintypes.h>

// Sizes of the blocks the caller hands to the library.
#define QAPI_CONFIGURATION_CHECK_SIZE 344
#define QAPI_DEVICE_CAPABILITY_SIZE 808
#define QAPI_ENCRYPTION_SETTING_SIZE 64
#define QAPI_MIDDLE_SERVER_SETTING_SIZE 903772

// A secure access (QAPIAccessInit with `secure` 1) is a TLS session whose
// device must present the certificate that the record of a printer whose
// port leads to the address names: printer data of this name (REG_SZ, the
// path of a PEM file), which only the printer's administrator can write. A
// device that presents another, or an address no printer names one for, gets
// no access (detail "DeviceCertificateRefused", "DeviceCertificateUnknown");
// nor does a plain access (`secure` 0) to an address a printer names one for
// ("DeviceSessionsNotSecure"): nothing is taken from it unverified.
#define QAPI_DEVICE_CERTIFICATE_VALUE u"DeviceCertificate"

extern "C" {
typedef DWORD (*PFN_QAPIConfigurationCheck)(double apiVersion, double interfaceVersion, LPCSTR address,
                                            void* result);
typedef void (*PFN_QAPIAccessWarmUp)();
// A non-zero access handle, 0 when the device cannot be reached.
typedef DWORD (*PFN_QAPIAccessInit)(double apiVersion, DWORD reserved1, DWORD reserved2, LPCSTR address,
                                    WORD port, BYTE secure);
typedef void (*PFN_QAPIAccessEnd)(DWORD access);
// An 8-bit text owned by the library.
typedef LPCSTR (*PFN_QAPIGetErrorDetail)(DWORD access);
typedef DWORD (*PFN_QAPIGetAuthCapability)(DWORD access, void* capability);
typedef DWORD (*PFN_QAPILogin)(DWORD access, const void* credentials, LPCSTR settingName, const void* itemList);
typedef void (*PFN_QAPILogout)(DWORD access);
typedef DWORD (*PFN_QAPIGetDeviceInfo)(DWORD access, void* buffer);
typedef DWORD (*PFN_QAPIGetDeviceInfoDetail)(DWORD access, void* buffer);
typedef DWORD (*PFN_QAPIGetPrinterEncryptionSetting)(DWORD access, void* setting);
typedef DWORD (*PFN_QAPIGetDevicePermanentSetting)(DWORD access, DWORD kind, void* buffer);
typedef DWORD (*PFN_QAPIGetFileInfo)(DWORD access, DWORD kind, const void* filter, void* buffer);
typedef DWORD (*PFN_QAPIGetMiddleServerSetting)(DWORD access, LPCSTR language, void* setting);
typedef DWORD (*PFN_QAPIGetAbbrConfiguration)(DWORD access, void* buffer);
typedef DWORD (*PFN_QAPIGetAbbr)(DWORD access, void* buffer);
typedef DWORD (*PFN_QAPIGetPrinterEncryptionSettingForDriver)(DWORD access, LPCSTR password, void* setting);
typedef DWORD (*PFN_QAPIGetDevicePermanentSettingForDriver)(DWORD access, LPCSTR password, DWORD kind,
                                                            void* buffer);
typedef DWORD (*PFN_QAPIGetFileInfoForDriver)(DWORD access, LPCSTR password, DWORD kind, const void* filter,
                                              void* buffer);
}

// The exports in the order the driver binds them.
#define VLMDRVXO_ENTRY_POINTS(X)                                                                         \
  X(QAPIConfigurationCheck) X(QAPIAccessWarmUp) X(QAPIAccessInit) X(QAPIAccessEnd) X(QAPIGetErrorDetail) \
  X(QAPIGetAuthCapability) X(QAPILogin) X(QAPILogout) X(QAPIGetDeviceInfo) X(QAPIGetDeviceInfoDetail)    \
  X(QAPIGetPrinterEncryptionSetting) X(QAPIGetDevicePermanentSetting) X(QAPIGetFileInfo)                 \
  X(QAPIGetMiddleServerSetting) X(QAPIGetAbbrConfiguration) X(QAPIGetAbbr)                               \
  X(QAPIGetPrinterEncryptionSettingForDriver) X(QAPIGetDevicePermanentSettingForDriver)                  \
  X(QAPIGetFileInfoForDriver)
#define VLMDRVXO_ENTRY_POINT_COUNT 19
