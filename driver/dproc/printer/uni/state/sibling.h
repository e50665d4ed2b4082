// Files that lie beside a library of the driver.
#pragma once

#include <vlmplat/windows.h>

struct DataFile;

// The full path of `fileName` in the folder of `module` (null: the
// executable's). False when the module's path cannot be had or was cut to
// the buffer, or the result is longer than MAX_PATH characters or does not
// fit `capacity`; `out` (when it has room) then holds the empty text.
bool BuildSiblingPath(HMODULE module, LPCWSTR fileName, WCHAR* out, DWORD capacity);
// Opens the description file `fileName` beside `module`; null when missing.
DataFile* OpenSiblingFile(HMODULE module, LPCWSTR fileName);
