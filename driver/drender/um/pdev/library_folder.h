// The folder of the rendering core's own module file, where it finds the
// other driver libraries and data files: written once at attach, read by
// every layer that opens a file beside the library.
#pragma once

#include <vlmplat/windows.h>

// The library's own folder with a trailing separator (set at attach).
LPCWSTR Core_LibraryFolder();
void Core_SetLibraryModule(HINSTANCE module);
// Sets the folder directly (with its trailing separator); for hosts and tests.
void Core_SetLibraryFolder(LPCWSTR folder);
