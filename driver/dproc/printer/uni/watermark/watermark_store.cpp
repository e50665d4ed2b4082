/*
 * Stores watermark records as numbered values beside a count, in printer data for the shared list
 * and in a per-user registry key for the personal one. The display order lies in a sub key as
 * numbered values without a count, and ReadWatermarkOrder reconciles it with the two lists its
 * caller has already read. Writers clear the old values before storing new ones, so that a shorter
 * list leaves no remains. Readers hand out LocalAlloc memory that the caller must release with
 * LocalFree.
 */
#include "watermark/watermark_store.h"

#include <vlmplat/text.h>

#include <cstring>

#include "spool/spool.h"

namespace {

constexpr WCHAR kCount[] = u"WMInfoCnt";

// Holds a printer handle opened with administer access, which writing printer data needs, and
// closes it on every return path. A null handle means that opening failed.
struct PrinterAdmin {
  HANDLE handle = nullptr;
  explicit PrinterAdmin(LPCWSTR name) {
    WCHAR copy[260];
    // OpenPrinterW takes a writable string, hence the copy, which holds at most 259 characters.
    lstrcpynW(copy, name, 260);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!OpenPrinterW(copy, &handle, &defaults)) handle = nullptr;
  }
  ~PrinterAdmin() {
    if (handle) ClosePrinter(handle);
  }
};

// Owns the registry key of one user, printer and driver, or a sub key of it. Any failure leaves
// the key null, so callers must test get() before use. Writers pass true for create, readers
// false.
class UserKey {
 public:
  UserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, LPCWSTR subKey, bool create) {
    WCHAR path[600];
    // The limit passed is 560 of the 600 units, which leaves 40 for the separator and sub key;
    // "\WMOrder" takes 8.
    if (!maker || !printerName || !driverName ||
        !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, 560))
      return;
    if (subKey) {
      lstrcatW(path, u"\\");
      lstrcatW(path, subKey);
    }
    if (OpenThreadUserRegKey(create, path, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~UserKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Records are numbered from 1 and order entries from 0, so the first ones are WaterMark1 and
// WMOrder00. Callers with a zero-based record index add 1.
void RecordName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WaterMark%d", n); }
void OrderName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WMOrder%02d", n); }

// The extra record keeps the block from being empty when count is 0.
WatermarkRecord* NewRecords(DWORD count) {
  return static_cast<WatermarkRecord*>(LocalAlloc(LPTR, (SIZE_T(count) + 1) * sizeof(WatermarkRecord)));
}

bool ReadUserDword(HKEY key, LPCWSTR name, DWORD* out) {
  DWORD type = 0, size = sizeof *out;
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &size) == ERROR_SUCCESS &&
         size == sizeof *out;
}

}  // namespace

// Matches an entry with a key by that key alone, so its title may differ, and an entry without one
// by its title.
BOOL WMOrder_IsSameWatermark(const WatermarkOrderEntry* entry, const WatermarkRecord* record) {
  if (!entry || !record) return FALSE;
  if (entry->szKey[0]) return strncmp(entry->szKey, record->szKey, sizeof entry->szKey) == 0;
  // A record with a key never matches an entry without one, even when their titles agree.
  if (record->szKey[0]) return FALSE;
  // The packed records may lie at odd addresses: the titles are compared
  // unit by unit through copies.
  for (size_t i = 0; i < 32; ++i) {
    WCHAR a, b;
    memcpy(&a, reinterpret_cast<const BYTE*>(entry->szName) + 2 * i, 2);
    memcpy(&b, reinterpret_cast<const BYTE*>(record->szWmkTitle) + 2 * i, 2);
    if (a != b) return FALSE;
    if (a == 0) return TRUE;
  }
  // All 32 units agree and none is a terminator, which counts as the same title.
  return TRUE;
}

void WMOrder_FromWatermark(WatermarkOrderEntry* entry, const WatermarkRecord* record, BOOL isPublic) {
  memset(entry, 0, sizeof *entry);
  memcpy(entry->szKey, record->szKey, sizeof entry->szKey);
  entry->szKey[sizeof entry->szKey - 1] = 0;
  entry->bPublic = isPublic ? 1 : 0;
  memcpy(entry->szName, record->szWmkTitle, sizeof entry->szName);
  // Bytes 62 and 63 are the last of the 32 title units, so at most 31 characters are kept and the
  // name is terminated.
  memset(reinterpret_cast<BYTE*>(entry->szName) + 62, 0, 2);
}

DWORD ReadSharedWatermarks(HANDLE printer, WatermarkRecord** out) {
  if (!out) return 0;
  DWORD type = 0, count = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kCount), &type, reinterpret_cast<LPBYTE>(&count), sizeof count,
                      &needed) != ERROR_SUCCESS)
    return 0;
  if (count > kMaxSharedWatermarks) count = kMaxSharedWatermarks;
  WatermarkRecord* records = NewRecords(count);
  if (!records) return 0;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    // Each value must have exactly the record size. One that is absent, emptied or damaged
    // discards the whole list, and the out pointer stays untouched.
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&records[i]), sizeof records[i], &needed) !=
            ERROR_SUCCESS ||
        needed != sizeof records[i]) {
      LocalFree(records);
      return 0;
    }
  }
  *out = records;
  // A stored count of 0 also arrives here, with a block in the out pointer that the caller still
  // has to free.
  return count;
}

BOOL WriteSharedWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count) {
  if (!records || !printerName) return FALSE;
  PrinterAdmin printer(printerName);
  if (!printer.handle) return FALSE;
  DWORD type = 0, old = 0, needed = 0;
  if (GetPrinterDataW(printer.handle, const_cast<LPWSTR>(kCount), &type, reinterpret_cast<LPBYTE>(&old), sizeof old,
                      &needed) == ERROR_SUCCESS) {
    // The old count comes from storage, so the cap bounds the loop whatever value it holds.
    if (old > 1000) old = 1000;
    BYTE empty = 0;
    for (DWORD i = 1; i <= old; ++i) {
      WCHAR name[32];
      RecordName(name, i);
      // Old values are emptied, not deleted. An empty value fails the size test in
      // ReadSharedWatermarks and cannot pass for a record.
      SetPrinterDataW(printer.handle, name, REG_BINARY, &empty, 0);
    }
  }
  // The count goes in before the records. If a later write fails, the reader meets an empty or
  // absent record within that count and rejects the list.
  if (SetPrinterDataW(printer.handle, const_cast<LPWSTR>(kCount), REG_DWORD, reinterpret_cast<LPBYTE>(&count),
                      sizeof count) != ERROR_SUCCESS)
    return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    if (SetPrinterDataW(printer.handle, name, REG_BINARY,
                        reinterpret_cast<LPBYTE>(const_cast<WatermarkRecord*>(&records[i])),
                        sizeof records[i]) != ERROR_SUCCESS)
      return FALSE;
  }
  return TRUE;
}

DWORD ReadUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** out) {
  if (!out) return 0;
  UserKey key(maker, printerName, driverName, nullptr, false);
  DWORD count = 0;
  if (!key.get() || !ReadUserDword(key.get(), kCount, &count)) return 0;
  if (count > kMaxUserWatermarks) count = kMaxUserWatermarks;
  WatermarkRecord* records = NewRecords(count);
  if (!records) return 0;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    // RegQueryValueExW overwrites size with the length it found, so it is set anew for each
    // record.
    DWORD type = 0, size = sizeof records[i];
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(&records[i]), &size) !=
        ERROR_SUCCESS) {
      LocalFree(records);
      return 0;
    }
  }
  *out = records;
  return count;
}

BOOL WriteUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records,
                         DWORD count) {
  // Null records are accepted with a count of 0, which clears the list.
  if (!records && count) return FALSE;
  UserKey key(maker, printerName, driverName, nullptr, true);
  if (!key.get()) return FALSE;
  DWORD old = 0;
  if (ReadUserDword(key.get(), kCount, &old)) {
    if (old > 1000) old = 1000;
    for (DWORD i = 1; i <= old; ++i) {
      WCHAR name[32];
      RecordName(name, i);
      RegDeleteValueW(key.get(), name);
    }
    // The count goes away before the new records are written and returns last, so a write that
    // fails between leaves a list that reads as empty.
    RegDeleteValueW(key.get(), kCount);
  }
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    if (RegSetValueExW(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&records[i]),
                       sizeof records[i]) != ERROR_SUCCESS)
      return FALSE;
  }
  return RegSetValueExW(key.get(), kCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
         ERROR_SUCCESS;
}

// Builds the order in two stages: stored entries that still match a watermark come first in their
// stored sequence, then the watermarks they miss. Returns the number of entries, or 0 with the out
// pointer untouched.
DWORD ReadWatermarkOrder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, DWORD sharedCount,
                         const WatermarkRecord* shared, DWORD userCount, const WatermarkRecord* user,
                         WatermarkOrderEntry** out) {
  if (!out) return 0;
  if (!shared) sharedCount = 0;
  if (!user) userCount = 0;
  const DWORD total = sharedCount + userCount;
  auto* entries = static_cast<WatermarkOrderEntry*>(LocalAlloc(LPTR, (SIZE_T(total) + 1) * sizeof(WatermarkOrderEntry)));
  if (!entries) return 0;
  DWORD n = 0;
  UserKey key(maker, printerName, driverName, u"WMOrder", false);
  // Reading ends at the first number that is absent, or after WMOrder99. The test against total
  // keeps the entries inside the block even if one watermark is stored twice.
  for (DWORD k = 0; key.get() && n < total && k < 100; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    WatermarkOrderEntry entry{};
    DWORD type = 0, size = sizeof entry;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(&entry), &size) != ERROR_SUCCESS)
      break;
    // The entry's own flag selects the list to search. An entry that matches nothing there is
    // dropped.
    const WatermarkRecord* list = entry.bPublic ? shared : user;
    DWORD listCount = entry.bPublic ? sharedCount : userCount;
    for (DWORD i = 0; i < listCount; ++i) {
      if (WMOrder_IsSameWatermark(&entry, &list[i])) {
        entries[n++] = entry;
        break;
      }
    }
  }
  // The first pass appends shared watermarks and the second personal ones.
  for (int pass = 0; pass < 2 && n < total; ++pass) {
    const WatermarkRecord* list = pass == 0 ? shared : user;
    DWORD listCount = pass == 0 ? sharedCount : userCount;
    for (DWORD i = 0; i < listCount && n < total; ++i) {
      bool ordered = false;
      // The flag is compared too, so a shared and a personal watermark with the same title stay
      // separate. The search covers entries appended just before, so two records without keys and
      // with equal titles in one list share one entry, and n can end below total.
      for (DWORD e = 0; e < n && !ordered; ++e)
        ordered = (entries[e].bPublic != 0) == (pass == 0) && WMOrder_IsSameWatermark(&entries[e], &list[i]);
      if (!ordered) WMOrder_FromWatermark(&entries[n++], &list[i], pass == 0);
    }
  }
  if (n == 0) {
    LocalFree(entries);
    return 0;
  }
  *out = entries;
  return n;
}

BOOL WriteWatermarkOrder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries,
                         DWORD count) {
  UserKey key(maker, printerName, driverName, u"WMOrder", true);
  if (!key.get() || (!entries && count)) return FALSE;
  // The old order has no count, so deletion runs upward until a name is absent. Without it,
  // writing 2 entries over 5 would leave WMOrder02 to WMOrder04 to be read as part of the new
  // order.
  for (DWORD k = 0;; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    if (RegDeleteValueW(key.get(), name) != ERROR_SUCCESS) break;
  }
  for (DWORD k = 0; k < count; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    if (RegSetValueExW(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entries[k]),
                       sizeof entries[k]) != ERROR_SUCCESS)
      return FALSE;
  }
  return TRUE;
}
