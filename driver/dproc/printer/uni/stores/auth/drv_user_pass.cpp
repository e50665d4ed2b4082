/*
 * Keeps the driver password record as one binary value in the printer's data at the spooler, so
 * each call moves the whole record.
 */
#include "stores/auth/drv_user_pass.h"

#include <vlmplat/spooler.h>

BOOL QAPI_GetDrvUserPass(HANDLE printer, DrvUserPassRecord* out) {
  if (!out) return FALSE;
  DWORD type = 0, needed = 0;
  // Read into a local, so a failed read or another size leaves the caller's record untouched.
  DrvUserPassRecord record{};
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDrvUserPassValueName), &type, reinterpret_cast<LPBYTE>(&record),
                      sizeof record, &needed) != ERROR_SUCCESS ||
      needed != sizeof record)
    return FALSE;
  *out = record;
  return TRUE;
}

BOOL QAPI_SetDrvUserPass(HANDLE printer, const DrvUserPassRecord* record) {
  if (!record) return FALSE;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(kDrvUserPassValueName), REG_BINARY,
                         reinterpret_cast<LPBYTE>(const_cast<DrvUserPassRecord*>(record)),
                         sizeof *record) == ERROR_SUCCESS;
}
