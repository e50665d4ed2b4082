// The device-API library's lock and binding.
#include "device/qapi/qapi_binding.h"

#include "exports/bind_export.h"
#include "state/state.h"

namespace {
CRITICAL_SECTION g_lock;
// Until the lock is initialised, and again after it is deleted, Enter and Leave do nothing.
bool g_lockReady = false;
HMODULE g_module = nullptr;
QapiEntries g_entries = {};
bool g_loadOnFirstUse = false;  // armed by the start-up, spent by the first use

// The load runs under the lock, so a use on another thread waits for the
// library instead of finding it missing.
void LoadIfArmed() {
  QapiLock_Enter();
  if (g_loadOnFirstUse) {
    // Disarmed before the attempt, so a failed load is not repeated on every later use.
    g_loadOnFirstUse = false;
    // Enters the lock a second time on this thread, which a critical section allows as long as
    // each entry has its own leave.
    QapiLoadLibrary();
  }
  QapiLock_Leave();
}
}  // namespace

void QapiLock_Initialize() {
  if (g_lockReady) return;
  InitializeCriticalSection(&g_lock);
  g_lockReady = true;
}

void QapiLock_Delete() {
  if (!g_lockReady) return;
  DeleteCriticalSection(&g_lock);
  g_lockReady = false;
}

void QapiLock_Enter() {
  if (g_lockReady) EnterCriticalSection(&g_lock);
}

void QapiLock_Leave() {
  if (g_lockReady) LeaveCriticalSection(&g_lock);
}

HMODULE QapiLoadLibrary() {
  QapiLock_Enter();
  if (!g_module) {
    WCHAR path[MAX_PATH + 1];
    HMODULE module = BuildUiSiblingPath(nullptr, u"VLMDRVXO.DLL", path, MAX_PATH + 1) ? LoadLibraryW(path) : nullptr;
    if (module) {
      // Bound into a local table first, so the shared one is never half filled: a single missing
      // export discards the table and frees the module.
      QapiEntries entries = {};
      bool complete = true;
#define VLM_QAPI_BIND(name)                        \
  entries.name = BindExport<PFN_##name>(module, #name); \
  complete = complete && entries.name != nullptr;
      VLMDRVXO_ENTRY_POINTS(VLM_QAPI_BIND)
#undef VLM_QAPI_BIND
      if (complete) {
        g_module = module;
        g_entries = entries;
      } else {
        FreeLibrary(module);
      }
    }
  }
  HMODULE result = g_module;
  QapiLock_Leave();
  return result;
}

void QapiUnloadLibrary() {
  QapiLock_Enter();
  // Also disarms a pending first-use load, so a later getter does not bring the library back.
  g_loadOnFirstUse = false;
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
  g_entries = {};
  QapiLock_Leave();
}

void QapiLoadOnFirstUse() {
  QapiLock_Enter();
  // Arms only when nothing is loaded.
  g_loadOnFirstUse = g_module == nullptr;
  QapiLock_Leave();
}

HMODULE QapiGetModule() {
  LoadIfArmed();
  return g_module;
}

// Returns the shared table itself, so an unload also empties it for callers holding the reference.
// After a failed load its entries are null.
const QapiEntries& QapiGetEntries() {
  LoadIfArmed();
  return g_entries;
}
