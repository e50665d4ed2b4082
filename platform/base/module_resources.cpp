// The resource table of a module: the table it exports under
// VLM_RESOURCE_TABLE_NAME, also for a module mapped as data, whose exports
// GetProcAddress refuses. The object is already mapped then, so looking the
// symbol up runs none of its code.
#include <dlfcn.h>
#include <link.h>

#include "base/internal.h"

#include <vlmplat/gdi.h>

namespace vlmplat {

namespace {

const void* DataModuleSymbol(HMODULE module, const char* name) {
  WCHAR path[1024];
  DWORD n = GetModuleFileNameW(module, path, 1024);
  char host[4096];
  if (n == 0 || n >= 1024 || !VlmHostPath(path, host, sizeof host)) return nullptr;
  void* dl = dlopen(host, RTLD_LAZY | RTLD_NOLOAD);
  if (dl == nullptr) return nullptr;
  void* sym = dlsym(dl, name);
  struct link_map* own = nullptr;
  struct link_map* found = nullptr;
  Dl_info info;
  bool inModule = sym && dlinfo(dl, RTLD_DI_LINKMAP, &own) == 0 &&
                  dladdr1(sym, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) && found == own;
  dlclose(dl);
  return inModule ? sym : nullptr;
}

}  // namespace

const VLM_RESOURCE* ModuleResourceTable(HMODULE module) {
  auto table = reinterpret_cast<const VLM_RESOURCE*>(GetProcAddress(module, VLM_RESOURCE_TABLE_NAME));
  if (table == nullptr) table = static_cast<const VLM_RESOURCE*>(DataModuleSymbol(module, VLM_RESOURCE_TABLE_NAME));
  return table;
}

}  // namespace vlmplat
