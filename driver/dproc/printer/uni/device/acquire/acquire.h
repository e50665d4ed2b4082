// Whether and how the device of a printer can be queried (a network address
// or a USB port), and the acquisition of its installed options and the media
// in its trays through the model-dependent library, written into the
// DevOption.
#pragma once

#include <vlmplat/windows.h>

#include <vector>

#include "model/device_options.h"
#include "model/trays.h"
#include "device/qapi/qapi_session.h"
#include "outside/vlmdrvxd.h"

struct DeviceDescription;
struct DevOption;

// Request codes of AcquireDeviceOptions.
inline constexpr DWORD kAcquireFromSheets = 887;   // sheets and the printer event, second word 0
inline constexpr DWORD kAcquireAtPrintStart = 39;  // document creation and print start, second word 1

// 0 when the device can be queried, else a failure code 1-8: 1 arguments,
// 2 no address entry point, 3 the printer cannot be opened, 4 no address and
// no usable USB port, 5 USB without bidirectional support, 6 offline, 7 paused,
// 8 a job in the queue. On success the address (empty on USB) and the USB flag.
LONG CheckDeviceQueryable(BOOL allowUsb, HMODULE modelLibrary, LPCWSTR printerName, const DevOption* devOption,
                          BOOL* onUsb, LPSTR address, DWORD size);

// The request of an acquisition: one entry per installable option of the
// table (none without a table) and one record per paper source of the model
// but the automatic one (none without a description); the first ten sources
// become the DevOption's tray rows.
void BuildDeviceRequest(const DeviceOptionTable* optionTable, const DeviceDescription* desc, DevOption* devOption,
                        std::vector<ModelLibOptionEntry>* options, std::vector<ModelLibTrayRecord>* trays);

// 0 done, else 1 arguments, 2 a model-library entry point missing, 3 the
// printer cannot be opened, 9 not supported / no answer, 10 the network
// queries are unusable, 11 the device does not answer, 12 out of memory,
// 13 / 14 the USB option / tray request failed. An answer whose texts cannot
// be read (not printable ASCII ended inside its field) fails its request (11,
// or 13 / 14 on USB) with the last error ERROR_INVALID_DATA; the DevOption
// is then left as it was. With a clock, its two network requests count
// against the query's bound: one it does not make fails as unanswered (11,
// ERROR_TIMEOUT), and one the device left unanswered or refused the
// connection for silences the device for the rest of the query.
LONG AcquireDeviceOptions(DWORD request, DWORD secondWord, BOOL onUsb, LPCSTR address, HMODULE modelLibrary,
                          LPCWSTR printerName, BOOL wantOptions, BOOL wantTrays, const DeviceDescription* desc,
                          const DeviceOptionTable* optionTable, const MediaTypeLists* mediaLists,
                          DevOption* devOption, BOOL* optionsChanged, BOOL* traysChanged,
                          QueryClock* clock = nullptr);

// Whether every answer text the model library wrote into the requests can be
// read: printable ASCII ended by a NUL inside its field, nothing after it.
BOOL ReadableOptionAnswers(const ModelLibOptionEntry* options, DWORD count);
BOOL ReadableTrayAnswers(const ModelLibTrayRecord* trays, DWORD count);

BOOL IsUsbPrintPort(LPCWSTR portName);
BOOL IsPrinterOnUsbPort(HANDLE printer);
BOOL GetPrinterQueueState(HANDLE printer, DWORD* status, DWORD* attributes, BOOL* hasJobs);
