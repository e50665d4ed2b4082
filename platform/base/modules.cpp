// Modules: shared objects loaded with dlopen, reference counted per module,
// with DllMain called on the first load and before the last unload. All
// module work holds one recursive loader lock, as Windows does, so a DllMain
// may itself load or free libraries.
#include "base/internal.h"

#include <dlfcn.h>
#include <cerrno>
#include <cstring>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlmplat {

int DlopenShortage() {
  const char* message = dlerror();
  const std::string why = message ? message : "";
  // The message ends with the text of the errno that open() or mmap() met.
  for (int err : {EMFILE, ENFILE, ENOMEM}) {
    const std::string cause = std::strerror(err);
    if (why.size() >= cause.size() && why.compare(why.size() - cause.size(), cause.size(), cause) == 0) return err;
  }
  return 0;
}

namespace {

#define ERROR_DLL_INIT_FAILED_ 1114L
#define ERROR_BAD_EXE_FORMAT_ 193L

struct Module {
  void* dl = nullptr;           // dlopen handle (null for a data file that dlopen refused)
  struct link_map* map = nullptr;
  std::string host;             // host path as loaded
  std::u16string foldedName;    // file name, folded, for lookups by name
  int refs = 0;
  bool attached = false;        // DllMain(PROCESS_ATTACH) succeeded
  bool executable = false;
  std::shared_ptr<const void> resources;  // the resource lookups' checked view (module_resources.cpp)
};

struct Loader {
  std::recursive_mutex mu;
  HandleTable<Module> table{HandleKind::Module};
  HMODULE exe = nullptr;
  std::u16string imageName;  // the executable's path as tests set it; empty: the real one
};

Loader& L() {
  static auto* l = new Loader;
  return *l;
}

std::string ExePath() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

std::u16string FoldedFileName(const std::string& host) {
  size_t slash = host.find_last_of('/');
  return Fold(FromUtf8(slash == std::string::npos ? host : host.substr(slash + 1)));
}

// The executable's module; created on first use, never unloaded.
HMODULE ExeModule() {
  Loader& l = L();
  std::lock_guard<std::recursive_mutex> lock(l.mu);
  if (!l.exe) {
    auto m = std::make_shared<Module>();
    m->dl = dlopen(nullptr, RTLD_NOW);
    if (m->dl) dlinfo(m->dl, RTLD_DI_LINKMAP, &m->map);
    m->host = ExePath();
    m->foldedName = FoldedFileName(m->host);
    m->refs = 1;
    m->executable = true;
    l.exe = reinterpret_cast<HMODULE>(l.table.Add(m));
  }
  return l.exe;
}

std::shared_ptr<Module> GetModule(HMODULE h) {
  if (!h) return L().table.Get(ExeModule());
  return L().table.Get(h);
}

// The module handle whose object satisfies pred; null when none.
template <typename Pred>
HMODULE FindModule(Pred pred) {
  HMODULE found = nullptr;
  L().table.ForEach([&](void* h, const std::shared_ptr<Module>& m) {
    if (!found && pred(*m)) found = reinterpret_cast<HMODULE>(h);
  });
  return found;
}

// Whether a symbol found through dlsym lies in the module's own object (dlsym
// also searches the object's dependencies).
bool SymbolInModule(void* sym, const Module& m) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (!sym || !dladdr1(sym, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return false;
  return map && map == m.map;
}

bool HasExtension(const std::u16string& name) { return name.find(u'.') != std::u16string::npos; }

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a bare file name is looked for: the executable's folder, then the
// current folder.
bool SearchBareName(const std::u16string& name, std::string* host) {
  std::string exe = ExePath();
  std::vector<std::u16string> folders;
  size_t slash = exe.find_last_of('/');
  if (slash != std::string::npos) folders.push_back(WindowsPath(exe.substr(0, slash + 1)));
  folders.push_back(u".\\");
  for (const auto& folder : folders) {
    std::u16string full = folder + name;
    std::string candidate;
    DWORD error;
    if (ResolvePath(full.c_str(), &candidate, &error) && IsRegularFile(candidate)) {
      *host = candidate;
      return true;
    }
  }
  return false;
}

HMODULE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Why dlopen refused `host`: a shortage of the machine (descriptors,
// memory) is named as such, since the file itself may be sound; anything
// else is a file that is no loadable module.
DWORD RefusedLoad(const std::string& host) {
  const int shortage = DlopenShortage();
  if (!shortage) return ERROR_BAD_EXE_FORMAT_;
  SetLastErrorDetail("the library " + host + " cannot be loaded: " + FaultCause(shortage));
  return ErrorFromErrno(shortage);
}

}  // namespace
}  // namespace vlmplat

// The fuzzing build keeps a freed module's code mapped: the fuzzer's coverage
// counters of a module stay registered after it unloads and must remain
// writable. DllMain still sees every attach and detach.
#ifdef VLM_KEEP_MODULES_MAPPED
static constexpr int kKeepMapped = RTLD_NODELETE;
#else
static constexpr int kKeepMapped = 0;
#endif

using namespace vlmplat;

static HMODULE LoadModule(LPCWSTR path, DWORD flags) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  bool dataOnly = flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  std::u16string name(path);
  bool bare = name.find_first_of(u"\\/") == std::u16string::npos && !(name.size() >= 2 && name[1] == u':');
  // Windows appends ".DLL" to a name without an extension; a trailing dot means none.
  if (!HasExtension(name)) name += u".DLL";
  else if (name.back() == u'.') name.pop_back();

  Loader& l = L();
  std::lock_guard<std::recursive_mutex> lock(l.mu);
  ExeModule();
  std::string host;
  if (bare) {
    std::u16string folded = Fold(name);
    HMODULE loaded = FindModule([&](const Module& m) { return !m.executable && m.foldedName == folded; });
    if (loaded) {
      auto m = l.table.Get(loaded);
      ++m->refs;
      return loaded;
    }
    if (!SearchBareName(name, &host)) return Fail(ERROR_MOD_NOT_FOUND);
  } else {
    DWORD error;
    if (!ResolvePath(name.c_str(), &host, &error) || !IsRegularFile(host)) return Fail(ERROR_MOD_NOT_FOUND);
  }

  void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
  if (!dl) {
    // A file dlopen refuses may still serve as data, unless it was refused
    // for want of descriptors or memory.
    const DWORD refused = RefusedLoad(host);
    if (!dataOnly || refused != ERROR_BAD_EXE_FORMAT_) return Fail(refused);
  }
  struct link_map* map = nullptr;
  if (dl) dlinfo(dl, RTLD_DI_LINKMAP, &map);

  // The same object under another path is the same module.
  HMODULE existing = FindModule([&](const Module& m) { return (map && m.map == map) || m.host == host; });
  if (existing) {
    auto m = l.table.Get(existing);
    if (dl && m->dl) dlclose(dl);
    else if (dl) m->dl = dl, m->map = map;
    if (m->executable) return existing;
    ++m->refs;
    if (!dataOnly && !m->attached && m->dl) {
      // Loaded as data before: it becomes a real module now.
      auto entry = reinterpret_cast<DLLMAIN_PROC>(dlsym(m->dl, "DllMain"));
      if (entry && SymbolInModule(reinterpret_cast<void*>(entry), *m) &&
          !entry(reinterpret_cast<HINSTANCE>(existing), DLL_PROCESS_ATTACH, nullptr)) {
        --m->refs;
        return Fail(ERROR_DLL_INIT_FAILED_);
      }
      m->attached = true;
    }
    return existing;
  }

  auto m = std::make_shared<Module>();
  m->dl = dl;
  m->map = map;
  m->host = host;
  m->foldedName = FoldedFileName(host);
  m->refs = 1;
  HMODULE h = reinterpret_cast<HMODULE>(l.table.Add(m));
  if (!h) {
    if (dl) dlclose(dl);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!dataOnly) {
    auto entry = reinterpret_cast<DLLMAIN_PROC>(dlsym(dl, "DllMain"));
    if (entry && SymbolInModule(reinterpret_cast<void*>(entry), *m)) {
      if (!entry(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_ATTACH, nullptr)) {
        l.table.Remove(h);
        dlclose(dl);
        return Fail(ERROR_DLL_INIT_FAILED_);
      }
    }
    m->attached = true;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD flags) {
  HMODULE h = LoadModule(path, flags);
  VlmTraceCall("LoadLibrary", path, h != nullptr);
  return h;
}

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
  Loader& l = L();
  std::lock_guard<std::recursive_mutex> lock(l.mu);
  auto m = module ? l.table.Get(module) : nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m->executable) return TRUE;
  VlmTraceCall("FreeLibrary", m->host, true);
  if (--m->refs > 0) return TRUE;
  if (m->attached) {
    auto entry = reinterpret_cast<DLLMAIN_PROC>(dlsym(m->dl, "DllMain"));
    if (entry && SymbolInModule(reinterpret_cast<void*>(entry), *m))
      entry(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
  }
  l.table.Remove(module);
  if (m->dl) dlclose(m->dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(L().mu);
  auto m = GetModule(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Exports by ordinal do not exist for shared objects.
  if (!name || IS_INTRESOURCE(name) || !m->dl || (!m->attached && !m->executable)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = dlsym(m->dl, name);
  if (!sym || !SymbolInModule(sym, *m)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  HMODULE exe = ExeModule();
  if (!name) return exe;
  std::lock_guard<std::recursive_mutex> lock(L().mu);
  std::u16string n(name);
  if (!HasExtension(n)) n += u".DLL";
  HMODULE found = nullptr;
  if (n.find_first_of(u"\\/") == std::u16string::npos) {
    std::u16string folded = Fold(n);
    found = FindModule([&](const Module& m) { return m.foldedName == folded; });
  } else {
    std::string host;
    DWORD error;
    if (ResolvePath(n.c_str(), &host, &error)) found = FindModule([&](const Module& m) { return m.host == host; });
  }
  if (!found) SetLastError(ERROR_MOD_NOT_FOUND);
  return found;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::shared_ptr<Module> m;
  {
    std::lock_guard<std::recursive_mutex> lock(L().mu);
    m = GetModule(module);
  }
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::u16string path = WindowsPath(m->host);
  if (m->executable) {
    std::lock_guard<std::recursive_mutex> lock(L().mu);
    if (!L().imageName.empty()) path = L().imageName;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  // Cut to the buffer, terminated, with the buffer size as the result.
  path.copy(buffer, size - 1);
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

std::shared_ptr<const void> vlmplat::ModuleResourceCache(HMODULE module,
                                                         const std::function<std::shared_ptr<const void>()>& make) {
  std::lock_guard<std::recursive_mutex> lock(L().mu);
  auto m = GetModule(module);
  if (!m) return nullptr;
  if (!m->resources) m->resources = make();
  return m->resources;
}

HMODULE VlmModuleFromAddress(const void* address) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(L().mu);
  return FindModule([&](const Module& m) { return !m.executable && m.map == map; });
}

void VlmSetProcessImageName(LPCWSTR path) {
  std::u16string name = path ? path : u"";
  for (auto& c : name)
    if (c == u'/') c = u'\\';
  std::lock_guard<std::recursive_mutex> lock(L().mu);
  L().imageName = std::move(name);
}
