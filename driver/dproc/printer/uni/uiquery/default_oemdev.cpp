/*
 * Reads a printer's stored default record into a local copy first, so the caller's buffer changes
 * only after a complete read.
 */
#include <cstring>

#include "records/oemdev.h"
#include "ui_query.h"

BOOL ReadDefaultOEMDEV(HANDLE printer, OEMDEV* out) {
  if (!printer) return 0;
  OEMDEV stored;
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"DefaultOEMDEV";
  DWORD rc = GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&stored), sizeof stored, &needed);
  if (rc != ERROR_SUCCESS || needed != sizeof stored) return 0;
  if (out) std::memcpy(out, &stored, sizeof stored);
  return 1;
}
