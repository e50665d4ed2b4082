// Library start-up, the hook table and the exports.
#include <cstring>
#include <mutex>

#include "pdev/library_folder.h"
#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "exports/vlmdrvxx.h"

namespace {

// One row per hook, in the order of the exports header's list.
#define HOOK(name) {INDEX_##name, reinterpret_cast<PFN>(reinterpret_cast<void*>(&name))},
const DRVFN kHooks[] = {VLMDRVXX_HOOKS(HOOK)};
#undef HOOK
constexpr ULONG kHookCount = sizeof kHooks / sizeof kHooks[0];
static_assert(kHookCount == VLMDRVXX_HOOK_COUNT);

// Whether process attach holds a model reference. Without memory for the
// model the library still loads (the description itself is sound); each
// device context then builds the model as it is enabled, and DrvEnablePDEV
// fails with ERROR_NOT_ENOUGH_MEMORY while memory stays short.
bool g_attachReference = false;

}  // namespace

VLM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      Core_SetLibraryModule(module);
      g_attachReference = Model_Load(Core_LibraryFolder()) != FALSE;
      return g_attachReference || GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    case DLL_PROCESS_DETACH:
      if (g_attachReference) Model_Free();
      g_attachReference = false;
      return TRUE;
    default:
      return TRUE;
  }
}

VLM_EXPORT ULONG QueryFunctionTblPtr(DRVFN* table, ULONG count) {
  if (table == nullptr) return kHookCount;
  if (count < kHookCount) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return 0;
  }
  std::memcpy(table, kHooks, sizeof kHooks);
  return kHookCount;
}

VLM_EXPORT DWORD SetChildInfo(DWORD) { return 0; }
