// The library entry of the UI procedure library: the fixed attach sequence
// that builds its process-wide state (state/state.h) and the detach sequence
// that frees it in reverse.
#pragma once

#include <vlmplat/base.h>

#include "exports/vlmdrvxu.h"

// ---- library entry and the attach/detach sequences ----------------------------------------

// reason DLL_PROCESS_ATTACH runs UiLibraryAttach, DLL_PROCESS_DETACH runs
// UiLibraryDetach; the thread reasons do nothing. FALSE only when the attach
// ran out of memory (what it built is freed again, and the last error is
// ERROR_NOT_ENOUGH_MEMORY): the exports would otherwise build settings
// without the model.
VLM_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
// The attach steps for the library whose module is `instance` (its file
// decides the driver folder). A missing piece stays empty; FALSE when memory
// ran out for the model (the caller frees with UiLibraryDetach).
BOOL UiLibraryAttach(HINSTANCE instance);
// The detach steps: frees everything attach built, in reverse.
void UiLibraryDetach();

// Always 0; kept for callers that expect the export.
VLM_EXPORT LONG SetChildInfo();

// Frees the model record, the installable-option table, the per-control input
// rules, the media-type lists and the device-message table, in this order,
// and clears their pointers.
void FreeDeviceDescription();
