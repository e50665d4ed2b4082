// Library start-up, the hook table and the exports.
#include <cstring>
#include <mutex>

#include "pdev/core_internal.h"
#include "exports/vlmdrvxx.h"

namespace {

// One row per hook, in the order of the exports header's list.
#define HOOK(name) {INDEX_##name, reinterpret_cast<PFN>(reinterpret_cast<void*>(&name))},
const DRVFN kHooks[] = {VLMDRVXX_HOOKS(HOOK)};
#undef HOOK
constexpr ULONG kHookCount = sizeof kHooks / sizeof kHooks[0];
static_assert(kHookCount == VLMDRVXX_HOOK_COUNT);

}  // namespace

VLM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      Core_SetLibraryModule(module);
      return Model_Load(Core_LibraryFolder());
    case DLL_PROCESS_DETACH:
      Model_Free();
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
