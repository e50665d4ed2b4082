// The core option items of plug-in sheets and the default settings.
#pragma once

#include <vlmplat/compstui.h>
#include <vlmplat/windows.h>

struct DataFile;
struct DeviceDescription;

// The first of `count` items whose name is `name`: a value below 0x10000 is
// a resource id and matches an item whose pName is that id; a larger value
// is a text and matches an item whose pName is an equal text. Null when none.
POPTITEM FindOptItemByName(POPTITEM items, DWORD count, ULONG_PTR name);

// Brings the paper fields of the built-in document default in line with the
// user's country and measurement system; `inch` (may be null) gets 1 when
// user sizes are measured in inches. `file` is an open model description or
// null.
void ApplyCountryPaperDefaults(const DeviceDescription* desc, BOOL* inch, DataFile* file);
