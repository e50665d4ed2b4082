// The device operations of the pages and dialogs (the Basics page's
// authentication sync, the device lists of the Stamp page, the copy-protect
// dialogs and the colour-profile pages, the lists after a favourite is
// applied) and the two exports that an opening property sheet calls. Each
// shows the communication progress window while the device is asked and
// reports failures only after that window is gone.
//
// The sheet's work area comes as its byte image and its native part (the
// device list buffers live in the native part on this machine).
#pragma once

#include <vlmplat/windows.h>

#include "device/bidi/bidi.h"
#include "outside/vlmdrvxd.h"
#include "records/sheet_context.h"

void Bidi_SyncAuthSettings(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, UIWorkArea* work,
                           OEMDEV* oemdev);

// The device lists: 1 fetched, 0 not. The Get forms tell the user only of a
// refused login or driver password; the Refresh forms of every failure.
BOOL Bidi_GetCopyProtectStrings(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                                OEMDEV* oemdev, UIWorkArea* work, CopyProtectList* out);
BOOL Bidi_RefreshCopyProtectStrings(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                                    OEMDEV* oemdev, UIWorkArea* work, CopyProtectList* out);
BOOL Bidi_GetHeaderFooterList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                              UIWorkArea* work, UIWorkAreaNative* native);
BOOL Bidi_RefreshHeaderFooterList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                                  OEMDEV* oemdev, UIWorkArea* work, UIWorkAreaNative* native);
BOOL Bidi_GetOverlayList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                         UIWorkArea* work, UIWorkAreaNative* native);
BOOL Bidi_RefreshOverlayList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                             UIWorkArea* work, UIWorkAreaNative* native);
BOOL Bidi_GetResidentProfiles(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                              OEMDEV* oemdev, UIWorkArea* work, ResidentProfileList* out);
// After a favourite is applied: the lists the document now wants. 1 done or
// nothing to do (a refused login fetches nothing and is not a failure).
BOOL Bidi_UpdateDeviceLists(HWND owner, HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                            DevOption* devOption, OEMDEV* oemdev, UIWorkArea* work, UIWorkAreaNative* native);

// The Configure page's request to the device: the installed options and the
// paper sources to ask about with the device's answers, and the printer
// encryption setting it sent. The three blocks are zeroed global memory.
struct OptionRequest {
  DWORD nOptions;
  ModelLibOptionEntry* pOptions;
  DWORD nTrays;
  ModelLibTrayRecord* pTrays;
  DWORD bAuthChanged;  // the device's authentication changed the sheet's options
  DWORD bKeyAcquired;  // pKey holds what the device sent
  PrinterEncryptionSetting* pKey;
};
// 0 when a block cannot be allocated (those made stay for OptionRequest_Free).
BOOL OptionRequest_Build(OptionRequest* request, DevOption* devOption);
void OptionRequest_Free(OptionRequest* request);

// The Configure page's acquire button: 1 when the device answered.
BOOL Bidi_AcquireDeviceInfo(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                            UIWorkArea* work, OptionRequest* request);
BOOL Bidi_AcquireAfterSetting(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                              OEMDEV* oemdev, UIWorkArea* work, OptionRequest* request);
// The refresh button: every failure is reported; a device of another machine
// than the one chosen asks first (No: *cancelled, 1; Yes: the DevOption's
// device part back to the model's defaults, *reset).
BOOL Bidi_RefreshDeviceInfo(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                            UIWorkArea* work, OptionRequest* request, DWORD* cancelled, DWORD* reset,
                            DWORD* authChanged);
// The device-API version of the machine and phase the device answered.
double Bidi_GetMachineVersion(const OptionRequest* request);
// False when the device answered a machine other than the DevOption's.
BOOL Bidi_IsSameMachine(const OptionRequest* request, const DevOption* devOption);

// The lists a document's settings want from the device.
struct WantedLists {
  bool headerFooter;
  bool overlays;
};
WantedLists Bidi_ListsWanted(const BidiModel& model, const OEMDEV* oemdev);

// The exports called when a document or printer property sheet opens: 0,
// or the code of a failed address lookup.
VLM_EXPORT LONG Bidi_DocumentPropertySheets_Init(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                                 DevOption* devOption, UIWorkArea* work, UIWorkAreaNative* native,
                                                 OEMDEV* oemdev);
VLM_EXPORT LONG Bidi_DevicePropertySheets_Init(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                               DevOption* devOption, UIWorkArea* work, UIWorkAreaNative* native,
                                               OEMDEV* oemdev, DWORD* optionsChanged, DWORD* traysChanged,
                                               DWORD* keyFetched);
