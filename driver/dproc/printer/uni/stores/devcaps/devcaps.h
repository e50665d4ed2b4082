// The device capability answers of the UI procedure library, for the
// printer-interface library's DrvDeviceCapabilities and the rendering core's
// paper queries.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "model/device_description.h"
#include "model/device_options.h"

struct DevDMode;
struct OEMDEV;

// Answers capability `capability` (a DC_ index, low 16 bits used) for the
// public DEVMODE `devmode` and the private block `oemdev` of one settings
// record; `devDMode` (may be null) gives the installed options and whether
// spooler forms count; `printer` (may be null: the OEMDEV's hPrinter is used)
// gives the custom papers and forms. `output` null asks for the count only.
// -1 when not supported, when `devmode` or `oemdev` is null, or when the
// library has no model record for a query that needs one. The model's own
// library (VLMDRVXD.DLL) is asked first and its answer stands when it gives one.
VLM_EXPORT LONG Prc_DeviceCapabilities(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                                       DWORD passThrough, DWORD capability, void* output, HANDLE printer);

// The same answers from the model record and installed-option table given,
// without the model library.
LONG AnswerDeviceCapability(const DeviceDescription* desc, const DeviceOptionTable* table, const DEVMODEW* devmode,
                            const OEMDEV* oemdev, const DevDMode* devDMode, WORD capability, void* output,
                            HANDLE printer);

