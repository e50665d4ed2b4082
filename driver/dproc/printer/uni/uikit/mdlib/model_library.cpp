// Binding of VLMDRVXD.DLL. Written at attach and detach only (under the
// loader lock) and read afterwards.
#include "uikit/mdlib/model_library.h"

#include "exports/bind_export.h"
#include "state/state.h"

namespace {
HMODULE g_module = nullptr;
ModelLibraryEntries g_entries = {};
}  // namespace

BOOL DDProc_Bind() {
  if (g_module) return TRUE;
  WCHAR path[MAX_PATH + 1];
  if (!BuildUiSiblingPath(nullptr, u"VLMDRVXD.DLL", path, MAX_PATH + 1)) return FALSE;
  HMODULE module = LoadLibraryW(path);
  if (!module) return FALSE;
  // Each export on its own: a library of an older model lacks some of them.
#define VLM_MDL_BIND(name) g_entries.name = BindExport<PFN_##name>(module, #name);
  VLMDRVXD_ENTRY_POINTS(VLM_MDL_BIND)
#undef VLM_MDL_BIND
  g_module = module;
  return TRUE;
}

void DDProc_Unbind() {
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
  g_entries = {};
}

HMODULE DDProc_GetModule() { return g_module; }

const ModelLibraryEntries& DDProc_Entries() { return g_entries; }
