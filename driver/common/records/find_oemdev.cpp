#include "records/find_oemdev.h"

#include <vlmplat/base.h>

const OEMDEV* FindOEMDevPtr(const DEVMODEW* dm) {
  if (dm == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD extra = dm->dmDriverExtra;
  if (extra < 12) return nullptr;
  // A head near the end of the private bytes cannot carry a whole block: the
  // block would run past the caller's DEVMODE, so only positions that leave
  // room for all of it are tried.
  if (extra >= kOemDevSize) {
    const BYTE* priv = reinterpret_cast<const BYTE*>(dm) + dm->dmSize;
    for (DWORD p = 0; p + kOemDevSize <= extra; ++p) {
      if (OemDevHasHead(priv + p, extra - p)) return reinterpret_cast<const OEMDEV*>(priv + p);
    }
  }
  SetLastError(ERROR_INVALID_DATA);
  return nullptr;
}

OEMDEV* FindOEMDevPtr(DEVMODEW* dm) {
  return const_cast<OEMDEV*>(FindOEMDevPtr(static_cast<const DEVMODEW*>(dm)));
}
