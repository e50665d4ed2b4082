// The resources of a module: the compiled resource directory it exports under
// VLM_RESOURCE_DIRECTORY_NAME (vlmplat/resdir.h) and the simpler table it may
// export under VLM_RESOURCE_TABLE_NAME, also for a module mapped as data,
// whose exports GetProcAddress refuses. The object is already mapped then,
// so looking a symbol up runs none of its code. The directory is bounded by
// the size of its symbol in the module's symbol table, so a directory whose
// header or offsets claim more than the module holds is refused whole. Both
// are found and checked once per load of the module, and the entries named by
// ordinals are indexed then.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include "base/internal.h"
#include "base/resource_directory.h"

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

const void* ModuleSymbol(HMODULE module, const char* name) {
  DWORD saved = GetLastError();
  const void* sym = reinterpret_cast<const void*>(GetProcAddress(module, name));
  if (sym == nullptr) sym = DataModuleSymbol(module, name);
  SetLastError(saved);
  return sym;
}

// The size the symbol table gives for the object at `sym`; 0 when unknown.
size_t SymbolSize(const void* sym) {
  Dl_info info;
  void* extra = nullptr;
  if (!dladdr1(sym, &info, &extra, RTLD_DL_SYMENT) || extra == nullptr) return 0;
  auto entry = static_cast<const ElfW(Sym)*>(extra);
  if (info.dli_saddr != sym) return 0;
  return entry->st_size;
}

struct ModuleResources {
  const BYTE* directory = nullptr;  // checked, or null
  size_t directorySize = 0;
  bool damaged = false;             // a directory was there but failed the check
  ResourceIndex index;              // of the directory's entries named by ordinals
  const VLM_RESOURCE* table = nullptr;
};

ModuleResources FindResources(HMODULE module) {
  ModuleResources r;
  r.table = ModuleResourceTable(module);
  auto dir = static_cast<const BYTE*>(ModuleSymbol(module, VLM_RESOURCE_DIRECTORY_NAME));
  if (dir != nullptr) {
    const size_t size = SymbolSize(dir);
    if (CheckResourceDirectory(dir, size)) {
      r.directory = dir;
      r.directorySize = size;
      r.index = IndexResourceDirectory(dir, size);
    } else {
      r.damaged = true;
    }
  }
  return r;
}

// The module's resources, found and checked once per load of the module; null
// for an unknown module.
std::shared_ptr<const ModuleResources> ResourcesOf(HMODULE module) {
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  return std::static_pointer_cast<const ModuleResources>(ModuleResourceCache(
      module, [&] { return std::static_pointer_cast<const void>(std::make_shared<ModuleResources>(FindResources(module))); }));
}

}  // namespace

const VLM_RESOURCE* ModuleResourceTable(HMODULE module) {
  return static_cast<const VLM_RESOURCE*>(ModuleSymbol(module, VLM_RESOURCE_TABLE_NAME));
}

DWORD FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, FoundResource* found) {
  const std::shared_ptr<const ModuleResources> resources = ResourcesOf(module);
  if (!resources) return ERROR_INVALID_HANDLE;
  const ModuleResources& r = *resources;
  const ResourceKey typeKey = ResourceKeyOf(type), nameKey = ResourceKeyOf(name);
  if (r.damaged) return ERROR_RESOURCE_DATA_NOT_FOUND;
  if (r.directory == nullptr && r.table == nullptr) return ERROR_RESOURCE_DATA_NOT_FOUND;
  if (!typeKey.valid) return ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (!nameKey.valid) return ERROR_RESOURCE_NAME_NOT_FOUND;
  DWORD error = ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (r.directory != nullptr && typeKey.ordinal != 0 && nameKey.ordinal != 0) {
    auto it = r.index.entries.find(typeKey.ordinal << 16 | nameKey.ordinal);
    if (it != r.index.entries.end()) {
      *found = DirectoryEntryResource(r.directory, it->second);
      return 0;
    }
    error = r.index.types.count(typeKey.ordinal) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  } else if (r.directory != nullptr) {
    error = FindInResourceDirectory(r.directory, r.directorySize, typeKey, nameKey, found);
    if (error == 0) return 0;
  }
  if (r.table != nullptr) {
    DWORD tableError = FindInResourceTable(r.table, typeKey, nameKey, found);
    if (tableError == 0) return 0;
    if (tableError == ERROR_RESOURCE_NAME_NOT_FOUND) error = tableError;
  }
  return error;
}

bool ModuleResourceOfHandle(HMODULE module, const void* handle, FoundResource* found) {
  const std::shared_ptr<const ModuleResources> resources = ResourcesOf(module);
  if (handle == nullptr || !resources) return false;
  const ModuleResources& r = *resources;
  if (r.directory != nullptr && ResourceOfDirectoryHandle(r.directory, r.directorySize, handle, found)) return true;
  return r.table != nullptr && ResourceOfTableHandle(r.table, handle, found);
}

}  // namespace vlmplat

using namespace vlmplat;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) {
    SetLastError(name == nullptr ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  FoundResource found;
  DWORD error = FindModuleResource(module, type, name, &found);
  if (error != 0) {
    SetLastError(error);
    return nullptr;
  }
  return static_cast<HRSRC>(const_cast<void*>(found.handle));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  FoundResource found;
  if (!ModuleResourceOfHandle(module, resource, &found)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<void*>(found.data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  FoundResource found;
  if (!ModuleResourceOfHandle(module, resource, &found)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return found.size;
}

LPVOID LockResource(HGLOBAL data) { return data; }

BOOL FreeResource(HGLOBAL) { return FALSE; }
