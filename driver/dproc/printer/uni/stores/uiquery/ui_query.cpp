/*
 * Answers questions about a printer from four sources: the spooler, the model description, the
 * registry and the file system. Per-user settings take one path: the printer and driver names are
 * read first, they and the maker form a key path, and the key is opened, used and closed within
 * the same call. Failures become a default, an empty result or FALSE, so callers need no error
 * codes. Insert-sheet lists are handed out as two global heap blocks, the list and its rows, which
 * the caller owns. Folder tests work by trying the operation, and the overlay check stores its
 * outcome in the DevOption for the later readable and writable questions.
 */
#include "stores/uiquery/ui_query.h"

#include <cstring>
#include <vector>

#include "model/device_description.h"
#include "records/devoption.h"
#include "stores/localize/builders.h"
#include "records/oemdev.h"
#include "spool/port_address.h"
#include "spool/spool.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

constexpr DWORD kKeyPathChars = 1024;

// Needs a capacity of at least 1, since the terminator is written even when nothing is copied. A
// null text gives an empty one; with capacity 4, "Laser" becomes "Las".
void CopyCut(LPWSTR out, DWORD capacity, LPCWSTR text) {
  DWORD i = 0;
  for (; text && text[i] && i + 1 < capacity; ++i) out[i] = text[i];
  out[i] = 0;
}

DWORD ModelExcelJobCtrlDefault() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc ? static_cast<DWORD>(desc->ExcelJobCtrlDefault) : 0;
}

// The printer's per-user key, opened (or with `create` created) for `access`.
LONG OpenPrinterUserKey(HANDLE printer, LPCWSTR maker, BOOL create, HKEY* key) {
  // Both names are part of the key path, so failing to read either one ends in
  // ERROR_INVALID_PARAMETER before the registry is touched. On success the caller must close the
  // key.
  WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {}, path[kKeyPathChars];
  if (!maker || !GetPrinterNameText(printer, printerName, MAX_PATH) ||
      !GetDriverNameText(printer, driverName, MAX_PATH) ||
      !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, kKeyPathChars))
    return ERROR_INVALID_PARAMETER;
  return OpenThreadUserRegKey(create, path, key);
}

BOOL ReadDword(HKEY key, LPCWSTR name, DWORD* value) {
  // The data goes into a local first, so a missing value, another type or a wrong size leaves the
  // caller's *value as it was. QueryExcelJobCtrl relies on this to keep the model's default.
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    return FALSE;
  *value = data;
  return TRUE;
}

// The key of insert-sheet list `number`: "...\InterSheetList<number>".
LONG OpenInterSheetKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, int number, HKEY* key) {
  WCHAR base[kKeyPathChars], path[kKeyPathChars];
  // The base path is given 32 units less than the full buffer, which leaves room for the
  // "\InterSheetList" suffix of 15 units, the number and the terminator.
  if (!maker || !printerName || !driverName || number < 1 || number > kInterSheetListCount ||
      !UdcGetUserPrinterKeyPath(maker, driverName, printerName, base, kKeyPathChars - 32))
    return ERROR_INVALID_PARAMETER;
  // The path holds at most kKeyPathChars units, as the formatter cuts its output.
  if (wsprintfW(path, u"%s\\InterSheetList%d", base, number) <= 0) return ERROR_INVALID_PARAMETER;
  // Loading opens the key the way saving does, so a list is read from where it is stored.
  return OpenThreadUserRegKey(TRUE, path, key);
}

// Index 1 gives "ISPageListData1". The longest DWORD has ten digits, so the name takes at most 24
// units and the terminator, within the 32.
void PageValueName(WCHAR (&name)[32], DWORD index) { wsprintfW(name, u"ISPageListData%u", index); }

}  // namespace

// ---- printer and driver ---------------------------------------------------------------------------

BOOL GetPrinterNameText(HANDLE printer, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return FALSE;
  buffer[0] = 0;
  std::vector<BYTE> info;
  if (!UdcReadPrinterLevel(printer, 1, &info)) return FALSE;
  CopyCut(buffer, capacity, reinterpret_cast<const PRINTER_INFO_1W*>(info.data())->pName);
  return TRUE;
}

BOOL GetDriverNameText(HANDLE printer, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return FALSE;
  // Clears the whole capacity, not just the first unit, so capacity must be the true size of the
  // buffer in characters.
  std::memset(buffer, 0, capacity * sizeof(WCHAR));
  std::vector<BYTE> info;
  if (!UdcReadDriverLevel(printer, 1, &info)) return FALSE;
  CopyCut(buffer, capacity, reinterpret_cast<const DRIVER_INFO_1W*>(info.data())->pName);
  return TRUE;
}

BOOL IsPrinterConnection(HANDLE printer) { return UdcIsPrinterConnection(printer); }

BOOL IsRawOnlyPrinter(HANDLE printer) {
  std::vector<BYTE> info;
  if (!UdcReadPrinterLevel(printer, 2, &info)) return FALSE;
  return (reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) ? 1 : 0;
}

BOOL ReadDefaultOEMDEV(HANDLE printer, OEMDEV* out) {
  if (!printer) return FALSE;
  std::vector<BYTE> data(kOemDevSize + 1);
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"DefaultOEMDEV";
  // One byte more than the record, so a longer value is told from an exact one.
  if (GetPrinterDataW(printer, name, &type, data.data(), kOemDevSize + 1, &needed) != ERROR_SUCCESS ||
      needed != kOemDevSize)
    return FALSE;
  // Without `out` the call is a plain test for whether a record of the right size is stored.
  if (out) std::memcpy(out, data.data(), kOemDevSize);
  return TRUE;
}

// ---- spreadsheet job control ------------------------------------------------------------------------

DWORD GetDefaultExcelJobCtrl(HANDLE printer) {
  DWORD type = 0, value = 0, needed = 0;
  WCHAR name[] = u"DefaultExcelJobCtrl";
  if (!printer || GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
                      ERROR_SUCCESS || needed != sizeof value)
    return ModelExcelJobCtrlDefault();
  // Any stored value other than 0 counts as 1, so 5 is reported as 1. The model's default above is
  // returned as it stands.
  return value != 0 ? 1 : 0;
}

BOOL QueryExcelJobCtrl(HANDLE printer, DWORD* value, LPCWSTR maker) {
  if (!value) return FALSE;
  *value = ModelExcelJobCtrlDefault();
  // The default is already in *value here, so a FALSE from either the key or the value still
  // leaves the caller something usable.
  HKEY key = nullptr;
  if (OpenPrinterUserKey(printer, maker, FALSE, &key) != ERROR_SUCCESS) return FALSE;
  const BOOL read = ReadDword(key, u"ExcelJobCtrl", value);
  RegCloseKey(key);
  return read;
}

DWORD GetExcelJobCtrl(HANDLE printer, LPCWSTR maker) {
  DWORD value = 0;
  // The result can be ignored because the query sets the value to the default before anything in
  // it can fail.
  QueryExcelJobCtrl(printer, &value, maker);
  return value;
}

BOOL CreateExcelJobCtrlKey(HANDLE printer, DWORD, LPCWSTR maker) {
  HKEY key = nullptr;
  if (OpenPrinterUserKey(printer, maker, TRUE, &key) != ERROR_SUCCESS) return FALSE;
  DWORD value = 0;
  // FALSE does not mean that the key is missing: a key created just now holds no "ExcelJobCtrl"
  // yet, so the read fails although the key exists.
  const BOOL read = ReadDword(key, u"ExcelJobCtrl", &value);
  RegCloseKey(key);
  return read;
}

BOOL SetExcelJobCtrl(HANDLE printer, DWORD value, LPCWSTR maker) {
  HKEY key = nullptr;
  // Opens without creating, so for a new printer CreateExcelJobCtrlKey has to come first. The
  // value is stored unchanged, not reduced to 0 or 1.
  if (OpenPrinterUserKey(printer, maker, FALSE, &key) != ERROR_SUCCESS) return FALSE;
  const LONG rc =
      RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// ---- insert-sheet page lists ------------------------------------------------------------------------

InterSheetList* LoadCurrentUserInterSheetList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, int number,
                                              BOOL validOnly) {
  auto* list = static_cast<InterSheetList*>(GlobalAlloc(GPTR, sizeof(InterSheetList)));
  if (!list) return nullptr;
  HKEY key = nullptr;
  // From here on an unreadable part just stays zero in the list; only a failed allocation returns
  // null.
  if (OpenInterSheetKey(maker, printerName, driverName, number, &key) != ERROR_SUCCESS) return list;

  DWORD type = 0, size = sizeof list->name;
  WCHAR name[17] = {};
  if (RegQueryValueExW(key, u"InterSheetListName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    name[16] = 0;  // a name stored without its terminator is cut, never left open
    std::memcpy(list->name, name, sizeof name);
  }
  DWORD count = 0;
  if (!ReadDword(key, u"ISPageListNum", &count)) count = 0;
  if (count > kInterSheetListMaxRows) count = kInterSheetListMaxRows;

  if (count != 0) {
    // Sized for the stored count before any row is read, so it can be larger than the rows finally
    // kept; list->count tells how many are in use.
    auto* pages = static_cast<InterSheetPage*>(GlobalAlloc(GPTR, count * sizeof(InterSheetPage)));
    if (!pages) {
      RegCloseKey(key);
      GlobalFree(list);
      return nullptr;
    }
    DWORD taken = 0;
    // Stored rows are numbered from 1. The first one that is missing or has the wrong size ends
    // the list, and the rows read before it are kept.
    for (DWORD i = 1; i <= count; ++i) {
      WCHAR valueName[32];
      PageValueName(valueName, i);
      InterSheetPage page;
      DWORD pageType = 0, pageSize = sizeof page;
      if (RegQueryValueExW(key, valueName, nullptr, &pageType, reinterpret_cast<LPBYTE>(&page), &pageSize) !=
              ERROR_SUCCESS ||
          pageSize != sizeof page)
        break;
      // Skipping does not advance `taken`, so the kept rows close up. With four stored rows and
      // the second invalid, rows 1, 3 and 4 land in pages[0] to pages[2] and the count becomes 3.
      if (validOnly && page.wInvalid != 0) continue;
      pages[taken++] = page;
    }
    // The rows are a block of their own, set even when none was kept, so whoever frees the list
    // must free pages before it.
    list->pages = pages;
    list->count = taken;
  }
  DWORD tabType = 0, tabSize = sizeof list->TabPaper;
  // Read into a local and copied only at the exact size, so a shorter or longer value leaves the
  // list's tab settings zeroed.
  InterSheetTabPaper tab = {};
  if (RegQueryValueExW(key, u"TabSettingData", nullptr, &tabType, reinterpret_cast<LPBYTE>(&tab), &tabSize) ==
          ERROR_SUCCESS &&
      tabSize == sizeof tab)
    list->TabPaper = tab;
  RegCloseKey(key);
  return list;
}

BOOL SaveCurrentUserInterSheetList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, int number,
                                   const InterSheetList* list) {
  if (!list) return FALSE;
  HKEY key = nullptr;
  if (OpenInterSheetKey(maker, printerName, driverName, number, &key) != ERROR_SUCCESS) return FALSE;
  WCHAR name[17] = {};
  std::memcpy(name, list->name, sizeof name);
  name[16] = 0;
  // REG_SZ data includes its terminator: a name of 4 characters is stored as 5 units, 10 bytes.
  const DWORD nameBytes = static_cast<DWORD>((lstrlenW(name) + 1) * sizeof(WCHAR));
  bool ok = RegSetValueExW(key, u"InterSheetListName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), nameBytes) ==
            ERROR_SUCCESS;
  // The first failed write stops all later ones. As the count is written after the rows, a failure
  // here leaves the previously stored count in place, next to any rows already replaced.
  for (DWORD i = 0; ok && list->pages && i < list->count; ++i) {
    WCHAR valueName[32];
    PageValueName(valueName, i + 1);
    ok = RegSetValueExW(key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&list->pages[i]),
                        sizeof(InterSheetPage)) == ERROR_SUCCESS;
  }
  // A list without rows in memory is stored with count 0, whatever its count field says, so
  // loading does not look for rows.
  const DWORD count = list->pages ? list->count : 0;
  ok = ok && RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                            sizeof count) == ERROR_SUCCESS;
  ok = ok && RegSetValueExW(key, u"TabSettingData", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&list->TabPaper),
                            sizeof list->TabPaper) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok ? TRUE : FALSE;
}

InterSheetList* CopyInterSheetList(const InterSheetList* list) {
  if (!list) return nullptr;
  auto* copy = static_cast<InterSheetList*>(GlobalAlloc(GPTR, sizeof(InterSheetList)));
  if (!copy) return nullptr;
  *copy = *list;
  // The structure copy above also took the source's pointer. It is dropped before anything can
  // fail, so the two lists never share rows and each can be freed alone.
  copy->pages = nullptr;
  if (list->pages && list->count) {
    copy->pages = static_cast<InterSheetPage*>(GlobalAlloc(GPTR, list->count * sizeof(InterSheetPage)));
    if (!copy->pages) {
      GlobalFree(copy);
      return nullptr;
    }
    std::memcpy(copy->pages, list->pages, list->count * sizeof(InterSheetPage));
  } else {
    // Keeps the rule that a copy without rows has count 0, even if the source had a count but no
    // pages.
    copy->count = 0;
  }
  return copy;
}

// ---- system and user --------------------------------------------------------------------------------

LONG OsClassOf(DWORD platformId, DWORD major, DWORD minor) {
  if (platformId != VER_PLATFORM_WIN32_NT) return -1;
  if (major == 4) return 0;
  // Version 5.1 gives 2, and a minor above 2 falls into the "later" class 4. Majors below 4 end in
  // -1 on the next line.
  if (major == 5) return minor == 0 ? 1 : minor == 1 ? 2 : minor == 2 ? 3 : 4;
  return major > 5 ? 4 : -1;
}

LONG GetOSClass() {
  OSVERSIONINFOW v = {};
  // GetVersionExW needs the structure size filled in beforehand and fails otherwise.
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v)) return -1;
  return OsClassOf(v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion);
}

BOOL IsVistaOrLater() {
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion > 5;
}

LONG GetUserCountryCode() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, text, 16) <= 0) return 0;
  LONG value = 0;
  // Stops at the first character that is not a digit, the terminator included. The limit of nine
  // digits keeps the value at 999999999 or less, which fits a LONG.
  for (int i = 0; text[i] >= u'0' && text[i] <= u'9' && i < 9; ++i) value = value * 10 + (text[i] - u'0');
  return value;
}

BOOL IsUserMeasureInch() {
  WCHAR text[4] = {};
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_IMEASURE, text, 4) <= 0) return FALSE;
  return text[0] == u'1' && text[1] == 0;
}

// ---- folders ------------------------------------------------------------------------------------------

BOOL JoinPath(LPWSTR buffer, DWORD capacity, LPCWSTR folder, LPCWSTR name) {
  if (!buffer || capacity == 0 || !folder || !name) return FALSE;
  // Emptied before the lengths are taken, so neither folder nor name may lie in this buffer.
  buffer[0] = 0;
  const DWORD f = static_cast<DWORD>(lstrlenW(folder)), n = static_cast<DWORD>(lstrlenW(name));
  const bool slash = f >= 2 && folder[f - 1] != u'\\';
  // Summed in 64 bits so that long inputs cannot wrap, with 1 for the terminator. "C:\tmp" and
  // "a.txt" need 6 + 1 + 5 + 1 = 13 characters.
  if (static_cast<unsigned long long>(f) + (slash ? 1 : 0) + n + 1 > capacity) return FALSE;
  std::memcpy(buffer, folder, f * sizeof(WCHAR));
  DWORD at = f;
  if (slash) buffer[at++] = u'\\';
  std::memcpy(buffer + at, name, n * sizeof(WCHAR));
  buffer[at + n] = 0;
  return TRUE;
}

BOOL IsFolderListable(LPCWSTR folder) {
  WCHAR pattern[MAX_PATH + 8];
  if (!folder || !folder[0] || !JoinPath(pattern, MAX_PATH + 8, folder, u"*.*")) return FALSE;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(pattern, &data);
  // The error must be read before any other system call can replace it.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
  FindClose(search);
  return TRUE;
}

BOOL IsFolderWritable(LPCWSTR folder) {
  WCHAR path[MAX_PATH + 16];
  if (!folder || !folder[0] || !JoinPath(path, MAX_PATH + 16, folder, u"~wr@tst~.tmp")) return FALSE;
  // Closing the handle also deletes the file, so the test leaves nothing behind. The sharing flags
  // let another test open the same name while this one still holds it.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

BOOL IsOvlSharedFolderOn(const DevOption* d) {
  const DeviceDescription* desc = GetDeviceDescription();
  // Both sides must agree: the model has to offer the shared overlay folder and the DevOption has
  // to have it switched on.
  return d && desc && desc->Overlay_Shared == 1 && d->OverlayShared != 0;
}

// Tests the lowest bit, which both results carry: read-only is 1 and read-write is 17, or 16 + 1.
// The writable test compares the whole value instead.
BOOL IsOvlSharedFolderReadable(const DevOption* d) { return d && (DevOptionGetSharedCheck(*d) & 1) ? TRUE : FALSE; }

BOOL IsOvlSharedFolderWritable(const DevOption* d) {
  return d && DevOptionGetSharedCheck(*d) == kSharedFolderReadWrite;
}

void CheckOvlSharedFolder(DevOption* d) {
  if (!d) return;
  // Reset before the early return below, so a result from an earlier folder does not survive when
  // sharing is off or the folder is empty.
  DevOptionSetSharedCheck(*d, 0);
  WCHAR folder[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(*d, folder);
  if (!IsOvlSharedFolderOn(d) || !folder[0]) return;
  DevOptionSetSharedCheck(*d, TestSharedFolder(folder));
}

DWORD TestSharedFolder(LPCWSTR folder) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  DWORD result = 0;
  // Writing is tried first because it gives the stronger result; listing is tried only after it
  // fails. A null or empty folder fails both and gives 0.
  if (IsFolderWritable(folder))
    result = kSharedFolderReadWrite;
  else if (IsFolderListable(folder))
    result = kSharedFolderReadOnly;
  SetCursor(previous);
  return result;
}

// ---- device host name -----------------------------------------------------------------------------

void GetDeviceHostName(void*, HANDLE printer, const DevOption* d, LPSTR buffer, DWORD capacity) {
  if (!d || !buffer || capacity == 0) return;
  constexpr DWORD kHostBytes = 64;
  const DWORD limit = capacity < kHostBytes ? capacity : kHostBytes;
  if (d->CustomAcquisition == 2) {
    WCHAR address[kDevOptionAcqAddressUnits + 1];
    DevOptionGetAcqAddress(*d, address);
    char text[kHostBytes] = {};
    WideCharToMultiByte(CP_ACP, 0, address, -1, text, kHostBytes - 1, nullptr, nullptr);
    std::memset(buffer, 0, limit);
    // Copies one byte less than the limit, so the last cleared byte stays as terminator. With a
    // capacity of 16, at most 15 bytes of the address are kept.
    std::memcpy(buffer, text, limit - 1);
  } else if (d->CustomAcquisition == 0) {
    std::memset(buffer, 0, limit);
    DWORD length = 0;
    // Clears again after a failed lookup, so that nothing it may have written is taken for an
    // address.
    if (printer && !GetPortIPAddressByHandle(printer, TRUE, buffer, limit, &length)) std::memset(buffer, 0, limit);
  }
}

namespace {

// The tool's bare file name, wide; empty when the description's name would
// lead out of the App Paths key.
std::u16string DLManagerFileName() {
  const char* file = GetShopSettings().downloadToolFile;
  if (!file[0]) return u"TlxProfDL.EXE";
  if (std::strpbrk(file, "\\/") || std::strcmp(file, "..") == 0) return {};
  // One unit longer than the byte array, and the conversion is told of one less than that, so the
  // zeroed last unit still terminates the name.
  WCHAR name[sizeof GetShopSettings().downloadToolFile + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, file, -1, name, int(std::size(name)) - 1)) return {};
  return name;
}

}  // namespace

void GetDLManagerPath(LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return;
  std::memset(buffer, 0, capacity * sizeof(WCHAR));
  const std::u16string name = DLManagerFileName();
  if (name.empty()) return;
  const std::u16string keyPath = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // One unit longer than the size passed to the query and zeroed, so a folder stored without its
  // terminator still ends inside the vector.
  std::vector<WCHAR> folder(capacity + 1, 0);
  DWORD type = 0, bytes = DWORD(capacity * sizeof(WCHAR));
  const LONG read = RegQueryValueExW(key, u"Path", nullptr, &type, reinterpret_cast<BYTE*>(folder.data()), &bytes);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return;
  std::u16string path(folder.data());
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += name;
  // A path that does not fit is no path: a cut one would name another file.
  if (path.size() + 1 > capacity) return;
  CopyCut(buffer, capacity, path.c_str());
}

// The strings and the vector built for the path can throw when memory runs out; the handler around
// the whole body answers FALSE for that case.
BOOL IsInstalledDLManager() try {
  WCHAR path[kDLManagerPathChars];
  GetDLManagerPath(path, kDLManagerPathChars);
  if (!path[0]) return FALSE;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(search);
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

BOOL RunDLManager() {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->ColorSetting_DLMgr) return TRUE;
  if (!IsInstalledDLManager()) return FALSE;
  WCHAR path[kDLManagerPathChars];
  GetDLManagerPath(path, kDLManagerPathChars);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The path is the program itself, never parsed out of a command line, so a
  // folder with blanks cannot name another program.
  if (!CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return FALSE;
  // Closing these handles does not end the started program; keeping them would leak two handles on
  // each run.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return TRUE;
}
