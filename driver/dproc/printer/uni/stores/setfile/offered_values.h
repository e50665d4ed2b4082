// The values a model offers for the document settings a file may bring:
// the one rule that settings files and favourite files are held to, so
// that neither prints a choice the sheet cannot show.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

struct DeviceDescription;

// Whether `value` is one the model offers for the [OEMDEV] field `key`: an
// orientation, a copy count and a zoom within the model's range, a duplex
// mode, tray, output tray, resolution or media type of its lists. A field
// these rules do not name, or a model without the list or range, takes any
// value.
bool OemDev_ValueOffered(const DeviceDescription* desc, const char* key, LONG value);
// The fields the rules name, for callers that walk them.
const char* const* OemDev_OfferedKeys(size_t* count);
