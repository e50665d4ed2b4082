// Files that lie beside a library of the driver.
#pragma once

#include <vlmplat/windows.h>

struct DataFile;

// The full path of `fileName` in the folder of `module`; false when the
// module's path cannot be had or the result does not fit `capacity`.
bool BuildSiblingPath(HMODULE module, LPCWSTR fileName, WCHAR* out, DWORD capacity);
// Opens the description file `fileName` beside `module`; null when missing.
DataFile* OpenSiblingFile(HMODULE module, LPCWSTR fileName);

// Puts the reader tables back to their built-in state (tests, re-attach).
void ResetVersionTexts();
void ResetEncryptionSetting();
