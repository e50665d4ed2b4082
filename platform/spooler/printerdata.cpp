// Printer data: named values of a printer, kept beside it in the database.
// Names are matched ignoring case; each write is one transaction; writes need
// a handle opened with administer access.
#include "spooler/spooler_internal.h"

using namespace vlmplat;


DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) try {
  if (!needed) return ERROR_INVALID_PARAMETER;
  DbSession s;
  ReadSnapshot snapshot(s);  // the printer and its value in one read
  PrinterRow row;
  if (DWORD rc = ResolvePrinter(s, printer, &row, nullptr)) return rc;
  Stmt q(s.db(), "SELECT type, data FROM printer_data WHERE printer = ? AND folded = ?");
  if (!q.Bind(1, row.id).Bind(2, Fold(name ? name : u"")).Row()) return ERROR_FILE_NOT_FOUND;
  std::string blob = q.Blob(1);
  if (type) *type = static_cast<DWORD>(q.Int(0));
  *needed = static_cast<DWORD>(blob.size());
  if (blob.size() > size || (!data && !blob.empty())) return ERROR_MORE_DATA;
  if (!blob.empty()) blob.copy(reinterpret_cast<char*>(data), blob.size());
  return ERROR_SUCCESS;
} catch (...) {
  return static_cast<DWORD>(ErrorOfCurrentException());
}

DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size) try {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  DbSession s;
  PrinterRow row;
  ACCESS_MASK access = 0;
  if (DWORD rc = ResolvePrinter(s, printer, &row, &access)) return rc;
  if (!(access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (DWORD rc = PrinterDataCallFault()) return rc;
  std::u16string valueName(name ? name : u"");
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  Stmt up(s.db(),
          "INSERT INTO printer_data(printer, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
          "ON CONFLICT(printer, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  up.Bind(1, row.id).Bind(2, valueName).Bind(3, Fold(valueName)).Bind(4, type).BindBlob(5, data, size);
  if (!up.Run()) {
    s.Rollback();
    return ERROR_CANTWRITE;
  }
  return s.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
} catch (...) {
  return static_cast<DWORD>(ErrorOfCurrentException());
}

DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name) try {
  DbSession s;
  PrinterRow row;
  ACCESS_MASK access = 0;
  if (DWORD rc = ResolvePrinter(s, printer, &row, &access)) return rc;
  if (!(access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (DWORD rc = PrinterDataCallFault()) return rc;
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  Stmt del(s.db(), "DELETE FROM printer_data WHERE printer = ? AND folded = ?");
  if (!del.Bind(1, row.id).Bind(2, Fold(name ? name : u"")).Run()) {
    s.Rollback();
    return ERROR_CANTWRITE;
  }
  if (s.Changes() == 0) {
    s.Rollback();
    return ERROR_FILE_NOT_FOUND;
  }
  return s.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
} catch (...) {
  return static_cast<DWORD>(ErrorOfCurrentException());
}
