// Where favourite entries are kept. Shared entries live in the printer's
// data, personal entries and the user's order under the user's key of the
// printer; both hold a blob in "EasySetData%04d" chunks of 16,384 bytes with
// their number in "EasySetDataCnt".
//
// The chunks, the count and the removal of stale chunks are one store
// transaction: a reader sees the old list or the new one, never a mixture,
// whatever stops the write. Only values whose bytes change are written, so a
// save that adds an entry at the end of the list rewrites its last chunk, not
// every entry before it. Builds before this one first wrote the whole blob
// in one value, "EasySetDataPending" ({"VLEJ", u32 size} + blob), and removed
// it last; a whole pending value one of them left is still read as the list,
// and the next write removes it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "stores/easyset/easyset.h"
#include "spool/spool.h"
#include "store/store.h"

namespace {

constexpr char16_t kCountName[] = u"EasySetDataCnt";
constexpr char16_t kPendingName[] = u"EasySetDataPending";
constexpr char kPendingMagic[4] = {'V', 'L', 'E', 'J'};
constexpr DWORD kPendingHead = 8;
constexpr char16_t kOrderCountName[] = u"EasySetOrderCnt";
constexpr DWORD kOrderTextChars = 96;
// Order values carry two digits; a stored count is never followed further.
constexpr DWORD kOrderMaxNumber = 99;

// One place values are kept: a printer's data, or an open registry key.
class ValueStore {
 public:
  explicit ValueStore(HANDLE printer) : printer_(printer) {}
  explicit ValueStore(HKEY key) : key_(key) {}

  // ERROR_MORE_DATA when the value is larger than `size`; *got is its size.
  DWORD Read(const std::u16string& name, DWORD* type, void* data, DWORD size, DWORD* got) const {
    std::u16string n = name;
    if (printer_) return GetPrinterDataW(printer_, n.data(), type, static_cast<LPBYTE>(data), size, got);
    DWORD bytes = size;
    LSTATUS rc = RegQueryValueExW(key_, n.c_str(), nullptr, type, static_cast<LPBYTE>(data), &bytes);
    *got = bytes;
    if (rc == ERROR_SUCCESS && !data && bytes) return ERROR_MORE_DATA;
    return static_cast<DWORD>(rc);
  }
  // A write or a deletion that fails leaves its cause as the thread's last
  // error, which the saves that stop on it report.
  DWORD Write(const std::u16string& name, DWORD type, const void* data, DWORD size) const {
    std::u16string n = name;
    LPBYTE bytes = const_cast<LPBYTE>(static_cast<const BYTE*>(data));
    return Noted(printer_ ? SetPrinterDataW(printer_, n.data(), type, bytes, size)
                          : static_cast<DWORD>(RegSetValueExW(key_, n.c_str(), 0, type, bytes, size)));
  }
  DWORD Delete(const std::u16string& name) const {
    std::u16string n = name;
    return Noted(printer_ ? DeletePrinterDataW(printer_, n.data()) : static_cast<DWORD>(RegDeleteValueW(key_, n.c_str())));
  }

 private:
  static DWORD Noted(DWORD rc) {
    if (rc != ERROR_SUCCESS) SetLastError(rc);
    return rc;
  }

  HANDLE printer_ = nullptr;
  HKEY key_ = nullptr;
};

std::u16string NumberedName(const char16_t* base, DWORD number, int digits) {
  WCHAR text[64];
  WCHAR format[8] = {u'%', u'0', static_cast<WCHAR>(u'0' + digits), u'u', 0};
  wsprintfW(text, format, number);
  return std::u16string(base) + text;
}

std::u16string ChunkName(DWORD number) { return NumberedName(u"EasySetData", number, 4); }
std::u16string OrderName(DWORD number) { return NumberedName(u"EasySetOrder", number, 2); }

bool ReadDword(const ValueStore& store, const std::u16string& name, DWORD* value) {
  DWORD type = 0, got = 0;
  return store.Read(name, &type, value, sizeof *value, &got) == ERROR_SUCCESS && got == sizeof *value;
}

// The blob of a whole pending write, when one is there.
bool ReadPending(const ValueStore& store, std::vector<BYTE>* blob) {
  DWORD type = 0, got = 0;
  if (store.Read(kPendingName, &type, nullptr, 0, &got) != ERROR_MORE_DATA) return false;
  if (got < kPendingHead || got - kPendingHead > kEasySetChunkSize * kEasySetMaxChunks) return false;
  std::vector<BYTE> value(got);
  DWORD size = got;
  if (store.Read(kPendingName, &type, value.data(), size, &got) != ERROR_SUCCESS || got != size) return false;
  DWORD stated = 0;
  std::memcpy(&stated, value.data() + 4, sizeof stated);
  if (std::memcmp(value.data(), kPendingMagic, 4) != 0 || stated != size - kPendingHead) return false;
  blob->assign(value.begin() + kPendingHead, value.end());
  return true;
}

std::vector<BYTE> ReadBlob(const ValueStore& store) {
  std::vector<BYTE> blob;
  if (ReadPending(store, &blob)) return blob;
  DWORD count = 0;
  // A count past the bound is a damaged store: no entries.
  if (!ReadDword(store, kCountName, &count) || count > kEasySetMaxChunks) return blob;
  blob.resize(static_cast<size_t>(count) * kEasySetChunkSize);
  DWORD have = 0;
  for (DWORD n = 1; n <= count; ++n) {
    const DWORD room = static_cast<DWORD>(blob.size()) - have;
    DWORD type = 0, got = 0;
    if (store.Read(ChunkName(n), &type, blob.data() + have, room < kEasySetChunkSize ? room : kEasySetChunkSize,
                   &got) != ERROR_SUCCESS)
      break;
    have += got;
  }
  blob.resize(have);
  return blob;
}

// Whether `name` holds exactly these bytes of this type, so that writing
// them again would change nothing.
bool Holds(const ValueStore& store, const std::u16string& name, DWORD type, const void* data, DWORD size) {
  std::vector<BYTE> value(size + 1);
  DWORD storedType = 0, got = 0;
  return store.Read(name, &storedType, value.data(), size + 1, &got) == ERROR_SUCCESS && storedType == type &&
         got == size && (size == 0 || std::memcmp(value.data(), data, size) == 0);
}

DWORD WriteIfChanged(const ValueStore& store, const std::u16string& name, DWORD type, const void* data, DWORD size) {
  return Holds(store, name, type, data, size) ? ERROR_SUCCESS : store.Write(name, type, data, size);
}

BOOL WriteBlob(const ValueStore& store, const BYTE* blob, DWORD size) {
  if (!blob && size) return FALSE;
  const DWORD count = (size + kEasySetChunkSize - 1) / kEasySetChunkSize;
  if (count > kEasySetMaxChunks) return FALSE;
  StoreTransaction together;
  if (!together.open()) return FALSE;
  for (DWORD n = 1; n <= count; ++n) {
    const DWORD at = (n - 1) * kEasySetChunkSize;
    const DWORD len = size - at < kEasySetChunkSize ? size - at : kEasySetChunkSize;
    if (WriteIfChanged(store, ChunkName(n), REG_BINARY, blob + at, len) != ERROR_SUCCESS) return FALSE;
  }
  if (WriteIfChanged(store, kCountName, REG_DWORD, &count, sizeof count) != ERROR_SUCCESS) return FALSE;
  // The chunks past the count go up to the first that is not there; a
  // deletion that fails for another cause fails the write.
  for (DWORD n = count + 1; n <= kEasySetMaxChunks + 1; ++n) {
    const DWORD rc = store.Delete(ChunkName(n));
    if (rc == ERROR_FILE_NOT_FOUND) break;
    if (rc != ERROR_SUCCESS) return FALSE;
  }
  // An older build's pending value would be read before the chunks.
  const DWORD dropped = store.Delete(kPendingName);
  if (dropped != ERROR_SUCCESS && dropped != ERROR_FILE_NOT_FOUND) return FALSE;
  if (!together.Commit().PassOn()) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The user's key of the printer: "Software\<maker>\<driver>\<printer>".
HKEY OpenUserKey(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, BOOL create) {
  WCHAR path[MAX_PATH * 2];
  if (!maker || !driverName || !printerName ||
      !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, MAX_PATH * 2))
    return nullptr;
  HKEY key = nullptr;
  const LONG rc = OpenThreadUserRegKey(create, path, &key);
  if (rc == ERROR_SUCCESS) return key;
  SetLastError(static_cast<DWORD>(rc));  // the cause the failed read or write reports
  return nullptr;
}

// The flag of an order value's text before its comma: a decimal number other
// than 0 means a personal entry.
LONG OrderFlag(const WCHAR* text, size_t length) {
  size_t i = 0;
  while (i < length && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i < length && (text[i] == u'+' || text[i] == u'-')) ++i;
  bool nonZero = false;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) nonZero |= text[i] != u'0';
  return nonZero ? 1 : 0;
}

}  // namespace

BOOL EasySet_LoadShared(EasySetList* list, HANDLE printer) {
  if (!list || !printer) return FALSE;
  std::vector<BYTE> blob;
  {
    StoreSnapshot snapshot;
    blob = ReadBlob(ValueStore(printer));
  }
  EasySet_ParseBlob(list, blob.data(), static_cast<DWORD>(blob.size()), 0);
  return TRUE;
}

BOOL EasySet_LoadPersonal(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, EasySetList* list) {
  if (!list) return FALSE;
  HKEY key = OpenUserKey(maker, driverName, printerName, FALSE);
  if (!key) return TRUE;  // no personal entries yet
  std::vector<BYTE> blob;
  {
    StoreSnapshot snapshot;
    blob = ReadBlob(ValueStore(key));
  }
  RegCloseKey(key);
  EasySet_ParseBlob(list, blob.data(), static_cast<DWORD>(blob.size()), 1);
  return TRUE;
}

BOOL EasySet_WriteShared(DWORD size, HANDLE printer, const BYTE* blob) {
  if (!printer) return FALSE;
  return WriteBlob(ValueStore(printer), blob, size);
}

BOOL EasySet_WritePersonal(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, const BYTE* blob, DWORD size) {
  HKEY key = OpenUserKey(maker, driverName, printerName, TRUE);
  if (!key) return FALSE;
  BOOL ok = WriteBlob(ValueStore(key), blob, size);
  RegCloseKey(key);
  if (ok) SetLastError(ERROR_SUCCESS);
  return ok;
}

namespace {

template <typename Write>
BOOL SaveBlob(const EasySetList* list, LONG perUser, Write write) {
  DWORD size = 0;
  BYTE* blob = EasySet_BuildBlob(list, perUser, &size);
  if (!blob && size) return FALSE;
  BOOL ok = write(blob, size);
  if (blob) LocalFree(blob);
  return ok;
}

}  // namespace

BOOL EasySet_SaveShared(const EasySetList* list, HANDLE printer) {
  if (!list) return FALSE;
  return SaveBlob(list, 0, [&](const BYTE* blob, DWORD size) { return EasySet_WriteShared(size, printer, blob); });
}

BOOL EasySet_SaveSharedByName(const EasySetList* list, LPCWSTR printerName) {
  if (!list || !printerName) return FALSE;
  std::u16string name(printerName);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return FALSE;
  BOOL ok = EasySet_SaveShared(list, printer);
  ClosePrinter(printer);
  return ok;
}

BOOL EasySet_SavePersonal(const EasySetList* list, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  if (!list) return FALSE;
  return SaveBlob(list, 1, [&](const BYTE* blob, DWORD size) {
    return EasySet_WritePersonal(maker, driverName, printerName, blob, size);
  });
}

BOOL EasySet_WriteOrder(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, const EasySetOrderTable* table) {
  if (!table) return FALSE;
  HKEY key = OpenUserKey(maker, driverName, printerName, TRUE);
  if (!key) return FALSE;
  const ValueStore store(key);
  const DWORD count = table->count < kEasySetOrderRows ? table->count : kEasySetOrderRows;
  // The rows, the removals and the count together; a row that reads as it
  // stands is not written again.
  StoreTransaction together;
  BOOL ok = together.open();
  for (DWORD n = 1; ok && n <= count; ++n) {
    const EasySetOrderRow& row = table->rows[n - 1];
    WCHAR name[32];
    lstrcpynW(name, row.name, 32);
    WCHAR text[kOrderTextChars];
    int length = wsprintfW(text, u"%d,%s", static_cast<int>(row.perUser), name);
    ok = WriteIfChanged(store, OrderName(n), REG_SZ, text, static_cast<DWORD>((length + 1) * sizeof(WCHAR))) ==
         ERROR_SUCCESS;
  }
  if (ok) {
    for (DWORD n = count + 1; ok && n <= kOrderMaxNumber; ++n) {
      const DWORD rc = store.Delete(OrderName(n));
      if (rc == ERROR_FILE_NOT_FOUND) break;
      ok = rc == ERROR_SUCCESS;
    }
    ok = ok && WriteIfChanged(store, kOrderCountName, REG_DWORD, &count, sizeof count) == ERROR_SUCCESS;
  }
  ok = ok && together.Commit().PassOn();
  RegCloseKey(key);
  return ok;
}

BOOL EasySet_SaveOrder(const EasySetList* list, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  if (!list) return FALSE;
  auto* table = static_cast<EasySetOrderTable*>(LocalAlloc(LPTR, sizeof(EasySetOrderTable)));
  if (!table) return FALSE;
  for (EasySetRecord* r = list->first; r && table->count < kEasySetOrderRows; r = r->next) {
    EasySetOrderRow& row = table->rows[table->count++];
    lstrcpynW(row.name, r->header.name, 32);
    row.perUser = r->perUser != 0;
  }
  BOOL ok = EasySet_WriteOrder(maker, driverName, printerName, table);
  LocalFree(table);
  return ok;
}

BOOL EasySet_ReadOrder(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, EasySetOrderTable* table) {
  if (!table) return FALSE;
  table->count = 0;
  HKEY key = OpenUserKey(maker, driverName, printerName, FALSE);
  if (!key) return FALSE;
  const ValueStore store(key);
  // The rows and their count as one write left them.
  StoreSnapshot snapshot;
  DWORD count = 0;
  BOOL found = ReadDword(store, kOrderCountName, &count);
  for (DWORD n = 1; found && n <= count && n <= kOrderMaxNumber && table->count < kEasySetOrderRows; ++n) {
    WCHAR text[kOrderTextChars + 1] = {};
    DWORD type = 0, got = 0;
    if (store.Read(OrderName(n), &type, text, kOrderTextChars * sizeof(WCHAR), &got) != ERROR_SUCCESS) continue;
    const std::u16string value(text);
    const size_t comma = value.find(u',');
    if (comma == std::u16string::npos) continue;
    EasySetOrderRow& row = table->rows[table->count++];
    row.perUser = OrderFlag(value.data(), comma);
    lstrcpynW(row.name, value.c_str() + comma + 1, 32);
  }
  RegCloseKey(key);
  return found;
}
