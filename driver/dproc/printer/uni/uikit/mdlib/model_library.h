// The binding of the maker's model-dependent library VLMDRVXD.DLL: its
// handle and one pointer per export, each null when the library or that
// export is missing. Callers test the pointer and skip their step when it is
// null, so the driver runs without the library.
#pragma once

#include <vlmplat/base.h>

#include "outside/vlmdrvxd.h"

struct ModelLibraryEntries {
#define VLM_MDL_FIELD(name) PFN_##name name;
  VLMDRVXD_ENTRY_POINTS(VLM_MDL_FIELD)
#undef VLM_MDL_FIELD
};

// Loads VLMDRVXD.DLL from the folder of this library and resolves every
// export by name; does nothing when already bound. TRUE when the library is
// loaded (some exports may still be null).
BOOL DDProc_Bind();
// Frees the library and clears the handle and every entry point.
void DDProc_Unbind();
// The library's handle; null when not bound.
HMODULE DDProc_GetModule();
// The entry points; all null when not bound.
const ModelLibraryEntries& DDProc_Entries();
