// Resource modules: a module file mapped as data (its code never runs; no
// DllMain) whose resources are found by numeric type and id among the
// module's resources (its compiled directory or its table).
#include "base/resource_directory.h"
#include "gdi/gdi_internal.h"

namespace vlmplat::gdi {
namespace {

struct ResModule {
  HMODULE module = nullptr;
  ~ResModule() {
    if (module != nullptr) FreeLibrary(module);
  }
};

HandleTable<ResModule>& ResModules() {
  static HandleTable<ResModule> table(kResModuleKind);
  return table;
}

}  // namespace

DWORD CountResModules() {
  DWORD n = 0;
  ResModules().ForEach([&](void*, const std::shared_ptr<ResModule>&) { ++n; });
  return n;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

HANDLE EngLoadModule(LPWSTR path) {
  if (path == nullptr || path[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return nullptr;  // the loader's error stands
  auto m = std::make_shared<ResModule>();
  m->module = module;
  void* h = ResModules().Add(m);
  if (h == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

PVOID EngFindResource(HANDLE module, int name, int type, ULONG* size) {
  if (size != nullptr) *size = 0;
  std::shared_ptr<ResModule> m = ResModules().Get(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  vlmplat::FoundResource found;
  if (name > 0 && name <= 0xFFFF && type > 0 && type <= 0xFFFF &&
      vlmplat::FindModuleResource(m->module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(name), &found) == 0) {
    if (size != nullptr) *size = found.size;
    return const_cast<void*>(found.data);
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

void EngFreeModule(HANDLE module) { ResModules().Remove(module); }
