// The folder of the rendering core's own module file, where it finds the
// other driver libraries and data files.
#include <cstring>

#include "pdev/library_folder.h"

namespace {

// Written once at attach, read afterwards.
WCHAR g_folder[MAX_PATH + 1];

}  // namespace

void Core_SetLibraryFolder(LPCWSTR folder) {
  std::memset(g_folder, 0, sizeof g_folder);
  if (folder) lstrcpynW(g_folder, folder, MAX_PATH);
}

void Core_SetLibraryModule(HINSTANCE module) {
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
  path[cut] = 0;
  Core_SetLibraryFolder(path);
}

LPCWSTR Core_LibraryFolder() { return g_folder; }
