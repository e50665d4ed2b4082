// Drawing hooks and the escape hook. Their bodies (bit-block transfers, paths,
// brushes, escapes) come with the drawing services; until then a valid record
// only notes that the page received marks, and an invalid one is handed to
// the engine or refused as each hook's contract says.
#include "core/core_internal.h"
#include "hooks/hooks.h"

// The transfer hooks live in hooks/blt.cpp.
VLM_EXPORT ULONG DrvEscape(SURFOBJ* so, ULONG, ULONG, PVOID, ULONG, PVOID) {
  if (!Core_IsValidPDEV(HookRecord(so))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return 0;  // no escape is supported yet
}
