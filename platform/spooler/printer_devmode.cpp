// The printer's default DEVMODE as SetPrinterW levels 2 and 8 store it, the
// small PRINTER_INFO levels 4 and 5, and the printer-driver directory.
// (Level 7, publishing, is publishing.cpp.)
#include "spooler/printer_devmode.h"

#include <vlmplat/registry.h>

#include <sqlite3.h>

#include <cstring>

namespace vlmplat {
namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Made once for each connection of the process (the session's lock guards
// the note): a job asks for the printer's default a hundred times and more,
// and compiling the definition each time cost more than the reads. Made
// inside a transaction, it is noted only once it is there for good.
bool EnsureTable(DbSession& s) {
  static uint64_t madeFor = 0;
  if (madeFor == s.generation()) return true;
  Stmt q(s.db(), "CREATE TABLE IF NOT EXISTS printer_devmode (printer INTEGER PRIMARY KEY, data BLOB NOT NULL)");
  if (!q.Run()) return false;
  if (sqlite3_get_autocommit(s.db())) madeFor = s.generation();
  return true;
}

// A DEVMODE the spooler accepts: a public part it knows the size of and a
// private part as announced.
bool AcceptableDevMode(const DEVMODEW* dm) {
  return dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && dm->dmSize <= sizeof(DEVMODEW);
}

// A stored DEVMODE as the spooler hands it out: one whose public part the
// spooler knows and whose length is what its header announces. Anything
// else (a damaged value) counts as none.
bool WholeDevMode(const std::string& data) {
  if (data.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  DEVMODEW head{};
  std::memcpy(&head, data.data(), data.size() < sizeof head ? data.size() : sizeof head);
  return AcceptableDevMode(&head) && size_t{head.dmSize} + head.dmDriverExtra == data.size();
}

}  // namespace

std::string PrinterDefaultDevMode(DbSession& s, int64_t printerId) {
  if (!s.db() || !EnsureTable(s)) return std::string();
  Stmt q(s.db(), "SELECT data FROM printer_devmode WHERE printer = ?");
  std::string data = q.Bind(1, printerId).Row() ? q.Blob(0) : std::string();
  return WholeDevMode(data) ? data : std::string();
}

// The users' own defaults live in each user's hive, one value per printer, as
// the system keeps them.
constexpr char16_t kPerUserKey[] = u"Printers\\DevModePerUser";

std::string UserDevMode(const std::u16string& printerName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  DWORD type = 0, size = 0;
  std::string data;
  if (RegQueryValueExW(key, printerName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
    data.resize(size);
    if (RegQueryValueExW(key, printerName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY)
      data.clear();
    data.resize(data.empty() ? 0 : size);
  }
  RegCloseKey(key);
  return WholeDevMode(data) ? data : std::string();
}

BOOL SetUserDevMode(HANDLE printer, const DEVMODEW* dm) {
  PrinterRow row;
  {
    DbSession s;
    if (DWORD rc = ResolvePrinter(s, printer, &row, nullptr)) return Fail(rc);
  }
  if (dm && !AcceptableDevMode(dm)) return Fail(ERROR_INVALID_PARAMETER);
  // The record already stored is not written again: a host that stores what
  // the driver's sheet stored with its OK writes nothing (and cannot fail).
  if (dm) {
    const std::string stored = UserDevMode(row.name);
    const size_t length = size_t{dm->dmSize} + dm->dmDriverExtra;
    if (stored.size() == length && std::memcmp(stored.data(), dm, length) == 0) return TRUE;
  }
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  if (dm) {
    rc = RegSetValueExW(key, row.name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(dm),
                        DWORD{dm->dmSize} + dm->dmDriverExtra);
  } else {
    rc = RegDeleteValueW(key, row.name.c_str());
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
}

std::u16string LocalPrinterKeyPath(const std::u16string& name) {
  return u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name;
}

void RegisterLocalPrinterKey(const std::u16string& name, bool add) {
  const std::u16string path = LocalPrinterKeyPath(name);
  if (add) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS)
      RegCloseKey(key);
  } else {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (path + u"\\DsDriver").c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  }
}

BOOL GetPrinterInfo4Or5(const PrinterRow& row, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  const size_t record = level == 4 ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_5W);
  const size_t nameBytes = (row.name.size() + 1) * sizeof(char16_t);
  const size_t portBytes = level == 5 ? (row.port.size() + 1) * sizeof(char16_t) : 0;
  const DWORD need = static_cast<DWORD>(record + nameBytes + portBytes);
  if (needed) *needed = need;
  if (!buffer || size < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* name = reinterpret_cast<LPWSTR>(buffer + record);
  std::memcpy(name, row.name.c_str(), nameBytes);
  if (level == 4) {
    auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer);
    *info = PRINTER_INFO_4W{name, nullptr, row.attributes};
  } else {
    auto* port = reinterpret_cast<LPWSTR>(buffer + record + nameBytes);
    std::memcpy(port, row.port.c_str(), portBytes);
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer);
    *info = PRINTER_INFO_5W{name, port, row.attributes, 15000, 45000};
  }
  return TRUE;
}

}  // namespace vlmplat

using namespace vlmplat;

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  if (command != 0) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 2 && level != 7 && level != 8 && level != 9) return Fail(ERROR_INVALID_LEVEL);
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  if (level == 7) return SetPrinterPublishing(printer, reinterpret_cast<const PRINTER_INFO_7W*>(info));
  if (level == 9) return SetUserDevMode(printer, reinterpret_cast<const PRINTER_INFO_9W*>(info)->pDevMode);
  // Level 2 moves the printer to another port that exists (asked before the
  // session: the ports are registry keys); the printer, its data and its
  // settings stay as they are.
  LPCWSTR named = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPortName : nullptr;
  const bool namedExists = named && *named && PortExists(named);
  DbSession s;
  PrinterRow row;
  ACCESS_MASK access = 0;
  if (DWORD rc = ResolvePrinter(s, printer, &row, &access)) return Fail(rc);
  if (!(access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  const DEVMODEW* dm = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(info)->pDevMode
                                  : reinterpret_cast<const PRINTER_INFO_8W*>(info)->pDevMode;
  std::u16string port = row.port;
  if (named && std::u16string(named) != row.port) {
    if (!namedExists) return Fail(ERROR_UNKNOWN_PORT);
    port = named;
  }
  if (!s.Begin()) return Fail(s.FailureCode(ERROR_CANTWRITE));
  if (!EnsureTable(s)) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  if (level == 2) {
    Stmt up(s.db(), "UPDATE printers SET attributes = ?, port = ? WHERE id = ?");
    if (!up.Bind(1, reinterpret_cast<const PRINTER_INFO_2W*>(info)->Attributes).Bind(2, port).Bind(3, row.id).Run()) {
      s.Rollback();
      return Fail(ERROR_CANTWRITE);
    }
  }
  // Level 2 without a DEVMODE keeps the stored one; level 8 without one clears it.
  if (dm || level == 8) {
    if (dm && !AcceptableDevMode(dm)) {
      s.Rollback();
      return Fail(ERROR_INVALID_PARAMETER);
    }
    Stmt del(s.db(), "DELETE FROM printer_devmode WHERE printer = ?");
    bool ok = del.Bind(1, row.id).Run();
    if (ok && dm) {
      Stmt ins(s.db(), "INSERT INTO printer_devmode(printer, data) VALUES (?, ?)");
      ok = ins.Bind(1, row.id).BindBlob(2, dm, size_t{dm->dmSize} + dm->dmDriverExtra).Run();
    }
    if (!ok) {
      s.Rollback();
      return Fail(ERROR_CANTWRITE);
    }
  }
  return s.Commit() ? TRUE : Fail(ERROR_CANTWRITE);
}

BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed) {
  if (server && *server) return Fail(ERROR_INVALID_NAME);  // this machine only
  if (environment && !EqualsNoCase(environment, u"Windows x64")) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::string host = SystemRoot() + "/Windows/System32/spool/drivers/x64";
  MakeFolders(host, 0700);
  std::u16string path = WindowsPath(host);
  DWORD need = static_cast<DWORD>((path.size() + 1) * sizeof(char16_t));
  if (needed) *needed = need;
  if (!buffer || size < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, path.c_str(), need);
  return TRUE;
}
