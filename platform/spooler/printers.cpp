// Printers of the simulated machine: added and removed by VlmAddPrinter and
// VlmDeletePrinter, opened with an access mask, and described through the
// PRINTER_INFO and DRIVER_INFO records with their strings packed into the
// caller's buffer.
#include "spooler/spooler_internal.h"
#include "spooler/printer_devmode.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <cstring>
#include <vector>

namespace vlmplat {

namespace {

std::atomic<bool> g_userIsAdmin{true};

// The queue state the machine's operator set (paused, offline, waiting jobs),
// by printer id; it lives as long as the process, as a queue's state does
// between the spooler's restarts.
std::mutex g_queueMutex;
std::map<int64_t, std::pair<DWORD, DWORD>> g_queueState;

void QueueState(int64_t id, DWORD* status, DWORD* jobs) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  auto it = g_queueState.find(id);
  *status = it == g_queueState.end() ? 0 : it->second.first;
  *jobs = it == g_queueState.end() ? 0 : it->second.second;
}

HandleTable<OpenPrinterState>& Printers() {
  static auto* t = new HandleTable<OpenPrinterState>(HandleKind::Printer);
  return *t;
}

const char16_t kEnvironment[] = u"Windows x64";

// Lays out a record followed by its strings in one caller buffer. The size is
// counted first; the strings are written only when the buffer holds it all.
class Packer {
 public:
  Packer(LPBYTE buffer, size_t recordSize) : buffer_(buffer), used_(recordSize) {}
  // Reserves room for a string (a text with its terminator, or a list of texts
  // when the text already holds the inner terminators); returns its slot.
  size_t Add(const std::u16string& text) {
    size_t at = used_;
    strings_.emplace_back(at, text);
    used_ += (text.size() + 1) * sizeof(char16_t);
    return at;
  }
  DWORD needed() const { return static_cast<DWORD>(used_); }
  LPWSTR Place(size_t slot) const { return reinterpret_cast<LPWSTR>(buffer_ + slot); }
  void WriteStrings() const {
    for (const auto& [at, text] : strings_) {
      std::memcpy(buffer_ + at, text.data(), text.size() * sizeof(char16_t));
      std::memset(buffer_ + at + text.size() * sizeof(char16_t), 0, sizeof(char16_t));
    }
  }

 private:
  LPBYTE buffer_;
  size_t used_;
  std::vector<std::pair<size_t, std::u16string>> strings_;
};


// A path of this machine as the driver reads it: backslash separators.
std::u16string WindowsPath(std::u16string path) {
  for (auto& c : path)
    if (c == u'/') c = u'\\';
  return path;
}
std::u16string WindowsPath(LPCWSTR path) { return WindowsPath(std::u16string(path ? path : u"")); }

// The length of a list of texts without its final empty name; each text keeps
// its terminator.
size_t ListLength(LPCWSTR list) {
  if (!list) return 0;
  size_t n = 0;
  while (list[n] != 0) n += std::char_traits<char16_t>::length(list + n) + 1;
  return n;
}

// The install record of a driver, as AddPrinterDriverW stored it.
struct DriverRow {
  std::u16string driverPath, dataFile, configFile, helpFile, dependentFiles, defaultDataType;
};

bool FindDriver(DbSession& s, const std::u16string& name, DriverRow* out) {
  Stmt q(s.db(),
         "SELECT driver_path, data_file, config_file, help_file, dependent_files, default_data_type"
         " FROM printer_drivers WHERE folded = ?");
  if (!q.Bind(1, Fold(name)).Row()) return false;
  out->driverPath = q.Text(0);
  out->dataFile = q.Text(1);
  out->configFile = q.Text(2);
  out->helpFile = q.Text(3);
  out->dependentFiles = q.Text(4);
  out->defaultDataType = q.Text(5);
  return true;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Checks the caller's buffer against the needed size, as the spooler does.
bool FitsOrFail(LPBYTE buffer, DWORD size, DWORD needed, LPDWORD neededOut) {
  if (neededOut) *neededOut = needed;
  if (!buffer || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

}  // namespace

bool XcvHandlePort(HANDLE handle, std::u16string* port, std::u16string* monitor) {
  auto p = Printers().Get(handle);
  if (!p || p->xcvPort.empty()) return false;
  *port = p->xcvPort;
  *monitor = p->xcvMonitor;
  return true;
}

HANDLE AddXcvHandle(const std::u16string& port, const std::u16string& monitor, ACCESS_MASK access) {
  return Printers().Add(std::make_shared<OpenPrinterState>(OpenPrinterState{0, 0, access, port, monitor}));
}

bool IsUserAdmin() { return g_userIsAdmin; }

DWORD ResolvePrinter(DbSession& s, HANDLE printer, PrinterRow* row, ACCESS_MASK* access) {
  if (!s.db()) return s.FailureCode(ERROR_CANTOPEN);
  auto p = Printers().Get(printer);
  if (!p || p->generation != s.generation()) return ERROR_INVALID_HANDLE;
  Stmt q(s.db(), "SELECT id, name, driver, port, attributes FROM printers WHERE id = ?");
  if (!q.Bind(1, p->id).Row()) return ERROR_INVALID_HANDLE;  // deleted since it was opened
  row->id = q.Int(0);
  row->name = q.Text(1);
  row->driver = q.Text(2);
  row->port = q.Text(3);
  row->attributes = static_cast<DWORD>(q.Int(4));
  if (access) *access = p->access;
  return ERROR_SUCCESS;
}

}  // namespace vlmplat

using namespace vlmplat;

void VlmSetUserIsAdmin(BOOL isAdmin) { g_userIsAdmin = isAdmin != FALSE; }

BOOL VlmSetPrinterQueueState(LPCWSTR printerName, DWORD status, DWORD jobs) {
  if (!printerName) return Fail(ERROR_INVALID_PARAMETER);
  DbSession s;
  if (!s.db()) return Fail(s.FailureCode(ERROR_CANTOPEN));
  Stmt q(s.db(), "SELECT id FROM printers WHERE folded = ?");
  if (!q.Bind(1, Fold(printerName)).Row()) return Fail(ERROR_INVALID_PRINTER_NAME);
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queueState[q.Int(0)] = {status, jobs};
  return TRUE;
}

const char* VlmPrinterNameFault(LPCWSTR printerName) {
  const std::u16string name(printerName ? printerName : u"");
  if (name.empty()) return "a printer needs a name";
  if (name.size() > 220) return "a printer name has at most 220 characters";
  for (char16_t c : name) {
    // A backslash separates a server from its printer, a comma the printer
    // from its driver and port in a printer's full name.
    if (c == u'\\') return "a printer name cannot hold a backslash (\\), which separates a server's name from its printer's";
    if (c == u',') return "a printer name cannot hold a comma, which separates a printer's name from its driver's";
    if (c == u'!') return "a printer name cannot hold an exclamation mark";
    if (c < 0x20) return "a printer name cannot hold a control character";
  }
  return nullptr;
}

BOOL VlmAddPrinter(const VlmPrinterSetup* setup) {
  if (!setup || !setup->printerName || !setup->driverName) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::u16string name(setup->printerName);
  if (VlmPrinterNameFault(name.c_str())) return Fail(ERROR_INVALID_PRINTER_NAME);
  // The database lock is released before the registry is touched.
  {
  DbSession s;
  if (!s.db() || !s.Begin()) return Fail(s.FailureCode(ERROR_CANTOPEN));
  Stmt exists(s.db(), "SELECT 1 FROM printers WHERE folded = ?");
  if (exists.Bind(1, Fold(name)).Row()) {
    s.Rollback();
    return Fail(ERROR_PRINTER_ALREADY_EXISTS);
  }
  DriverRow driver;
  if (!FindDriver(s, setup->driverName, &driver)) {
    s.Rollback();
    return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  }
  Stmt ins(s.db(), "INSERT INTO printers(name, folded, driver, port, attributes) VALUES (?, ?, ?, ?, ?)");
  ins.Bind(1, name)
      .Bind(2, Fold(name))
      .Bind(3, std::u16string(setup->driverName))
      .Bind(4, std::u16string(setup->portName ? setup->portName : u""))
      .Bind(5, setup->attributes);
  if (!ins.Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  if (!s.Commit()) return Fail(ERROR_CANTWRITE);
  }
  RegisterLocalPrinterKey(name, true);
  return TRUE;
}

BOOL VlmDeletePrinter(LPCWSTR printerName) {
  if (!printerName) return Fail(ERROR_INVALID_PARAMETER);
  {
  DbSession s;
  if (!s.db() || !s.Begin()) return Fail(s.FailureCode(ERROR_CANTOPEN));
  Stmt q(s.db(), "SELECT id FROM printers WHERE folded = ?");
  if (!q.Bind(1, Fold(printerName)).Row()) {
    s.Rollback();
    return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  int64_t id = q.Int(0);
  Stmt dd(s.db(), "DELETE FROM printer_data WHERE printer = ?");
  Stmt dp(s.db(), "DELETE FROM printers WHERE id = ?");
  if (!dd.Bind(1, id).Run() || !dp.Bind(1, id).Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  if (!s.Commit()) return Fail(ERROR_CANTWRITE);
  }
  RegisterLocalPrinterKey(printerName, false);
  return TRUE;
}

BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (!name || !*name) return Fail(ERROR_INVALID_PRINTER_NAME);
  ACCESS_MASK access = defaults && defaults->DesiredAccess ? defaults->DesiredAccess : PRINTER_ACCESS_USE;
  if (access & GENERIC_ALL) access |= PRINTER_ALL_ACCESS;
  BOOL xcvResult = FALSE;
  if (OpenXcvName(name, access, printer, &xcvResult)) return xcvResult;
  DbSession s;
  if (!s.db()) return Fail(s.FailureCode(ERROR_CANTOPEN));
  Stmt q(s.db(), "SELECT id FROM printers WHERE folded = ?");
  if (!q.Bind(1, Fold(name)).Row()) return Fail(ERROR_INVALID_PRINTER_NAME);
  if ((access & PRINTER_ACCESS_ADMINISTER) && !g_userIsAdmin) return Fail(ERROR_ACCESS_DENIED);
  auto state = std::make_shared<OpenPrinterState>(OpenPrinterState{q.Int(0), s.generation(), access, {}, {}});
  HANDLE h = Printers().Add(state);
  if (!h) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *printer = h;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) { return Printers().Remove(printer) ? TRUE : Fail(ERROR_INVALID_HANDLE); }

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
  if (!needed || !returned) return Fail(RPC_X_NULL_REF_POINTER);
  *needed = 0;
  *returned = 0;
  if (level != 4 && level != 5) return Fail(ERROR_INVALID_LEVEL);
  if (name && *name) return Fail(ERROR_INVALID_NAME);
  std::vector<PrinterRow> rows;
  if (flags & PRINTER_ENUM_LOCAL) {
    DbSession s;
    if (!s.db()) return Fail(s.FailureCode(ERROR_CANTOPEN));
    Stmt q(s.db(), "SELECT name, port, attributes FROM printers ORDER BY folded");
    while (q.Row()) {
      PrinterRow row;
      row.name = q.Text(0);
      row.port = q.Text(1);
      row.attributes = static_cast<DWORD>(q.Int(2));
      rows.push_back(std::move(row));
    }
  }
  const size_t record = level == 4 ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_5W);
  size_t bytes = rows.size() * record;
  for (const PrinterRow& r : rows) bytes += (r.name.size() + 1 + (level == 5 ? r.port.size() + 1 : 0)) * 2;
  *needed = DWORD(bytes);
  if (bytes && (!buffer || size < bytes)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  TailStrings strings(buffer, bytes);
  for (size_t i = 0; i < rows.size(); ++i) {
    LPWSTR name = strings.Place(rows[i].name);
    if (level == 4)
      reinterpret_cast<PRINTER_INFO_4W*>(buffer)[i] = PRINTER_INFO_4W{name, nullptr, rows[i].attributes};
    else
      reinterpret_cast<PRINTER_INFO_5W*>(buffer)[i] =
          PRINTER_INFO_5W{name, strings.Place(rows[i].port), rows[i].attributes, 15000, 45000};
  }
  *returned = DWORD(rows.size());
  return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  PrinterRow row;
  std::string devmode;
  {
    DbSession s;
    const bool withDevMode = level == 2 || level == 8;
    // The printer and its default settings as one commit left them.
    std::optional<ReadSnapshot> snapshot;
    if (withDevMode) snapshot.emplace(s);
    if (DWORD rc = ResolvePrinter(s, printer, &row, nullptr)) return Fail(rc);
    if (withDevMode) devmode = PrinterDefaultDevMode(s, row.id);
  }
  if (level == 4 || level == 5) return GetPrinterInfo4Or5(row, level, buffer, size, needed);
  if (level == 8 || level == 9) {
    // Level 8: the printer's global default; 9: the calling user's own. Both
    // records hold only the DEVMODE pointer, which points behind them.
    const std::string own = level == 9 ? UserDevMode(row.name) : devmode;
    static_assert(sizeof(PRINTER_INFO_8W) == sizeof(PRINTER_INFO_9W));
    const DWORD bytes = static_cast<DWORD>(sizeof(PRINTER_INFO_9W) + own.size());
    if (!FitsOrFail(buffer, size, bytes, needed)) return FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_9W*>(buffer);
    info->pDevMode = nullptr;
    if (!own.empty()) {
      std::memcpy(buffer + sizeof(PRINTER_INFO_9W), own.data(), own.size());
      info->pDevMode = reinterpret_cast<DEVMODEW*>(buffer + sizeof(PRINTER_INFO_9W));
    }
    return TRUE;
  }
  if (level == 1) {
    Packer pk(buffer, sizeof(PRINTER_INFO_1W));
    size_t desc = pk.Add(row.name + u"," + row.driver + u",");
    size_t nm = pk.Add(row.name);
    size_t comment = pk.Add(u"");
    if (!FitsOrFail(buffer, size, pk.needed(), needed)) return FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer);
    info->Flags = PRINTER_ENUM_ICON8;
    info->pDescription = pk.Place(desc);
    info->pName = pk.Place(nm);
    info->pComment = pk.Place(comment);
    pk.WriteStrings();
    return TRUE;
  }
  if (level == 2) {
    Packer pk(buffer, sizeof(PRINTER_INFO_2W));
    size_t nm = pk.Add(row.name), share = pk.Add(u""), port = pk.Add(row.port), drv = pk.Add(row.driver),
           comment = pk.Add(u""), location = pk.Add(u""), sep = pk.Add(u""), proc = pk.Add(u"winprint"),
           type = pk.Add(u"RAW"), params = pk.Add(u"");
    // The default DEVMODE rides in the buffer as a run of 16-bit units.
    if (devmode.size() % 2) devmode.push_back('\0');
    size_t dm = devmode.empty() ? 0 : pk.Add(std::u16string(reinterpret_cast<const char16_t*>(devmode.data()),
                                                            devmode.size() / 2));
    if (!FitsOrFail(buffer, size, pk.needed(), needed)) return FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
    std::memset(info, 0, sizeof *info);
    info->pServerName = nullptr;  // a local printer
    info->pPrinterName = pk.Place(nm);
    info->pShareName = pk.Place(share);
    info->pPortName = pk.Place(port);
    info->pDriverName = pk.Place(drv);
    info->pComment = pk.Place(comment);
    info->pLocation = pk.Place(location);
    info->pDevMode = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(pk.Place(dm));
    info->pSepFile = pk.Place(sep);
    info->pPrintProcessor = pk.Place(proc);
    info->pDatatype = pk.Place(type);
    info->pParameters = pk.Place(params);
    info->Attributes = row.attributes;
    info->Priority = 1;
    QueueState(row.id, &info->Status, &info->cJobs);
    pk.WriteStrings();
    return TRUE;
  }
  return Fail(ERROR_INVALID_LEVEL);
}

BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                       LPDWORD needed) {
  PrinterRow row;
  DriverRow driver;
  {
    DbSession s;
    ReadSnapshot snapshot(s);  // the printer and its driver's record in one read
    if (DWORD rc = ResolvePrinter(s, printer, &row, nullptr)) return Fail(rc);
    if (environment && !EqualsNoCase(environment, kEnvironment)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (level == 2 || level == 3) {
      if (!FindDriver(s, row.driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    }
  }
  if (level == 1) {
    Packer pk(buffer, sizeof(DRIVER_INFO_1W));
    size_t nm = pk.Add(row.driver);
    if (!FitsOrFail(buffer, size, pk.needed(), needed)) return FALSE;
    reinterpret_cast<DRIVER_INFO_1W*>(buffer)->pName = pk.Place(nm);
    pk.WriteStrings();
    return TRUE;
  }
  if (level != 2 && level != 3) return Fail(ERROR_INVALID_LEVEL);
  Packer pk(buffer, level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  size_t nm = pk.Add(row.driver), env = pk.Add(kEnvironment), drv = pk.Add(driver.driverPath),
         data = pk.Add(driver.dataFile), config = pk.Add(driver.configFile);
  size_t help = 0, deps = 0, type = 0;
  if (level == 3) {
    help = pk.Add(driver.helpFile);
    // The list ends with an empty name: the final terminator comes from Add.
    deps = pk.Add(driver.dependentFiles);
    type = pk.Add(driver.defaultDataType);
  }
  if (!FitsOrFail(buffer, size, pk.needed(), needed)) return FALSE;
  if (level == 2) {
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer);
    *info = DRIVER_INFO_2W{3, pk.Place(nm), pk.Place(env), pk.Place(drv), pk.Place(data), pk.Place(config)};
  } else {
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer);
    *info = DRIVER_INFO_3W{3,
                           pk.Place(nm),
                           pk.Place(env),
                           pk.Place(drv),
                           pk.Place(data),
                           pk.Place(config),
                           pk.Place(help),
                           pk.Place(deps),
                           nullptr,
                           pk.Place(type)};
  }
  pk.WriteStrings();
  return TRUE;
}

BOOL AddPrinterDriverW(LPWSTR server, DWORD level, LPBYTE driverInfo) {
  if (server && server[0] != 0) return Fail(ERROR_INVALID_NAME);
  if (!driverInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 2 && level != 3) return Fail(ERROR_INVALID_LEVEL);
  // DRIVER_INFO_3W begins with the fields of DRIVER_INFO_2W.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo);
  const auto* info3 = level == 3 ? reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo) : nullptr;
  if (!info->pName || !info->pName[0] || !info->pDriverPath || !info->pDriverPath[0] || !info->pDataFile ||
      !info->pDataFile[0] || !info->pConfigFile || !info->pConfigFile[0])
    return Fail(ERROR_INVALID_PARAMETER);
  if (info->pEnvironment && !EqualsNoCase(info->pEnvironment, kEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  const std::u16string name(info->pName);
  std::u16string dependent;
  if (info3 && info3->pDependentFiles)
    dependent = WindowsPath(std::u16string(info3->pDependentFiles, ListLength(info3->pDependentFiles)));
  DbSession s;
  if (!s.db() || !s.Begin()) return Fail(s.FailureCode(ERROR_CANTOPEN));
  Stmt put(s.db(),
           "INSERT OR REPLACE INTO printer_drivers(name, folded, driver_path, data_file, config_file, help_file,"
           " dependent_files, default_data_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  put.Bind(1, name)
      .Bind(2, Fold(name))
      .Bind(3, WindowsPath(info->pDriverPath))
      .Bind(4, WindowsPath(info->pDataFile))
      .Bind(5, WindowsPath(info->pConfigFile))
      .Bind(6, WindowsPath(info3 ? info3->pHelpFile : nullptr))
      .Bind(7, dependent)
      .Bind(8, std::u16string(info3 && info3->pDefaultDataType ? info3->pDefaultDataType : u""));
  if (!put.Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  if (!s.Commit()) return Fail(ERROR_CANTWRITE);
  return TRUE;
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  DWORD wideNeeded = 0;
  GetPrinterW(printer, 1, nullptr, 0, &wideNeeded);
  if (wideNeeded == 0) return FALSE;
  std::vector<BYTE> wide(wideNeeded);
  if (!GetPrinterW(printer, 1, wide.data(), wideNeeded, &wideNeeded)) return FALSE;
  const auto* w = reinterpret_cast<const PRINTER_INFO_1W*>(wide.data());
  auto ansi = [](LPCWSTR text) {
    std::string out;
    if (!text) return out;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(size_t(n));
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;  // with its NUL
  };
  const std::string texts[3] = {ansi(w->pDescription), ansi(w->pName), ansi(w->pComment)};
  DWORD total = sizeof(PRINTER_INFO_1A);
  for (const std::string& t : texts) total += DWORD(t.size());
  if (needed) *needed = total;
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* out = reinterpret_cast<PRINTER_INFO_1A*>(buffer);
  out->Flags = w->Flags;
  char* at = reinterpret_cast<char*>(buffer + sizeof(PRINTER_INFO_1A));
  LPSTR* slots[3] = {&out->pDescription, &out->pName, &out->pComment};
  for (int i = 0; i < 3; ++i) {
    if (texts[i].empty()) {
      *slots[i] = nullptr;
      continue;
    }
    std::memcpy(at, texts[i].data(), texts[i].size());
    *slots[i] = at;
    at += texts[i].size();
  }
  return TRUE;
}
