#include "stores/watermark/watermark_store.h"

#include <vlmplat/text.h>

#include <cstring>
#include <vector>

#include "model/option_lists.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"
#include "spool/spool.h"
#include "exports/export_guard.h"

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

class UserKey {
 public:
  UserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, LPCWSTR subKey, bool create) {
    WCHAR path[600];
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

void RecordName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WaterMark%d", n); }

template <size_t N>
bool Terminated(const WCHAR (&text)[N]) {
  for (WCHAR c : text)
    if (!c) return true;
  return false;
}

// A name, text or font: terminated, not empty, every character printable.
bool SoundText(const WCHAR* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n]) {
    if (IsUnprintableWatermarkChar(text[n])) return false;
    ++n;
  }
  return n > 0 && n < units;
}

// The id is a row of the dialog's list of that name (any id when the list
// is not there to ask).
bool InOptionList(const char* list, LONG id) {
  const LocalizedTable* t = FindLocalizedTable(list);
  if (!t || t->kind != TableKind::Options || !t->rows || t->rowSize < sizeof(OptionRecord)) return true;
  for (DWORD i = 0; i < t->rowCount; ++i) {
    const auto* row = reinterpret_cast<const OptionRecord*>(t->rows + SIZE_T(i) * t->rowSize);
    if (!row->keyword[0]) break;
    if (row->id == id) return true;
  }
  return false;
}

// Leaves the records CheckWatermarkRecord refuses out of `records`, each with
// a note; the count kept.
DWORD DropDamagedRecords(WatermarkRecord* records, DWORD count, LPCWSTR list) {
  DWORD kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    const WatermarkFault fault = CheckWatermarkRecord(records[i]);
    if (fault == WatermarkFault::None) {
      if (kept != i) std::memcpy(&records[kept], &records[i], sizeof records[i]);
      ++kept;
      continue;
    }
    WCHAR field[16] = {};
    MultiByteToWideChar(CP_ACP, 0, WatermarkFaultName(fault), -1, field, 16);
    WCHAR name[32];
    RecordName(name, i + 1);
    LPCWSTR parts[3] = {list, name, field};
    WCHAR note[160];
    VlmSubstituteW(note, 160, u"The %s watermark %s is damaged (%s) and was left out.\n", parts, 3);
    OutputDebugStringW(note);
  }
  std::memset(&records[kept], 0, (count - kept) * sizeof *records);
  return kept;
}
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

bool ReadPrinterRecord(HANDLE printer, DWORD number, WatermarkRecord* record) {
  WCHAR name[32];
  RecordName(name, number);
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(record), sizeof *record, &needed) ==
             ERROR_SUCCESS &&
         needed == sizeof *record;
}

bool WritePrinterRecord(HANDLE printer, DWORD number, const WatermarkRecord* record) {
  WCHAR name[32];
  RecordName(name, number);
  return SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<LPBYTE>(const_cast<WatermarkRecord*>(record)),
                         sizeof *record) == ERROR_SUCCESS;
}

bool WritePrinterCount(HANDLE printer, DWORD count) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(kCount), REG_DWORD, reinterpret_cast<LPBYTE>(&count),
                         sizeof count) == ERROR_SUCCESS;
}

// Values numbered from `first` while they exist (and at most up to the
// bound): what a shorter list leaves behind.
void RemovePrinterRecordsFrom(HANDLE printer, DWORD first) {
  for (DWORD n = first; n <= kMaxStoredNumber; ++n) {
    WCHAR name[32];
    RecordName(name, n);
    if (DeletePrinterDataW(printer, name) != ERROR_SUCCESS) break;
  }
}

void RemoveUserRecordsFrom(HKEY key, DWORD first, DWORD last) {
  for (DWORD n = first; n <= last; ++n) {
    WCHAR name[32];
    RecordName(name, n);
    if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
  }
}

bool ReadUserDword(HKEY key, LPCWSTR name, DWORD* out) {
  DWORD type = 0, size = sizeof *out;
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &size) == ERROR_SUCCESS &&
         size == sizeof *out;
}

bool ReadUserBinary(HKEY key, LPCWSTR name, void* out, DWORD size) {
  DWORD type = 0, got = size;
  return RegQueryValueExW(key, name, nullptr, &type, static_cast<LPBYTE>(out), &got) == ERROR_SUCCESS &&
         got == size;
}

// The first record of the list that the entry names and that no earlier
// entry took, or -1.
LONG FindUnplaced(const WatermarkOrderEntry& entry, const WatermarkRecord* list, DWORD count,
                  const std::vector<bool>& placed) {
  for (DWORD i = 0; i < count; ++i)
    if (!placed[i] && WMOrder_IsSameWatermark(&entry, &list[i])) return static_cast<LONG>(i);
  return -1;
}

}  // namespace

BOOL WMOrder_IsSameWatermark(const WatermarkOrderEntry* entry, const WatermarkRecord* record) {
  if (!entry || !record) return FALSE;
  // An entry keeps 31 characters of the key and of the title (it is made
  // that way): a record whose field fills all 32 is still its own entry's.
  if (entry->szKey[0]) return strncmp(entry->szKey, record->szKey, sizeof entry->szKey - 1) == 0;
  if (record->szKey[0]) return FALSE;
  // The packed records may lie at odd addresses: the titles are compared
  // unit by unit through copies.
  for (size_t i = 0; i < 31; ++i) {
    WCHAR a, b;
    memcpy(&a, reinterpret_cast<const BYTE*>(entry->szName) + 2 * i, 2);
    memcpy(&b, reinterpret_cast<const BYTE*>(record->szWmkTitle) + 2 * i, 2);
    if (a != b) return FALSE;
    if (a == 0) return TRUE;
  }
  return TRUE;
}

void WMOrder_FromWatermark(WatermarkOrderEntry* entry, const WatermarkRecord* record, BOOL isPublic) {
  memset(entry, 0, sizeof *entry);
  memcpy(entry->szKey, record->szKey, sizeof entry->szKey);
  entry->szKey[sizeof entry->szKey - 1] = 0;
  entry->bPublic = isPublic ? 1 : 0;
  memcpy(entry->szName, record->szWmkTitle, sizeof entry->szName);
  memset(reinterpret_cast<BYTE*>(entry->szName) + 62, 0, 2);
}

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
  DWORD stored = 0;
  if (!ReadPrinterCount(printer, &stored)) {
    for (DWORD i = 0; i < tableCount; ++i)
      if (!WritePrinterRecord(printer, i + 1, &table[i])) return 0;
    return WritePrinterCount(printer, tableCount) ? tableCount : 0;
  }
  if (stored >= tableCount) return stored;
  // A shorter list may hold a user's own records: they stay where they are,
  // and only the built-ins whose key the list lacks are added after them.
  std::vector<WatermarkRecord> list(stored);
  for (DWORD i = 0; i < stored; ++i)
    if (!ReadPrinterRecord(printer, i + 1, &list[i])) return 0;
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
  return WritePrinterCount(printer, count) ? count : stored;
}

BOOL Prc_RegDefWMarkW(LPCWSTR printerName) try {
  if (!printerName) return FALSE;
  Printer printer(printerName, PRINTER_ALL_ACCESS);
  if (!printer.get()) return FALSE;
  const WatermarkTables& tables = GetWatermarkTables();
  WriteDefaultWatermarks(printer.get(), tables.builtIn,
                         CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT));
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

bool IsUnprintableWatermarkChar(WCHAR c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

DWORD DropUnprintableWatermarkChars(WCHAR* text) {
  DWORD dropped = 0;
  WCHAR* to = text;
  for (const WCHAR* from = text; *from; ++from) {
    if (IsUnprintableWatermarkChar(*from)) {
      ++dropped;
      continue;
    }
    *to++ = *from;
  }
  *to = 0;
  return dropped;
}

WatermarkFault CheckWatermarkRecord(const WatermarkRecord& r) {
  size_t key = 0;
  while (key < sizeof r.szKey && r.szKey[key]) {
    if (r.szKey[key] <= 0x20 || r.szKey[key] >= 0x7F) return WatermarkFault::Key;
    ++key;
  }
  if (key == sizeof r.szKey) return WatermarkFault::Key;
  // The record is packed: its texts are copied out before they are read.
  WCHAR title[32], text[129], font[32];
  std::memcpy(title, r.szWmkTitle, sizeof title);
  std::memcpy(text, r.szWmkStr, sizeof text);
  std::memcpy(font, r.szFontName, sizeof font);
  if (!SoundText(title, 32)) return WatermarkFault::Name;
  if (!SoundText(text, 129)) return WatermarkFault::Text;
  if (!SoundText(font, 32)) return WatermarkFault::Font;
  const LONG style = r.nStyle, size = r.wSize, angle = r.nAngle, frame = r.wFrame;
  const LONG x = r.ptWmkPos.x, y = r.ptWmkPos.y;
  if (!InOptionList("WM_Style", style)) return WatermarkFault::Style;
  if (size < kWatermarkMinSize || size > kWatermarkMaxSize) return WatermarkFault::Size;
  if (angle < kWatermarkMinAngle || angle > kWatermarkMaxAngle) return WatermarkFault::Angle;
  if (!InOptionList("WM_Box", frame)) return WatermarkFault::Frame;
  if (x < kWatermarkMinPos || x > kWatermarkMaxPos || y < kWatermarkMinPos || y > kWatermarkMaxPos)
    return WatermarkFault::Position;
  if (r.bBkGrnd > 1 || r.bFstPg > 1 || r.bMultiStamp > 1) return WatermarkFault::Switch;
  return WatermarkFault::None;
}

const char* WatermarkFaultName(WatermarkFault fault) {
  switch (fault) {
    case WatermarkFault::None: return "none";
    case WatermarkFault::Key: return "key";
    case WatermarkFault::Name: return "name";
    case WatermarkFault::Text: return "text";
    case WatermarkFault::Font: return "font";
    case WatermarkFault::Style: return "style";
    case WatermarkFault::Size: return "size";
    case WatermarkFault::Angle: return "angle";
    case WatermarkFault::Frame: return "frame";
    case WatermarkFault::Position: return "position";
    case WatermarkFault::Switch: return "switch";
  }
  return "unknown";
}

DWORD ReadSharedWatermarks(HANDLE printer, WatermarkRecord** out) {
  if (!out) return 0;
  DWORD count = 0;
  if (!ReadPrinterCount(printer, &count)) return 0;
  if (count > kMaxSharedWatermarks) count = kMaxSharedWatermarks;
  WatermarkRecord* records = NewRecords(count);
  if (!records) return 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!ReadPrinterRecord(printer, i + 1, &records[i])) {
      LocalFree(records);
      return 0;
    }
  }
  *out = records;
  return DropDamagedRecords(records, count, u"shared");
}

BOOL WriteSharedWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count) {
  if (!records || !printerName || count > kMaxSharedWatermarks) return FALSE;
  Printer printer(printerName, PRINTER_ACCESS_ADMINISTER);
  if (!printer.get()) return FALSE;
  for (DWORD i = 0; i < count; ++i)
    if (!WritePrinterRecord(printer.get(), i + 1, &records[i])) return FALSE;
  if (!WritePrinterCount(printer.get(), count)) return FALSE;
  RemovePrinterRecordsFrom(printer.get(), count + 1);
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
    if (!ReadUserBinary(key.get(), name, &records[i], sizeof records[i])) {
      LocalFree(records);
      return 0;
    }
  }
  *out = records;
  return DropDamagedRecords(records, count, u"personal");
}

BOOL WriteUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records,
                         DWORD count) {
  if ((!records && count) || count > kMaxUserWatermarks) return FALSE;
  UserKey key(maker, printerName, driverName, nullptr, true);
  if (!key.get()) return FALSE;
  DWORD old = 0;
  if (!ReadUserDword(key.get(), kCount, &old)) old = 0;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    if (RegSetValueExW(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&records[i]),
                       sizeof records[i]) != ERROR_SUCCESS)
      return FALSE;
  }
  if (RegSetValueExW(key.get(), kCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) !=
      ERROR_SUCCESS)
    return FALSE;
  RemoveUserRecordsFrom(key.get(), count + 1, old < kMaxStoredNumber ? old : kMaxStoredNumber);
  return TRUE;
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
  // Which records an entry has taken: a stored order that names a record
  // twice places it once.
  std::vector<bool> sharedPlaced(sharedCount), userPlaced(userCount);
  DWORD n = 0;
  UserKey key(maker, printerName, driverName, u"WMOrder", false);
  for (DWORD k = 0; key.get() && n < total && k <= kMaxOrderNumber; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    WatermarkOrderEntry entry{};
    if (!ReadUserBinary(key.get(), name, &entry, sizeof entry)) break;
    const bool isPublic = entry.bPublic != 0;
    std::vector<bool>& placed = isPublic ? sharedPlaced : userPlaced;
    const LONG i = isPublic ? FindUnplaced(entry, shared, sharedCount, placed)
                            : FindUnplaced(entry, user, userCount, placed);
    if (i < 0) continue;
    placed[i] = true;
    entries[n++] = entry;
  }
  for (DWORD i = 0; i < sharedCount && n < total; ++i)
    if (!sharedPlaced[i]) WMOrder_FromWatermark(&entries[n++], &shared[i], TRUE);
  for (DWORD i = 0; i < userCount && n < total; ++i)
    if (!userPlaced[i]) WMOrder_FromWatermark(&entries[n++], &user[i], FALSE);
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
  UserKey key(maker, printerName, driverName, u"WMOrder", true);
  if (!key.get()) return FALSE;
  for (DWORD k = 0; k < count; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    if (RegSetValueExW(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entries[k]),
                       sizeof entries[k]) != ERROR_SUCCESS)
      return FALSE;
  }
  // The list ends at the first missing number: removing the rows after the
  // new ones up to the first gap ends it. Rows past a gap are never read, and
  // a longer list later removes them as it reaches them.
  for (DWORD k = count; k <= kMaxOrderNumber; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    if (RegDeleteValueW(key.get(), name) != ERROR_SUCCESS) break;
  }
  return TRUE;
}
