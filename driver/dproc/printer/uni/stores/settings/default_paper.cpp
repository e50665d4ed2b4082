// The default input paper keyword for the other libraries of the driver: the
// rendering core asks it with the description file it opened itself.
#include <vlmplat/windows.h>

#include <cstring>

#include "doc_defaults.h"
#include "settings.h"
#include "state/state.h"
#include "exports/export_guard.h"

VLM_EXPORT DWORD Prc_GetDefaultInPaperKey(LPSTR buffer, DWORD size, DataFile* file) try {
  char key[32] = {};
  GetCountryDefaultPaperKey(GetDeviceDescription(), file, key, sizeof key);
  key[sizeof key - 1] = 0;
  if (buffer != nullptr && size != 0) {
    std::strncpy(buffer, key, size);
    buffer[size - 1] = 0;
  }
  return static_cast<DWORD>(std::strlen(key) + 1);
} catch (...) {
  return ExportFailure(DWORD{0});
}
