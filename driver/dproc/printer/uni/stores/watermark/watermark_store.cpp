#include "stores/watermark/watermark_store.h"

#include <vlmplat/text.h>

#include <cstring>
#include <vector>

#include "stores/localize/builders.h"
#include "exports/export_guard.h"
#include "store/store.h"

namespace {

constexpr WCHAR kCount[] = u"WMInfoCnt";
// Surplus values are removed up to this number: a damaged stored count is
// never walked further.
constexpr DWORD kMaxStoredNumber = 999;
// Order values carry two digits.
constexpr DWORD kMaxOrderNumber = 99;

class Printer {
 public:
  Printer(LPCWSTR name, DWORD access) {
    WCHAR copy[260];
    lstrcpynW(copy, name, 260);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    if (!OpenPrinterW(copy, &handle_, &defaults)) handle_ = nullptr;
  }
  ~Printer() {
    if (handle_) ClosePrinter(handle_);
  }
  HANDLE get() const { return handle_; }
  // The result of closing, for callers that report it.
  BOOL Close() {
    BOOL ok = ClosePrinter(handle_);
    handle_ = nullptr;
    return ok;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A per-user key of the watermarks, closed with the holder.
class UserKey {
 public:
  UserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, bool order, bool create)
      : key_(OpenWatermarkUserKey(maker, printerName, driverName, order, create)) {}
  ~UserKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

void RecordName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WaterMark%d", n); }

void OrderName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WMOrder%02d", n); }

WatermarkRecord* NewRecords(DWORD count) {
  return static_cast<WatermarkRecord*>(LocalAlloc(LPTR, (SIZE_T(count) + 1) * sizeof(WatermarkRecord)));
}

bool ReadPrinterCount(HANDLE printer, DWORD* count) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(kCount), &type, reinterpret_cast<LPBYTE>(count), sizeof *count,
                         &needed) == ERROR_SUCCESS &&
         needed == sizeof *count;
}

// Whether a store call succeeded; its code becomes the last error when not,
// so that the caller can say why.
bool Stored(DWORD code) {
  if (code == ERROR_SUCCESS) return true;
  SetLastError(code);
  return false;
}

bool WritePrinterRecord(HANDLE printer, DWORD number, const WatermarkRecord* record) {
  WCHAR name[32];
  RecordName(name, number);
  return Stored(SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<LPBYTE>(const_cast<WatermarkRecord*>(record)),
                                sizeof *record));
}

bool WritePrinterCount(HANDLE printer, DWORD count) {
  return Stored(SetPrinterDataW(printer, const_cast<LPWSTR>(kCount), REG_DWORD, reinterpret_cast<LPBYTE>(&count),
                                sizeof count));
}

// Values numbered from `first` while they exist (and at most up to the
// bound): what a shorter list leaves behind. False when a removal fails
// otherwise than for a value that is not there.
bool RemovePrinterRecordsFrom(HANDLE printer, DWORD first) {
  for (DWORD n = first; n <= kMaxStoredNumber; ++n) {
    WCHAR name[32];
    RecordName(name, n);
    const DWORD rc = DeletePrinterDataW(printer, name);
    if (rc == ERROR_FILE_NOT_FOUND) break;
    if (!Stored(rc)) return false;
  }
  return true;
}

bool RemoveUserRecordsFrom(HKEY key, DWORD first, DWORD last) {
  for (DWORD n = first; n <= last; ++n) {
    WCHAR name[32];
    RecordName(name, n);
    const LSTATUS rc = RegDeleteValueW(key, name);
    if (rc == ERROR_FILE_NOT_FOUND) break;
    if (!Stored(static_cast<DWORD>(rc))) return false;
  }
  return true;
}

bool ReadUserDword(HKEY key, LPCWSTR name, DWORD* out) {
  DWORD type = 0, size = sizeof *out;
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &size) == ERROR_SUCCESS &&
         size == sizeof *out;
}

}  // namespace

DWORD CountBuiltinWatermarks(const WatermarkRecord* table, DWORD capacity) {
  DWORD n = 0;
  while (table && n < capacity) {
    WCHAR first;
    memcpy(&first, table[n].szWmkTitle, sizeof first);
    if (first == 0) break;
    ++n;
  }
  return n;
}

DWORD WriteDefaultWatermarks(HANDLE printer, const WatermarkRecord* table, DWORD tableCount) {
  if (!printer || (!table && tableCount)) return 0;
  StoreTransaction store;
  if (!store.open()) return 0;
  DWORD stored = 0;
  if (!ReadPrinterCount(printer, &stored)) {
    for (DWORD i = 0; i < tableCount; ++i)
      if (!WritePrinterRecord(printer, i + 1, &table[i])) return 0;
    return WritePrinterCount(printer, tableCount) && store.Commit().PassOn() ? tableCount : 0;
  }
  if (stored >= tableCount) return stored;
  // A shorter list may hold a user's own records: they stay where they are,
  // and only the built-ins whose key the list lacks are added after them.
  std::vector<WatermarkRecord> list(stored);
  DWORD read = 0;
  if (!ReadSharedWatermarkValues(printer, list.data(), stored, &read) || read != stored) return 0;
  DWORD count = stored;
  for (DWORD b = 0; b < tableCount && count < kMaxSharedWatermarks; ++b) {
    WatermarkOrderEntry probe;
    WMOrder_FromWatermark(&probe, &table[b], TRUE);
    bool present = false;
    for (const WatermarkRecord& r : list) present = present || WMOrder_IsSameWatermark(&probe, &r);
    if (present) continue;
    if (!WritePrinterRecord(printer, count + 1, &table[b])) return stored;
    ++count;
  }
  if (count == stored) return stored;
  return WritePrinterCount(printer, count) && store.Commit().PassOn() ? count : stored;
}

BOOL Prc_RegDefWMarkW(LPCWSTR printerName) try {
  if (!printerName) return FALSE;
  Printer printer(printerName, PRINTER_ALL_ACCESS);
  if (!printer.get()) return FALSE;
  WriteDefaultWatermarks(printer.get(), BuiltinWatermarkTable(),
                         CountBuiltinWatermarks(BuiltinWatermarkTable(), BUILTIN_WATERMARK_COUNT));
  return printer.Close();
} catch (...) {
  return ExportFailure(FALSE);
}

BOOL Prc_RegDefWMarkA(LPCSTR printerName) try {
  if (!printerName) return FALSE;
  WCHAR wide[260] = {};
  if (MultiByteToWideChar(CP_ACP, 0, printerName, -1, wide, 260) <= 0) return FALSE;
  return Prc_RegDefWMarkW(wide);
} catch (...) {
  return ExportFailure(FALSE);
}

// The records read whole (`read`: a reader of the one shared reader) in a
// new array of count + 1, the damaged ones left out; the count kept.
template <typename Reader>
DWORD HandOutRecords(WatermarkRecord** out, DWORD capacity, LPCWSTR listName, Reader read) {
  if (!out) return 0;
  std::vector<WatermarkRecord> stored(capacity);
  DWORD count = 0;
  if (!read(stored.data(), &count)) return 0;
  WatermarkRecord* records = NewRecords(count);
  if (!records) return 0;
  if (count) std::memcpy(records, stored.data(), count * sizeof *records);
  *out = records;
  return DropDamagedWatermarks(records, count, listName);
}

DWORD ReadSharedWatermarks(HANDLE printer, WatermarkRecord** out) {
  return HandOutRecords(out, kMaxSharedWatermarks, u"shared", [&](WatermarkRecord* records, DWORD* count) {
    return ReadSharedWatermarkValues(printer, records, kMaxSharedWatermarks, count);
  });
}

BOOL WriteSharedWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count) {
  if (!records || !printerName || count > kMaxSharedWatermarks) return FALSE;
  Printer printer(printerName, PRINTER_ACCESS_ADMINISTER);
  if (!printer.get()) return FALSE;
  // Records, count and the removal of the values past it: the new list or
  // the old one, whole, whatever stops the write.
  StoreTransaction store;
  if (!store.open()) return FALSE;
  for (DWORD i = 0; i < count; ++i)
    if (!WritePrinterRecord(printer.get(), i + 1, &records[i])) return FALSE;
  if (!WritePrinterCount(printer.get(), count) || !RemovePrinterRecordsFrom(printer.get(), count + 1)) return FALSE;
  return store.Commit().PassOn();
}

DWORD ReadUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** out) {
  UserKey key(maker, printerName, driverName, false, false);
  if (!key.get()) return 0;
  return HandOutRecords(out, kMaxUserWatermarks, u"personal", [&](WatermarkRecord* records, DWORD* count) {
    return ReadUserWatermarkValues(key.get(), records, kMaxUserWatermarks, count);
  });
}

BOOL WriteUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records,
                         DWORD count) {
  if ((!records && count) || count > kMaxUserWatermarks) return FALSE;
  StoreTransaction store;
  if (!store.open()) return FALSE;
  UserKey key(maker, printerName, driverName, false, true);
  if (!key.get()) return FALSE;
  DWORD old = 0;
  if (!ReadUserDword(key.get(), kCount, &old)) old = 0;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    if (!Stored(static_cast<DWORD>(RegSetValueExW(key.get(), name, 0, REG_BINARY,
                                                  reinterpret_cast<const BYTE*>(&records[i]), sizeof records[i]))))
      return FALSE;
  }
  if (!Stored(static_cast<DWORD>(
          RegSetValueExW(key.get(), kCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count))) ||
      !RemoveUserRecordsFrom(key.get(), count + 1, old < kMaxStoredNumber ? old : kMaxStoredNumber))
    return FALSE;
  return store.Commit().PassOn();
}

DWORD ReadWatermarkOrder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, DWORD sharedCount,
                         const WatermarkRecord* shared, DWORD userCount, const WatermarkRecord* user,
                         WatermarkOrderEntry** out) {
  if (!out) return 0;
  if (!shared) sharedCount = 0;
  if (!user) userCount = 0;
  const DWORD total = sharedCount + userCount;
  auto* entries =
      static_cast<WatermarkOrderEntry*>(LocalAlloc(LPTR, (SIZE_T(total) + 1) * sizeof(WatermarkOrderEntry)));
  if (!entries) return 0;
  UserKey key(maker, printerName, driverName, true, false);
  const DWORD n = BuildWatermarkOrder(key.get(), shared, sharedCount, user, userCount, entries, total);
  if (n == 0) {
    LocalFree(entries);
    return 0;
  }
  *out = entries;
  return n;
}

BOOL WriteWatermarkOrder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries,
                         DWORD count) {
  if ((!entries && count) || count > kMaxWatermarkOrder) return FALSE;
  StoreTransaction store;
  if (!store.open()) return FALSE;
  UserKey key(maker, printerName, driverName, true, true);
  if (!key.get()) return FALSE;
  for (DWORD k = 0; k < count; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    if (!Stored(static_cast<DWORD>(RegSetValueExW(key.get(), name, 0, REG_BINARY,
                                                  reinterpret_cast<const BYTE*>(&entries[k]), sizeof entries[k]))))
      return FALSE;
  }
  // The list ends at the first missing number: removing the rows after the
  // new ones up to the first gap ends it. Rows past a gap are never read, and
  // a longer list later removes them as it reaches them.
  for (DWORD k = count; k <= kMaxOrderNumber; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    const LSTATUS rc = RegDeleteValueW(key.get(), name);
    if (rc == ERROR_FILE_NOT_FOUND) break;
    if (!Stored(static_cast<DWORD>(rc))) return FALSE;
  }
  return store.Commit().PassOn();
}
