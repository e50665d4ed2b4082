/*
 * Loads a printer's shared records and a user's personal ones, joins them into one display order,
 * and finds which record a row of that order names. ReadStoredWatermarks runs the load in a fixed
 * sequence, because the order is built over the records already read and the row faults over the
 * finished order. Rows hold a key or a title and no index, so every lookup searches the lists
 * again through WMOrder_IsSameWatermark. A position must go through SoundWatermarkRow before
 * DropDamagedStoredWatermarks runs, since the drop clears the faults it counts.
 */
#include "watermark/watermark_lists.h"

#include <vlmplat/text.h>

#include <cstring>
#include <vector>

#include "spool/spool.h"

namespace {

constexpr WCHAR kCount[] = u"WMInfoCnt";
// Order values carry two digits.
constexpr DWORD kMaxOrderNumber = 99;

void RecordName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WaterMark%d", n); }
void OrderName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"WMOrder%02d", n); }

// `got` goes in as the room in `out` and comes back as the value's size. A longer value makes the
// query itself fail; a shorter one succeeds and is caught by the size comparison.
bool ReadUserBinary(HKEY key, LPCWSTR name, void* out, DWORD size) {
  DWORD type = 0, got = size;
  return RegQueryValueExW(key, name, nullptr, &type, static_cast<LPBYTE>(out), &got) == ERROR_SUCCESS &&
         got == size;
}

// The first record of the list that the row names and that no earlier row
// took, or -1.
LONG FindUnplaced(const WatermarkOrderEntry& row, const WatermarkRecord* list, DWORD count,
                  const std::vector<bool>& placed) {
  for (DWORD i = 0; i < count; ++i)
    if (!placed[i] && WMOrder_IsSameWatermark(&row, &list[i])) return static_cast<LONG>(i);
  return -1;
}

}  // namespace

HKEY OpenWatermarkUserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, bool order, bool create) {
  WCHAR path[600];
  // The path builder is told 560 of the 600 units, which leaves room to append the eight
  // characters of "\WMOrder" and the terminator.
  if (!maker || !printerName || !driverName || !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, 560))
    return nullptr;
  if (order) lstrcatW(path, u"\\WMOrder");
  HKEY key = nullptr;
  // The caller owns the returned key and must close it with RegCloseKey.
  return OpenThreadUserRegKey(create ? TRUE : FALSE, path, &key) == ERROR_SUCCESS ? key : nullptr;
}

// *count is set only after the last record has been read. On failure it stays 0, though `out` may
// already hold the records that came before the bad one, so callers must go by the count.
bool ReadSharedWatermarkValues(HANDLE printer, WatermarkRecord* out, DWORD capacity, DWORD* count) {
  DWORD type = 0, stored = 0, needed = 0;
  *count = 0;
  if (!printer || !out ||
      GetPrinterDataW(printer, const_cast<LPWSTR>(kCount), &type, reinterpret_cast<LPBYTE>(&stored), sizeof stored,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof stored)
    return false;
  if (stored > capacity) stored = capacity;
  for (DWORD i = 0; i < stored; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&out[i]), sizeof out[i], &needed) !=
            ERROR_SUCCESS ||
        needed != sizeof out[i])
      return false;
  }
  *count = stored;
  return true;
}

bool ReadUserWatermarkValues(HKEY key, WatermarkRecord* out, DWORD capacity, DWORD* count) {
  DWORD stored = 0;
  *count = 0;
  if (!key || !out || !ReadUserBinary(key, kCount, &stored, sizeof stored)) return false;
  if (stored > capacity) stored = capacity;
  for (DWORD i = 0; i < stored; ++i) {
    WCHAR name[32];
    RecordName(name, i + 1);
    if (!ReadUserBinary(key, name, &out[i], sizeof out[i])) return false;
  }
  *count = stored;
  return true;
}

DWORD DropDamagedWatermarks(WatermarkRecord* records, DWORD count, LPCWSTR listName) {
  DWORD kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    const WatermarkFault fault = CheckWatermarkRecord(records[i]);
    if (fault == WatermarkFault::None) {
      // `kept` is below `i` here, so the two records are separate elements and the copy cannot
      // overlap.
      if (kept != i) std::memcpy(&records[kept], &records[i], sizeof records[i]);
      ++kept;
      continue;
    }
    WCHAR name[32], what[64];
    // `i` is the place before compaction, so the note names the stored value: the second record of
    // three is WaterMark2, whatever was dropped ahead of it.
    RecordName(name, i + 1);
    LPCWSTR parts[2] = {listName, name};
    VlmSubstituteW(what, 64, u"The %s watermark %s", parts, 2);
    NoteWatermarkFault(what, fault, u"was left out");
  }
  // Clears the slots behind the last kept record, which still hold old copies: with one of three
  // refused, the third slot is zeroed.
  if (records && kept < count) std::memset(&records[kept], 0, (count - kept) * sizeof *records);
  return kept;
}

BOOL WMOrder_IsSameWatermark(const WatermarkOrderEntry* entry, const WatermarkRecord* record) {
  if (!entry || !record) return FALSE;
  // An entry keeps 31 characters of the key and of the title (it is made
  // that way): a record whose field fills all 32 is still its own entry's.
  if (entry->szKey[0]) return strncmp(entry->szKey, record->szKey, sizeof entry->szKey - 1) == 0;
  // The entry has no key at this point, so a record with a key is not the one meant, even under
  // the same title.
  if (record->szKey[0]) return FALSE;
  // The packed records may lie at odd addresses: the titles are compared
  // unit by unit through copies.
  for (size_t i = 0; i < 31; ++i) {
    WCHAR a, b;
    std::memcpy(&a, reinterpret_cast<const BYTE*>(entry->szName) + 2 * i, 2);
    std::memcpy(&b, reinterpret_cast<const BYTE*>(record->szWmkTitle) + 2 * i, 2);
    if (a != b) return FALSE;
    if (a == 0) return TRUE;
  }
  return TRUE;
}

void WMOrder_FromWatermark(WatermarkOrderEntry* entry, const WatermarkRecord* record, BOOL isPublic) {
  std::memset(entry, 0, sizeof *entry);
  std::memcpy(entry->szKey, record->szKey, sizeof entry->szKey);
  entry->szKey[sizeof entry->szKey - 1] = 0;
  entry->bPublic = isPublic ? 1 : 0;
  std::memcpy(entry->szName, record->szWmkTitle, sizeof entry->szName);
  // Bytes 62 and 63 are unit 31 of the title, so a longer title is cut to 31 characters and always
  // ends in a terminator. WMOrder_IsSameWatermark compares the same 31.
  std::memset(reinterpret_cast<BYTE*>(entry->szName) + 62, 0, 2);
}

const WatermarkRecord* FindOrderedWatermarkIn(const WatermarkOrderEntry& row, const WatermarkRecord* shared,
                                              DWORD sharedCount, const WatermarkRecord* user, DWORD userCount) {
  const WatermarkRecord* list = row.bPublic ? shared : user;
  const DWORD count = row.bPublic ? sharedCount : userCount;
  for (DWORD i = 0; list && i < count; ++i)
    if (WMOrder_IsSameWatermark(&row, &list[i])) return &list[i];
  return nullptr;
}

// With shared records A and B, a personal record M and stored rows M, A, M, the result is M, A, B:
// the second M finds its record already placed, and B, which no row names, is appended.
DWORD BuildWatermarkOrder(HKEY orderKey, const WatermarkRecord* shared, DWORD sharedCount,
                          const WatermarkRecord* user, DWORD userCount, WatermarkOrderEntry* out, DWORD capacity) {
  if (!out) return 0;
  if (!shared) sharedCount = 0;
  if (!user) userCount = 0;
  // Every loop below stops at `total`, which keeps `out` within its capacity.
  const DWORD total = sharedCount + userCount < capacity ? sharedCount + userCount : capacity;
  // Which records a row has taken: a stored order that names a record twice
  // places it once.
  std::vector<bool> sharedPlaced(sharedCount), userPlaced(userCount);
  DWORD n = 0;
  for (DWORD k = 0; orderKey && n < total && k <= kMaxOrderNumber; ++k) {
    WCHAR name[32];
    OrderName(name, k);
    WatermarkOrderEntry row{};
    if (!ReadUserBinary(orderKey, name, &row, sizeof row)) break;
    const bool isPublic = row.bPublic != 0;
    std::vector<bool>& placed = isPublic ? sharedPlaced : userPlaced;
    const LONG i = isPublic ? FindUnplaced(row, shared, sharedCount, placed) : FindUnplaced(row, user, userCount, placed);
    // A row whose watermark is gone or already placed is skipped without ending the order, so the
    // rows stored after a deleted watermark still count.
    if (i < 0) continue;
    placed[i] = true;
    // The row is kept as stored. A row with a key is matched by that key alone, so its title may
    // differ from the record's.
    out[n++] = row;
  }
  for (DWORD i = 0; i < sharedCount && n < total; ++i)
    if (!sharedPlaced[i]) WMOrder_FromWatermark(&out[n++], &shared[i], TRUE);
  for (DWORD i = 0; i < userCount && n < total; ++i)
    if (!userPlaced[i]) WMOrder_FromWatermark(&out[n++], &user[i], FALSE);
  return n;
}

void ReadStoredWatermarks(HANDLE printer, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName,
                          StoredWatermarks* out) {
  // Zeroing also sets each rowFault to None, the first enumerator, and `listed` to false, which
  // the steps below rely on.
  std::memset(out, 0, sizeof *out);
  // A list whose count is stored but whose records cannot be read whole
  // (one cut short or missing) reads as empty, yet it is there.
  DWORD type = 0, stored = 0, needed = 0;
  if (!ReadSharedWatermarkValues(printer, out->shared, kMaxSharedWatermarks, &out->sharedCount)) {
    out->sharedCount = 0;
    out->listed = printer && GetPrinterDataW(printer, const_cast<LPWSTR>(kCount), &type,
                                             reinterpret_cast<LPBYTE>(&stored), sizeof stored,
                                             &needed) == ERROR_SUCCESS && stored != 0;
  }
  if (HKEY key = OpenWatermarkUserKey(maker, printerName, driverName, false, false)) {
    if (!ReadUserWatermarkValues(key, out->user, kMaxUserWatermarks, &out->userCount)) {
      out->userCount = 0;
      out->listed = out->listed || (ReadUserBinary(key, kCount, &stored, sizeof stored) && stored != 0);
    }
    RegCloseKey(key);
  }
  HKEY orderKey = OpenWatermarkUserKey(maker, printerName, driverName, true, false);
  out->orderCount = BuildWatermarkOrder(orderKey, out->shared, out->sharedCount, out->user, out->userCount,
                                        out->order, kMaxWatermarkOrder);
  if (orderKey) RegCloseKey(orderKey);
  out->listed = out->listed || out->orderCount != 0;
  for (DWORD row = 0; row < out->orderCount; ++row) {
    const WatermarkRecord* record = StoredWatermarkOfRow(*out, row);
    out->rowFault[row] = record ? CheckWatermarkRecord(*record) : WatermarkFault::None;
  }
}

const WatermarkRecord* StoredWatermarkOfRow(const StoredWatermarks& lists, DWORD row) {
  if (row >= lists.orderCount) return nullptr;
  return FindOrderedWatermarkIn(lists.order[row], lists.shared, lists.sharedCount, lists.user, lists.userCount);
}

// With faults none, switch, none, none, row 2 becomes 1, row 3 becomes 2, row 1 gives -1, and row
// 7, beyond the order, stays 7.
LONG SoundWatermarkRow(const StoredWatermarks& lists, DWORD row) {
  if (row >= lists.orderCount) return static_cast<LONG>(row);
  if (lists.rowFault[row] != WatermarkFault::None) return -1;
  LONG sound = 0;
  for (DWORD r = 0; r < row; ++r)
    if (lists.rowFault[r] == WatermarkFault::None) ++sound;
  return sound;
}

// The rows are filtered by the faults found at reading, then the records are compacted. Surviving
// rows still find their records after these shift, because they name them by key or title.
// Afterwards every remaining fault is None, so positions can no longer be translated from this
// structure.
void DropDamagedStoredWatermarks(StoredWatermarks* lists) {
  DWORD kept = 0;
  for (DWORD row = 0; row < lists->orderCount; ++row) {
    if (lists->rowFault[row] != WatermarkFault::None) continue;
    lists->order[kept] = lists->order[row];
    lists->rowFault[kept++] = WatermarkFault::None;
  }
  lists->orderCount = kept;
  lists->sharedCount = DropDamagedWatermarks(lists->shared, lists->sharedCount, u"shared");
  lists->userCount = DropDamagedWatermarks(lists->user, lists->userCount, u"personal");
}

namespace {

// A text field of a packed record, unit by unit up to its terminator or its end.
bool SameText(const WCHAR* a, const WCHAR* b, size_t units) {
  // Fields that are equal to their very end without a terminator count as the same text.
  for (size_t i = 0; i < units; ++i) {
    WCHAR x, y;
    std::memcpy(&x, reinterpret_cast<const BYTE*>(a) + 2 * i, 2);
    std::memcpy(&y, reinterpret_cast<const BYTE*>(b) + 2 * i, 2);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

}  // namespace

bool IsChosenWatermark(const WatermarkRecord& record, const WatermarkRecord& chosen) {
  const bool sameName = SameText(record.szWmkTitle, chosen.szWmkTitle, 32);
  // A key in `chosen` decides alone, over its first 31 characters; a different title or text does
  // not matter.
  if (chosen.szKey[0]) return strncmp(chosen.szKey, record.szKey, sizeof chosen.szKey - 1) == 0;
  if (!record.szKey[0]) return sameName;
  // Here the record has a key and `chosen` has none, so the title is not enough: a chosen "Draft"
  // printing "Draft" does not match a keyed record titled "Draft" that prints other text.
  return sameName && SameText(record.szWmkStr, chosen.szWmkStr, 129);
}

LONG FindChosenWatermarkRow(const StoredWatermarks& lists, const WatermarkRecord& chosen, DWORD position) {
  // The given position is tried first because more than one row may match, and the search below
  // would return the earliest. A position beyond the order yields null and falls through to that
  // search.
  if (const WatermarkRecord* at = StoredWatermarkOfRow(lists, position); at && IsChosenWatermark(*at, chosen))
    return static_cast<LONG>(position);
  // If the watermark was at row 3 and row 1 has since been deleted, it is found here at row 2.
  for (DWORD row = 0; row < lists.orderCount; ++row)
    if (const WatermarkRecord* r = StoredWatermarkOfRow(lists, row); r && IsChosenWatermark(*r, chosen))
      return static_cast<LONG>(row);
  return -1;
}

void NoteWatermarkGone(LPCWSTR what, LPCWSTR outcome) {
  WCHAR note[256];
  // Null arguments are replaced by empty text before the substitution sees them.
  const LPCWSTR parts[2] = {what ? what : u"", outcome ? outcome : u""};
  VlmSubstituteW(note, 256, u"%s is no longer in the watermark list and %s.\n", parts, 2);
  OutputDebugStringW(note);
}
