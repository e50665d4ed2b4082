// For a host program that links the library's code instead of loading
// VLMDRVXU.DLL (the favourite commands of vlmsettings): starts that code over
// a driver folder the way the library starts itself. The folder's
// VLMDRVXU.DLL is mapped as a data file only, to stand for the library's
// module (its folder decides where the driver files lie); its own code never
// starts, so the process holds one started copy of the library's state.
#pragma once

#include <vlmplat/base.h>

// The module standing for the library, after the attach steps ran; null
// (nothing started) when the folder has no VLMDRVXU.DLL or the path does
// not fit MAX_PATH characters.
HMODULE UiLibraryStartInFolder(LPCWSTR driverFolder);
// The detach steps, then the module is released. Nothing for null.
void UiLibraryStop(HMODULE module);
