// A record of the platform calls that show the order of a library's start-up
// and teardown: module loads and frees, file opens. Tests start it, run the
// code under test and compare the events; nothing is recorded while it is off.
#pragma once

#include "base.h"

// Clears the record and starts recording (all threads).
VLMPLAT_API void VlmTraceStart();
VLMPLAT_API void VlmTraceStop();
VLMPLAT_API DWORD VlmTraceCount();
// Event i as text, e.g. "LoadLibrary VLMDRVXR.DLL", "FreeLibrary VLMDRVXR.DLL",
// "DllMain VLMDRVXU.DLL attach", "OpenFile VLMDRVXD.VPD" (file names only,
// without folders; a failed call ends in " failed"); null past the end.
VLMPLAT_API const char* VlmTraceEvent(DWORD index);
// Adds an event (used by the platform itself; tests may add markers).
VLMPLAT_API void VlmTraceAdd(const char* event);
