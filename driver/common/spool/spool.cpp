// Thin spooler helpers: printer information by selector, printer data by
// handle or name, the registry name of a printer and the connection test.
#include "spool/spool.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies a text of at most (size / 2 - 1) characters, always terminated.
BOOL CopyText(LPCWSTR text, void* out, DWORD size) {
  // `size` counts bytes, so 8 bytes hold three characters and the NUL. A null text is a failure
  // and leaves `out` as it was.
  if (!text || size < sizeof(WCHAR)) return FALSE;
  lstrcpynW(static_cast<LPWSTR>(out), text, static_cast<int>(size / sizeof(WCHAR)));
  return TRUE;
}

BOOL CopyDword(DWORD value, void* out, DWORD size) {
  if (size < sizeof(DWORD)) return FALSE;
  // Copied as bytes because the caller's buffer need not be aligned for a DWORD.
  std::memcpy(out, &value, sizeof value);
  return TRUE;
}

// A spooler record read whole through `read` (a GetPrinterW or
// GetPrinterDriverW call on a buffer), into a buffer of the size the spooler
// names. Each call reads the printer from the store again, and a job reads
// its printer's records some fifty times: the size the spooler named last
// for the kind of record is offered first, and only a record that has grown
// since (or the first of its kind) takes a call asking its size.
template <typename Read>
bool ReadRecord(std::vector<BYTE>* out, std::atomic<DWORD>* lastSize, Read read) {
  DWORD needed = 0;
  // The remembered size is only a hint and guards no other data, so relaxed ordering is enough: a
  // stale value costs at most another spooler call.
  const DWORD offered = lastSize ? lastSize->load(std::memory_order_relaxed) : 0;
  if (offered != 0) {
    out->assign(offered, 0);
    if (read(out->data(), offered, &needed)) {
      if (needed == 0 || needed > offered) return false;
      out->resize(needed);  // the record and its texts lie in the bytes the spooler names
      lastSize->store(needed, std::memory_order_relaxed);
      return true;
    }
    // Only a record too big for the offer goes on to the second read. A needed size that is no
    // larger than the offer would contradict the error, so it ends here instead of repeating the
    // same call.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= offered) return false;
  } else if (read(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    return false;
  }
  out->assign(needed, 0);
  // There is one try at the named size; a record that grows between the two calls makes the read
  // fail, and the caller sees false.
  if (!read(out->data(), needed, &needed)) return false;
  // The buffer's size is remembered, not `needed`, because the call just made may have overwritten
  // `needed`.
  if (lastSize) lastSize->store(static_cast<DWORD>(out->size()), std::memory_order_relaxed);
  return true;
}

// The size the spooler named last for each level of each kind of record.
std::atomic<DWORD> g_printerLevelSize[10], g_driverLevelSize[10];
// Levels from 10 up have no slot; ReadRecord then gets null and asks the spooler for the size each
// time.
std::atomic<DWORD>* LastSize(std::atomic<DWORD> (&sizes)[10], DWORD level) {
  return level < 10 ? &sizes[level] : nullptr;
}

// A PRINTER_INFO level.
bool ReadPrinterLevel(HANDLE printer, DWORD level, std::vector<BYTE>* out) {
  return ReadRecord(out, LastSize(g_printerLevelSize, level), [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(printer, level, buffer, size, needed) != FALSE;
  });
}

bool ReadDriverLevel(HANDLE printer, DWORD level, std::vector<BYTE>* out) {
  return ReadRecord(out, LastSize(g_driverLevelSize, level), [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed) != FALSE;
  });
}

bool ReadDriverInfo3(HANDLE printer, std::vector<BYTE>* out) { return ReadDriverLevel(printer, 3, out); }

// A printer handle for the call: the caller's, or one opened by name.
class PrinterRef {
 public:
  // A given handle wins and the name is then ignored. With access 0 no defaults are passed, so the
  // spooler grants its default rights. When neither works, get() returns null, which callers must
  // check.
  PrinterRef(HANDLE printer, LPCWSTR name, ACCESS_MASK access) : handle_(printer) {
    if (!handle_ && name) {
      PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
      if (OpenPrinterW(const_cast<LPWSTR>(name), &handle_, access ? &defaults : nullptr)) owned_ = true;
      else handle_ = nullptr;
    }
  }
  ~PrinterRef() {
    // Only a handle opened here is closed; the caller's stays open.
    if (owned_) ClosePrinter(handle_);
  }
  // A copy would close the same handle a second time.
  PrinterRef(const PrinterRef&) = delete;
  PrinterRef& operator=(const PrinterRef&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
};

}  // namespace

// Returns a Win32 error code, not a BOOL, and `out` is to be used only with ERROR_SUCCESS. Leading
// backslashes are dropped first. A name such as "CSR|srv\Laser" then gives "srv\" followed by the
// "Printer Driver" value of that printer's key; other names get `prefix` and a backslash in front
// unless they already have them. `capacity` counts characters.
DWORD UdcGetCsrPrinterKey(LPCWSTR printerName, LPCWSTR prefix, LPWSTR out, DWORD capacity) {
  if (!printerName || !out) return ERROR_INVALID_PARAMETER;
  while (*printerName == u'\\') ++printerName;
  std::u16string name(printerName);
  if (name.rfind(u"CSR|", 0) == 0) {
    std::u16string rest = name.substr(4);
    // The first backslash ends the server name; what follows it is the printer's key name.
    size_t slash = rest.find(u'\\');
    if (slash == std::u16string::npos) return ERROR_INVALID_PARAMETER;
    std::u16string server = rest.substr(0, slash), printer = rest.substr(slash + 1);
    WCHAR keyPath[1024];
    const LPCWSTR texts[2] = {server.c_str(), printer.c_str()};
    if (VlmSubstituteW(keyPath, 1024,
                       u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering "
                       u"Print Provider\\Servers\\%s\\Printers\\%s",
                       texts, 2) < 0)
      return ERROR_INSUFFICIENT_BUFFER;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    // Room for the server, the backslash and at least one more character; this also keeps the
    // subtraction for `bytes` below from wrapping around.
    if (capacity < server.size() + 2) {
      RegCloseKey(key);
      return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, server.c_str(), server.size() * sizeof(WCHAR));
    out[server.size()] = u'\\';
    // The registry call counts bytes: a capacity of 20 with a server of 3 characters leaves 16
    // characters, or 32 bytes.
    DWORD bytes = static_cast<DWORD>((capacity - server.size() - 1) * sizeof(WCHAR));
    DWORD type = 0;
    rc = RegQueryValueExW(key, u"Printer Driver", nullptr, &type, reinterpret_cast<LPBYTE>(out + server.size() + 1),
                          &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    out[capacity - 1] = 0;  // a stored text without its terminator stays inside the buffer
    return ERROR_SUCCESS;
  }
  std::u16string result;
  std::u16string pre = prefix ? prefix : u"";
  // The backslash must follow the prefix directly: with prefix "Pr", "Pr\Laser" stays as it is,
  // but "Printer" becomes "Pr\Printer". The length test comes first so that the index stays inside
  // the name.
  if (pre.empty() || (name.size() > pre.size() && name.compare(0, pre.size(), pre) == 0 && name[pre.size()] == u'\\'))
    result = name;
  else
    result = pre + u"\\" + name;
  if (result.size() + 1 > capacity) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return ERROR_SUCCESS;
}

// Maps the reported version to a class number: 5.0 gives 103, 5.2 gives 105 and other 5.x give
// 104. The result is -1 both when the query fails and for major versions other than 4 and 5, so -1
// does not by itself mean an error.
LONG UdcOsVersion() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return -1;
  const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
  if (major == 4) {
    if (info.dwPlatformId == 1) return minor == 0 ? 2 : 3;  // the 9x platform
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return 102;
    return -1;
  }
  if (major == 5) {
    if (minor == 0) return 103;
    if (minor == 2) return 105;
    return 104;
  }
  return -1;
}

// Takes a printer to be a connection when the machine's own printer list has no key for it. TRUE
// needs exactly "not found"; another failure, such as denied access, gives FALSE, as does a
// printer whose record cannot be read.
BOOL UdcIsPrinterConnection(HANDLE printer) {
  std::vector<BYTE> info;
  if (!ReadPrinterLevel(printer, 2, &info)) return FALSE;
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  if (!p2->pPrinterName) return FALSE;
  std::u16string name(p2->pPrinterName);
  if (name.size() > 259) name.resize(259);
  // A backslash separates keys in a registry path, so it cannot be part of a key name.
  // "\\srv\Laser" is looked up as ",,srv,Laser".
  for (auto& c : name)
    if (c == u'\\') c = u',';
  std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name;
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc == ERROR_FILE_NOT_FOUND;
}

// `size` is in bytes. Class 102 appends "\2", classes 103 and 104 append "\3", and others,
// including -1 and 105, leave the directory as the spooler gave it.
BOOL UdcGetDriverDirectory(LPWSTR out, DWORD size, LONG osClass) {
  if (!out || size < sizeof(WCHAR)) return FALSE;
  std::memset(out, 0, size);
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(out), size, &needed)) return FALSE;
  const DWORD chars = size / sizeof(WCHAR);
  const DWORD len = static_cast<DWORD>(lstrlenW(out));
  // The suffix takes two characters and the NUL one: with room for 10, a directory of 7 characters
  // just fits and one of 8 fails, whether or not the class adds a suffix.
  if (len + 2 >= chars) return FALSE;  // fewer than 2 free characters
  if (osClass == 102) lstrcatW(out, u"\\2");
  if (osClass == 103 || osClass == 104) lstrcatW(out, u"\\3");
  return TRUE;
}

// The selector decides both the spooler record to read and the type written to `out`: a text, a
// DWORD or a DEVMODE. The buffer is zeroed first, so most failures leave it empty. `size` must be
// its true size in bytes.
BOOL UdcGetPrinterInfo(HANDLE printer, LPCWSTR printerName, void* out, DWORD size, LONG selector) {
  if (!out) return FALSE;
  std::memset(out, 0, size);
  // The driver directory does not depend on a printer, so these selectors are answered before one
  // is opened and work without a handle or name.
  switch (selector) {
    case kInfoDriverDir:
      return UdcGetDriverDirectory(static_cast<LPWSTR>(out), size, -1);
    case kInfoDriverDirVersioned:
    case kInfoDriverDirVersioned3:
    case kInfoDriverDirVersioned100:
      return UdcGetDriverDirectory(static_cast<LPWSTR>(out), size, 103);
    default:
      break;
  }
  PrinterRef ref(printer, printerName, 0);
  if (!ref.get()) return FALSE;
  std::vector<BYTE> info;
  switch (selector) {
    // The printer's name and its port from the levels that carry them
    // without its default settings, which level 2 reads from the store too.
    case kInfoPrinterName:
    case kInfoPortName: {
      const bool port = selector == kInfoPortName;
      if (!ReadPrinterLevel(ref.get(), port ? 5 : 4, &info)) return FALSE;
      return CopyText(port ? reinterpret_cast<const PRINTER_INFO_5W*>(info.data())->pPortName
                           : reinterpret_cast<const PRINTER_INFO_4W*>(info.data())->pPrinterName,
                      out, size);
    }
    case kInfoDriverName:
    case kInfoDriverName11:
    case kInfoPrintProcessor:
    case kInfoDevMode:
    case kInfoAttributes2: {
      if (!ReadPrinterLevel(ref.get(), 2, &info)) return FALSE;
      const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
      if (selector == kInfoDriverName || selector == kInfoDriverName11) return CopyText(p->pDriverName, out, size);
      if (selector == kInfoPrintProcessor) return CopyText(p->pPrintProcessor, out, size);
      if (selector == kInfoAttributes2) return CopyDword(p->Attributes, out, size);
      // The default DEVMODE: at most the buffer and at most what it announces,
      // and never more than the spooler handed out.
      if (!p->pDevMode) return FALSE;
      // The spooler's pointers lead into the same buffer as the record, so the distance from its
      // start tells how much is left: a DEVMODE at offset 800 of a 1,000-byte record has 200
      // bytes.
      const BYTE* dm = reinterpret_cast<const BYTE*>(p->pDevMode);
      const size_t available = info.size() - static_cast<size_t>(dm - info.data());
      // dmSize and dmDriverExtra lie before dmFields, so this much must be present before they are
      // read.
      if (available < offsetof(DEVMODEW, dmFields)) return FALSE;
      size_t n = size_t{p->pDevMode->dmSize} + p->pDevMode->dmDriverExtra;
      if (n > size) n = size;
      if (n > available) n = available;
      // A buffer smaller than the DEVMODE gets its first bytes and still TRUE, so the caller must
      // compare the announced sizes with its own.
      std::memcpy(out, dm, n);
      return TRUE;
    }
    case kInfoAttributes4:
    case kInfoAttributes5:
      if (!ReadPrinterLevel(ref.get(), selector == kInfoAttributes4 ? 4 : 5, &info)) return FALSE;
      return CopyDword(selector == kInfoAttributes4 ? reinterpret_cast<const PRINTER_INFO_4W*>(info.data())->Attributes
                                                    : reinterpret_cast<const PRINTER_INFO_5W*>(info.data())->Attributes,
                       out, size);
    case kInfoHelpFile:
    case kInfoDataFile: {
      if (!ReadDriverInfo3(ref.get(), &info)) return FALSE;
      const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
      return CopyText(selector == kInfoHelpFile ? d->pHelpFile : d->pDataFile, out, size);
    }
    default:
      return FALSE;
  }
}

BOOL UdcGetPrinterData(HANDLE printer, LPCWSTR printerName, LPCWSTR valueName, void* buffer, DWORD size,
                       DWORD* needed) {
  DWORD need = 0;
  // Stays the result when no handle was given and none could be opened by name.
  DWORD rc = ERROR_INVALID_HANDLE;
  {
    PrinterRef ref(printer, printerName, 0);
    if (ref.get()) {
      DWORD type = 0;
      rc = GetPrinterDataW(ref.get(), const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size, &need);
    }
  }
  // Written on failure too, so a caller whose buffer was too small can learn the size to allocate.
  if (needed) *needed = need;
  return rc == ERROR_SUCCESS;
}

BOOL UdcSetPrinterData(HANDLE printer, LPCWSTR printerName, LPCWSTR valueName, DWORD type, const void* data,
                       DWORD size) {
  // The access asked for applies only when the printer is opened by name; a handle passed in must
  // already carry the right to write printer data.
  PrinterRef ref(printer, printerName, PRINTER_ALL_ACCESS);
  if (!ref.get()) return FALSE;
  return SetPrinterDataW(ref.get(), const_cast<LPWSTR>(valueName), type,
                         static_cast<LPBYTE>(const_cast<void*>(data)), size) == ERROR_SUCCESS;
}

// Returns the characters written without the NUL; 0 stands for failure as well as for an empty
// text. `outBytes` is in bytes, a negative `length` means a NUL-terminated text, and code page -1
// selects the ANSI one.
int UdcMultiByteToWide(LPCSTR text, int length, LPWSTR out, DWORD outBytes, UINT codePage) {
  if (!out || outBytes < sizeof(WCHAR)) return 0;
  std::memset(out, 0, outBytes);
  if (!text) return 0;
  const UINT cp = codePage == static_cast<UINT>(-1) ? CP_ACP : codePage;
  const int chars = static_cast<int>(outBytes / sizeof(WCHAR));
  // The text is converted whole into a temporary buffer and cut afterwards, because the conversion
  // fails on a buffer that is too small instead of filling it.
  int whole = MultiByteToWideChar(cp, 0, text, length, nullptr, 0);
  if (whole <= 0) return 0;
  std::vector<WCHAR> tmp(static_cast<size_t>(whole));
  MultiByteToWideChar(cp, 0, text, length, tmp.data(), whole);
  // With "abc", length -1 and 6 bytes of output, 4 characters come back, 3 remain without the NUL,
  // and 2 are copied to leave room for the terminator.
  if (length < 0 && whole > 0 && tmp[static_cast<size_t>(whole) - 1] == 0) --whole;  // the converted terminator
  int n = whole < chars - 1 ? whole : chars - 1;
  std::memcpy(out, tmp.data(), static_cast<size_t>(n) * sizeof(WCHAR));
  out[chars - 1] = 0;
  return n;
}

// Turns a null handle or vector into false before ReadRecord would use them. On success the
// record's pointers lead into `out`, so they hold only while the vector is neither resized nor
// destroyed.
bool UdcReadPrinterLevel(HANDLE printer, DWORD level, std::vector<BYTE>* out) {
  return printer && out && ReadPrinterLevel(printer, level, out);
}

bool UdcReadDriverLevel(HANDLE printer, DWORD level, std::vector<BYTE>* out) {
  return printer && out && ReadDriverLevel(printer, level, out);
}
