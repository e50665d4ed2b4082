// The library's own module, its two resource libraries and the paths of the
// files that lie beside it.
#include "state/state.h"

#include <mutex>

#include <vlmplat/text.h>

#include "state/sibling.h"

namespace {
HINSTANCE g_uiProcInst = nullptr;

// A resource library's handle, loaded by its first read while armed.
struct ResourceLibrary {
  LPCWSTR fileName;
  HMODULE module;
  bool armed;
};
ResourceLibrary g_imgRes = {u"VLMDRVXR.DLL", nullptr, false};
ResourceLibrary g_dlgRes = {u"VLMDRVXS.DLL", nullptr, false};

// A plain object, so that it goes with the library when it is unloaded.
std::mutex g_resourceLock;

HMODULE Read(ResourceLibrary& library) {
  std::lock_guard<std::mutex> guard(g_resourceLock);
  if (library.armed) {
    library.armed = false;
    WCHAR path[MAX_PATH + 1];
    if (!library.module && BuildUiSiblingPath(nullptr, library.fileName, path, MAX_PATH + 1))
      library.module = LoadLibraryW(path);
  }
  return library.module;
}

void Set(ResourceLibrary& library, HMODULE module) {
  std::lock_guard<std::mutex> guard(g_resourceLock);
  library.module = module;
}
}  // namespace

HINSTANCE GetUiProcInst() { return g_uiProcInst; }
void SetUiProcInst(HINSTANCE instance) { g_uiProcInst = instance; }

DWORD_PTR GetImgResInst() { return reinterpret_cast<DWORD_PTR>(Read(g_imgRes)); }
void SetImgResInst(HMODULE module) { Set(g_imgRes, module); }

HMODULE GetDlgResInst() { return Read(g_dlgRes); }
void SetDlgResInst(HMODULE module) { Set(g_dlgRes, module); }

void LoadResourceLibrariesOnFirstUse(BOOL on) {
  std::lock_guard<std::mutex> guard(g_resourceLock);
  g_imgRes.armed = on && !g_imgRes.module;
  g_dlgRes.armed = on && !g_dlgRes.module;
}

BOOL BuildUiSiblingPath(HMODULE own, LPCWSTR fileName, LPWSTR out, DWORD outSize) {
  if (!own) own = g_uiProcInst;
  // Without its own module the library has no folder: module 0 would be the
  // executable's, which is not where the driver files lie.
  if (!own) {
    if (out && outSize) out[0] = 0;
    return FALSE;
  }
  return BuildSiblingPath(own, fileName, out, outSize) ? TRUE : FALSE;
}
