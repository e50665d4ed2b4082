// The device operations the printer-interface library calls at a printer
// event, at the creation of a printing device context and at print start,
// and the common steps they are made of: session, authentication sync with
// the middle server's field list, authentication options into the
// DevOption, the user's login and the fetch of the printer-encryption key.
// No step shows a message; callers decide from the results.
#pragma once

#include <vlmplat/windows.h>

#include "model/device_options.h"
#include "device/qapi/qapi_session.h"
#include "records/oemdev.h"

struct DeviceDescription;
struct DevOption;

// How the middle server's cached field list is treated during one sync
// (the mode travels as an argument, not through a value shared by threads).
enum class MidSvRefresh : DWORD {
  None = 0,         // no refresh during this query
  Refresh = 1,      // refresh when the device has a new list
  RefreshOrDrop = 2,  // refresh; drop the cache when the refresh fails
};

// The model state the steps read (the UI library's own, or a test's).
struct BidiModel {
  const DeviceDescription* desc;
  const DeviceOptionTable* table;
  HMODULE modelLibrary;
  LPCWSTR maker;
};
BidiModel Bidi_CurrentModel();

BOOL QAPI_SyncMiddleServer(QapiSession* session, QapiComRecord* record, HANDLE printer, const BidiModel& model,
                           MidSvRefresh refresh);
BOOL QAPI_ApplyAuthOptions(const QapiSession* session, const BidiModel& model, DevOption* devOption, BOOL* changed);
// Explicit: a user pressed Verify or a job starts; implicit: before a fetch.
BOOL QAPI_LoginUser(BOOL explicitMode, QapiSession* session, HANDLE printer, const BidiModel& model,
                    const OEMDEV* oemdev, const DevOption* devOption, BOOL interimServer);
// The device's printer-encryption key into the DevOption (ForDriver mode
// with the driver password, else after an implicit login). True when stored.
BOOL Bidi_FetchEncryptionKey(QapiSession* session, HANDLE printer, const BidiModel& model, const OEMDEV* oemdev,
                             DevOption* devOption, LPCSTR driverPassword);
// The key is needed at print start: secure print, user authentication or
// account track on, or the device's copy protection chosen.
BOOL Bidi_KeyNeededAtPrintStart(const BidiModel& model, const OEMDEV* oemdev, const DevOption* devOption);
// The stored driver password, deciphered, into `out` (`size` bytes).
void GetDriverPasswordText(DWORD size, HANDLE printer, const BidiModel& model, LPSTR out);

// The Verify button: an explicit login with the settings' credentials (no
// middle-server refresh meanwhile). The device-API result code, and its
// error text; a printer whose device cannot be found, or a session that
// cannot open, gives 1 (a failure), never the success code.
DWORD Bidi_VerifyLogin(HWND owner, HANDLE printer, QapiComRecord* record, const DevOption* devOption,
                       const OEMDEV* oemdev, LPSTR errorText, DWORD size, BOOL interimServer);

// ---- exports of the printer-interface library's device steps ---------------------------------------
// The printer event: 0 done or nothing to do; 1-8 the address lookup's code;
// 9-14 the option acquisition's code (the model library's reason in the
// thread's last error), the DevOption unchanged; 15 the device-API part failed
// (its cause, where the device-API library gave one, as the thread's last
// error; a device refused for the certificate it showed, or for offering no
// secure session where the printer names one, leaves the DevOption unchanged).
// The job's device query (at the DC's creation and at print start) takes the
// device's answers together, and none from a device refused so; the DC's
// creation then says so in the debugger output.
VLM_EXPORT LONG Bidi_PrnterEvent_Initialize(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                            OEMDEV* oemdev, DevOption* devOption);
VLM_EXPORT LONG Bidi_DocumentEvent_CreateDC(HANDLE printer, LPCWSTR printerName, DevOption* devOption);
VLM_EXPORT LONG Bidi_PrintStart_GetAuthCapability(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                                  DevOption* devOption, LPSTR address, DWORD size);
VLM_EXPORT LONG Bidi_PrintStart_IsCommunicate(HANDLE printer, const DevOption* devOption, QapiComRecord* record,
                                              LPCSTR address, LONG* authType);
VLM_EXPORT DWORD Bidi_PrintStart_VerifyAndEncryptKey(HANDLE printer, LPCSTR address, QapiComRecord* record,
                                                     const OEMDEV* oemdev, DevOption* devOption, LPSTR errorText,
                                                     DWORD size, BOOL interimServer);
VLM_EXPORT LONG Bidi_PrintStart_GetEncryptionKey(HANDLE printer, LPCSTR address, QapiComRecord* record,
                                                 const OEMDEV* oemdev, DevOption* devOption);
