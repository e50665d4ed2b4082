// Starting the library's code linked into a host program.
#include "startup/tool_host.h"

#include <vlmplat/text.h>

#include "startup/startup.h"

// Maps the folder's VLMDRVXU.DLL and attaches over it; stopping detaches before FreeLibrary, so
// that the module handle stays valid for as long as detach runs.
HMODULE UiLibraryStartInFolder(LPCWSTR driverFolder) {
  WCHAR path[MAX_PATH + 1];
  if (!driverFolder || VlmFormatW(path, MAX_PATH + 1, u"%s/VLMDRVXU.DLL", driverFolder) < 0) return nullptr;
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module) UiLibraryAttach(module);
  return module;
}

void UiLibraryStop(HMODULE module) {
  if (!module) return;
  UiLibraryDetach();
  FreeLibrary(module);
}
