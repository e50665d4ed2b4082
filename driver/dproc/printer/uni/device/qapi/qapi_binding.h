// The binding of the maker's device-API library VLMDRVXO.DLL: one
// process-wide lock that serialises every call into the library, and the
// library's handle with its nineteen entry points, bound all or none.
#pragma once

#include <vlmplat/base.h>

#include "outside/vlmdrvxo.h"

struct QapiEntries {
#define VLM_QAPI_FIELD(name) PFN_##name name;
  VLMDRVXO_ENTRY_POINTS(VLM_QAPI_FIELD)
#undef VLM_QAPI_FIELD
};

// Create the lock (attach, before the library is bound) and delete it
// (detach, after QapiUnloadLibrary). Enter and Leave do nothing without it.
void QapiLock_Initialize();
void QapiLock_Delete();
void QapiLock_Enter();
void QapiLock_Leave();

// Under the lock: loads VLMDRVXO.DLL from the folder of this library and
// resolves all entry points; when the library or any entry point is missing
// the library is freed again. The handle, or null.
HMODULE QapiLoadLibrary();
// Under the lock: frees the library when loaded and clears the handle and
// the entry points; it is not loaded on first use again.
void QapiUnloadLibrary();
// The start-up's binding: the library is loaded by the first use of the handle
// or the entry points (once: a library that failed to load is not tried again
// until the next start). A print job that talks to no device never maps it.
void QapiLoadOnFirstUse();
// The handle; null when not bound. Read under the lock.
HMODULE QapiGetModule();
// The entry points; all null when not bound. Read and call under the lock.
const QapiEntries& QapiGetEntries();
