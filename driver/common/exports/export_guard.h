// What an exported function answers when its work throws. The callers of a
// driver library (the graphics engine, the spooler, applications, the other
// libraries) know return values and the last error, never C++ exceptions, so
// every export that can throw is a function-try-block whose handler gives the
// export's own failure value:
//
//   VLM_EXPORT BOOL DrvStartPage(SURFOBJ* so) try {
//     ...
//   } catch (...) {
//     return ExportFailure(FALSE);
//   }
//
// The last error says why: ERROR_NOT_ENOUGH_MEMORY when memory ran out (a
// container that could not grow), ERROR_INTERNAL_ERROR for anything else.
#pragma once

#include <vlmplat/base.h>

template <typename T>
T ExportFailure(T failure) noexcept {
  SetLastError(VlmErrorOfCurrentException());
  return failure;
}

// For an export without a result.
inline void ExportFailure() noexcept { SetLastError(VlmErrorOfCurrentException()); }
