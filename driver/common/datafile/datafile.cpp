/*
 * Opens a description file, loads it into memory when it can, and answers reads at absolute
 * offsets from that copy, or from the open handle when there is none. Opening also builds a hash
 * table of entry names over the copy. Lookups probe this table and otherwise walk the chain on
 * file, and both ways give the same entry. The typed, string and range readers build on these
 * reads and differ in what they count as failure. Number parsers and size checks for values taken
 * from the file complete the set. The context owns the handle, copy and table until it is closed.
 */
#include "datafile/datafile.h"

#include "datafile/datafile_testing.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Read by LoadCopy at open time, so a change affects files opened afterwards; a context that
// already has its copy keeps it.
std::atomic<bool> g_forceNoCopy{false};

// A read count is a LONG; larger requests are cut (no description file comes near).
constexpr DWORD kMaxReadLength = 0x7FFFFFFF;

// Folds A to Z alone and leaves other bytes as they are, so the result does not depend on the
// locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFolded(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The lengths are compared first, so a prefix does not match and SameFolded stays inside both
// strings. The entry name comes with its length because it may fill its field without a NUL.
bool NamesEqual(const char* entryName, size_t entryLength, const char* name) {
  return strlen(name) == entryLength && SameFolded(entryName, name, entryLength);
}

// Reads from the handle's current position, so it must run before anything moves the pointer of
// the newly opened file. Null means no copy, and the context then works from the handle.
BYTE* LoadCopy(HANDLE handle, DWORD size) {
  if (g_forceNoCopy.load()) return nullptr;
  // Not cleared first: the read fills it (a job loads the model's file whole
  // several times).
  BYTE* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
  if (!block) return nullptr;
  DWORD done = 0;
  // ReadFile may deliver less than asked for, so the loop goes on until the block is full or a
  // read of 0 bytes marks the end of the file.
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(handle, block + done, size - done, &got, nullptr)) {
      HeapFree(GetProcessHeap(), 0, block);
      return nullptr;
    }
    if (got == 0) break;
    done += got;
  }
  memset(block + done, 0, size - done);  // the file shrank: the tail reads as zero
  return block;
}

// The hash of a name as DataFile_FindEntry compares it: ASCII case folded.
DWORD FoldedHash(const char* name, size_t length) {
  // This is 32-bit FNV-1a over the folded bytes, with the product wrapping at 32 bits. Names that
  // differ only in ASCII case must hash alike, or a probe would start at the wrong slot.
  DWORD hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<BYTE>(AsciiLower(name[i]))) * 16777619u;
  return hash;
}

// The entry chain of the copy, walked once when the file opens, so that a
// lookup is one probe of a table instead of a walk over every entry before it
// (a job looks up several hundred entries of the model's description). The
// table keeps the first entry of each name in the chain's order, which is the
// one the walk stops at.
void IndexEntries(DataFile* file) {
  // The copy and its size must already be set in the context. If the header cannot be read,
  // entriesEnd stays 0 and no entry gets into the table.
  VpdFileHeader header{};
  DataFile_Read(file, &header, sizeof header, 0);
  std::vector<DWORD> chain;
  try {
    for (DWORD offset = VPD_FIRST_ENTRY_OFFSET;
         static_cast<ULONGLONG>(offset) + sizeof(VpdEntryHeader) <= file->copySize;) {
      // Only the first entry can lie at or beyond entriesEnd, and its walk ends with it.
      if (offset < header.entriesEnd) chain.push_back(offset);
      const auto* entry = reinterpret_cast<const VpdEntryHeader*>(file->copy + offset);
      // The same two tests end the walk in DataFile_FindEntry; change them together, or lookups
      // with and without a copy would differ. Since each step must go forwards, the walk ends even
      // on a looping chain.
      if (entry->next >= header.entriesEnd || !DataFile_ChainContinues(offset, entry->next)) break;
      offset = entry->next;
    }
  } catch (const std::bad_alloc&) {
    return;  // no table: lookups walk the chain
  }
  // A power of two with at least 2n + 1 slots for n entries: 3 entries need 7, so 8 slots and a
  // mask of 7. An empty slot therefore remains, and it is what ends an unsuccessful probe.
  DWORD slots = 1;
  while (slots < chain.size() * 2 + 1) slots *= 2;
  // Zeroed memory marks the slots as empty. Offset 0 can serve as that mark because entries start
  // at offset 8.
  auto* table = static_cast<DWORD*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, slots * sizeof(DWORD)));
  if (!table) return;
  const DWORD mask = slots - 1;
  // Inserting in chain order is what lets the first of several equal names win.
  for (DWORD offset : chain) {
    const char* name = reinterpret_cast<const char*>(file->copy + offset);
    const size_t length = strnlen(name, VPD_ENTRY_NAME_SIZE);
    DWORD slot = FoldedHash(name, length) & mask;
    // Linear probing: on a collision the next slot is tried, wrapping through the mask. The loop
    // stops at an empty slot or at an entry of the same name.
    for (; table[slot] != 0; slot = (slot + 1) & mask) {
      const char* other = reinterpret_cast<const char*>(file->copy + table[slot]);
      if (strnlen(other, VPD_ENTRY_NAME_SIZE) == length && SameFolded(other, name, length)) break;
    }
    // A slot still filled here holds an earlier entry of the same name, so the later duplicate is
    // dropped.
    if (table[slot] == 0) table[slot] = offset;
  }
  // The context owns the table from here on; DataFile_Close frees it.
  file->entrySlots = table;
  file->entryMask = mask;
}

// Typed reads count anything but "0 bytes" as read.
BOOL ReadFixed(DataFile* file, DWORD offset, void* destination, DWORD size) {
  return DataFile_Read(file, destination, size, offset) != 0 ? TRUE : FALSE;
}

}  // namespace

void DataFile_SetForceNoCopy(bool force) { g_forceNoCopy.store(force); }

DataFile* DataFile_Open(const void* path, BOOL pathIsWide) {
  if (!path) return nullptr;
  DataFile* file = static_cast<DataFile*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DataFile)));
  if (!file) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  file->pathIsWide = pathIsWide ? TRUE : FALSE;
  if (file->pathIsWide) {
    const WCHAR* w = static_cast<const WCHAR*>(path);
    // The zeroed buffer has one unit more than DATAFILE_PATH_MAX, so the stored path stays
    // terminated. A longer path is cut in this record only; CreateFile gets the caller's full
    // string.
    for (int i = 0; i < DATAFILE_PATH_MAX && w[i]; ++i) file->pathW[i] = w[i];
    file->handle = CreateFileW(w, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    const char* a = static_cast<const char*>(path);
    for (int i = 0; i < DATAFILE_PATH_MAX && a[i]; ++i) file->pathA[i] = a[i];
    file->handle = CreateFileA(a, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file->handle == INVALID_HANDLE_VALUE || file->handle == nullptr) {
    HeapFree(GetProcessHeap(), 0, file);
    return nullptr;
  }

  DWORD high = 0;
  // INVALID_FILE_SIZE can also be the low half of a real size, so only the last error tells the
  // two apart. It is cleared first to keep an older error from counting.
  SetLastError(NO_ERROR);
  DWORD size = GetFileSize(file->handle, &high);
  // Unknown, or beyond what 32-bit offsets address: work from the file.
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return file;

  file->copy = LoadCopy(file->handle, size);
  if (file->copy) {
    file->copySize = size;
    IndexEntries(file);
  }
  LONG zeroHigh = 0;
  SetFilePointer(file->handle, 0, &zeroHigh, FILE_BEGIN);
  return file;
}

DataFile* DataFile_OpenW(LPCWSTR path) { return DataFile_Open(path, TRUE); }

// Accepts null. The context is freed last because its fields name the other resources.
void DataFile_Close(DataFile* file) {
  if (!file) return;
  if (file->handle && file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
  if (file->copy) HeapFree(GetProcessHeap(), 0, file->copy);
  if (file->entrySlots) HeapFree(GetProcessHeap(), 0, file->entrySlots);
  HeapFree(GetProcessHeap(), 0, file);
}

LONG DataFile_Read(DataFile* file, void* destination, DWORD length, DWORD offset) {
  if (!file || !destination) return 0;
  if (length > kMaxReadLength) length = kMaxReadLength;
  if (file->copy) {
    if (offset >= file->copySize) return 0;
    // The test above keeps this subtraction from wrapping. With a copy of 100 bytes, offset 90 and
    // length 20, the count is 10.
    DWORD count = file->copySize - offset;
    if (count > length) count = length;
    memcpy(destination, file->copy + offset, count);
    return static_cast<LONG>(count);
  }
  // The low part is taken as unsigned when the high part is passed.
  LONG high = 0;
  SetLastError(NO_ERROR);
  // 0xFFFFFFFF may be a valid position, hence the check of the last error. A failed seek gives 0,
  // like a read past the end, whereas a failed read gives -1.
  if (SetFilePointer(file->handle, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return 0;
  BYTE* out = static_cast<BYTE*>(destination);
  DWORD done = 0;
  while (done < length) {
    DWORD got = 0;
    // Bytes from earlier rounds stay in the destination although -1 reports no count.
    if (!ReadFile(file->handle, out + done, length - done, &got, nullptr)) return -1;
    if (got == 0) break;
    done += got;
  }
  return static_cast<LONG>(done);
}

DWORD DataFile_FindEntry(DataFile* file, LPCSTR name) {
  if (!file || !name) return 0;
  if (const DWORD* table = file->entrySlots) {
    const size_t length = strlen(name);
    // Stored names have at most 32 characters, so a longer one cannot match.
    if (length > VPD_ENTRY_NAME_SIZE) return 0;
    // Hash, mask and step must be those of IndexEntries, or stored names would be missed.
    for (DWORD slot = FoldedHash(name, length) & file->entryMask; table[slot] != 0;
         slot = (slot + 1) & file->entryMask) {
      const char* entryName = reinterpret_cast<const char*>(file->copy + table[slot]);
      if (NamesEqual(entryName, strnlen(entryName, VPD_ENTRY_NAME_SIZE), name)) return table[slot];
    }
    return 0;
  }
  VpdFileHeader header{};
  DataFile_Read(file, &header, sizeof header, 0);
  DWORD offset = VPD_FIRST_ENTRY_OFFSET;
  for (;;) {
    VpdEntryHeader entry{};
    // The comparison is signed, so a read error (-1) ends the search just as a cut-off header
    // does.
    if (DataFile_Read(file, &entry, sizeof entry, offset) < static_cast<LONG>(sizeof entry)) return 0;
    if (NamesEqual(entry.name, strnlen(entry.name, sizeof entry.name), name))
      return offset < header.entriesEnd ? offset : 0;
    if (entry.next >= header.entriesEnd) return 0;
    // A chain that loops or points backwards ends here.
    if (!DataFile_ChainContinues(offset, entry.next)) return 0;
    offset = entry.next;
  }
}

BOOL DataFile_ReadEntry(DataFile* file, DWORD offset, VpdEntryHeader* destination) {
  // DataFile_FindEntry returns 0 for an unknown name, so its result can be passed here unchecked;
  // without this test the file header would be read as an entry.
  if (offset == 0) return FALSE;
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadListHeader(DataFile* file, DWORD offset, VpdListHeader* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadElement(DataFile* file, DWORD offset, VpdElement* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadOptionRecord(DataFile* file, DWORD offset, VpdOptionRecord* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadItemRecord(DataFile* file, DWORD offset, VpdItemRecord* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadOutPaperRecord(DataFile* file, DWORD offset, VpdOutPaperRecordBytes* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadPaperRecord(DataFile* file, DWORD offset, VpdPaperRecordBytes* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadResolutionRecord(DataFile* file, DWORD offset, VpdResolutionRecordBytes* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}
BOOL DataFile_ReadTabPaperRecord(DataFile* file, DWORD offset, VpdTabPaperRecordBytes* destination) {
  return ReadFixed(file, offset, destination, sizeof *destination);
}

BOOL DataFile_ReadBytes(DataFile* file, DWORD offset, DWORD length, void* destination) {
  // DataFile_Read gives 0 for a null context, which the test below would take for success.
  if (!file) return FALSE;
  return DataFile_Read(file, destination, length, offset) != -1 ? TRUE : FALSE;
}

BOOL DataFile_ReadDword(DataFile* file, DWORD offset, DWORD* destination) {
  if (!file) return FALSE;
  return DataFile_Read(file, destination, sizeof *destination, offset) != -1 ? TRUE : FALSE;
}

BOOL DataFile_ReadRange(DataFile* file, DWORD offset, LONG (&destination)[3]) {
  if (!file) return FALSE;
  // The three sets are read only to see that each yields bytes; their values are not used.
  LONG sets[3][3] = {};
  LONG minimum = 0, maximum = 0, defaultValue = 0;
  // A block that would wrap past offset 0xFFFFFFFF lies past the end.
  if (offset > 0xFFFFFFFFu - sizeof(VpdRangeBlock)) return FALSE;
  for (DWORD i = 0; i < 3; ++i)
    if (DataFile_Read(file, sets[i], sizeof sets[i], offset + i * 12) <= 0) return FALSE;
  if (DataFile_Read(file, &minimum, sizeof minimum, offset + offsetof(VpdRangeBlock, minimum)) <= 0) return FALSE;
  if (DataFile_Read(file, &maximum, sizeof maximum, offset + offsetof(VpdRangeBlock, maximum)) <= 0) return FALSE;
  if (DataFile_Read(file, &defaultValue, sizeof defaultValue, offset + offsetof(VpdRangeBlock, defaultValue)) <= 0)
    return FALSE;
  destination[0] = maximum;
  destination[1] = minimum;
  destination[2] = defaultValue;
  return TRUE;
}

// One unit of a string read: bytes past the end of the file count as NUL.
// From the copy without a call per unit; -1 on a read error of the file.
static LONG ReadUnit(DataFile* file, BYTE* unit, DWORD length, DWORD offset) {
  if (!file->copy) return DataFile_Read(file, unit, length, offset);
  if (offset >= file->copySize) return 0;
  // A unit cut by the end of the copy gives its first byte alone, and the caller's zeroed second
  // byte stands for the rest.
  const DWORD count = file->copySize - offset < length ? file->copySize - offset : length;
  for (DWORD i = 0; i < count; ++i) unit[i] = file->copy[offset + i];
  return static_cast<LONG>(count);
}

BOOL DataFile_ReadString(DataFile* file, DWORD offset, char (&destination)[DATAFILE_STRING_BUFFER]) {
  if (!file) return FALSE;
  // The text is collected here first, so the destination stays untouched when a read fails or no
  // NUL turns up.
  char text[DATAFILE_STRING_BUFFER];
  for (DWORD i = 0; i < DATAFILE_STRING_BUFFER; ++i) {
    BYTE c = 0;  // a byte past the end (or past offset 0xFFFFFFFF) counts as NUL
    // If the sum wraps, it is smaller than the offset and the read is skipped: from 0xFFFFFFFE, i
    // = 2 would otherwise read the start of the file.
    if (offset + i >= offset && ReadUnit(file, &c, 1, offset + i) < 0) return FALSE;
    text[i] = static_cast<char>(c);
    if (c == 0) {
      memcpy(destination, text, i + 1);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL DataFile_ReadWString(DataFile* file, DWORD offset, WCHAR (&destination)[DATAFILE_WSTRING_BUFFER]) {
  if (!file) return FALSE;
  WCHAR text[DATAFILE_WSTRING_BUFFER];
  for (DWORD i = 0; i < DATAFILE_WSTRING_BUFFER; ++i) {
    BYTE unit[2] = {0, 0};  // bytes past the end (or past offset 0xFFFFFFFF) count as NUL
    if (offset + i * 2 >= offset && ReadUnit(file, unit, 2, offset + i * 2) < 0) return FALSE;
    // Low byte first: the bytes 41 00 give 0x0041.
    text[i] = static_cast<WCHAR>(unit[0] | (unit[1] << 8));
    if (text[i] == 0) {
      // An empty string counts as a failure here, unlike in DataFile_ReadString.
      if (i == 0) return FALSE;
      memcpy(destination, text, (i + 1) * sizeof(WCHAR));
      return TRUE;
    }
  }
  return FALSE;
}

BOOL DataFile_GetDefaultKey(DataFile* file, LPCSTR entryName, char* destination, DWORD capacity) {
  if (!destination || capacity == 0) return FALSE;
  memset(destination, 0, capacity);
  // From the name the path leads to the entry, its list header, the default element and that
  // element's keyword. A missing entry gives offset 0, which DataFile_ReadEntry refuses.
  DWORD entryOffset = DataFile_FindEntry(file, entryName);
  VpdEntryHeader entry{};
  if (!DataFile_ReadEntry(file, entryOffset, &entry)) return FALSE;
  VpdListHeader list{};
  if (!DataFile_ReadListHeader(file, entryOffset + VPD_LIST_HEADER_OFFSET, &list)) return FALSE;
  // Offset 0 is the file header: the entry names no default element.
  if (list.defaultOffset == 0) return FALSE;
  VpdElement element{};
  if (!DataFile_ReadElement(file, list.defaultOffset, &element)) return FALSE;
  char keyword[DATAFILE_STRING_BUFFER];
  if (!DataFile_ReadString(file, element.keyOffset, keyword)) return FALSE;
  size_t length = strlen(keyword);
  if (length >= 128) return FALSE;  // the keyword buffer holds 127 characters
  // Capacity is at least 1, so this cannot wrap. A capacity of 10 takes up to 8 characters; a
  // capacity of 1 takes no keyword, not even an empty one.
  if (length >= capacity - 1) return FALSE;
  memcpy(destination, keyword, length + 1);
  return TRUE;
}

LONG DataFile_ParseInt(LPCSTR text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  // Unsigned arithmetic gives a defined wrap: "4294967297" yields 1. Parsing stops at the first
  // other character, so "12ab" gives 12 and text without digits gives 0.
  DWORD value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<DWORD>(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<LONG>(value);
}

static LPCSTR FindDigit(LPCSTR text) {
  while (*text && !(*text >= '0' && *text <= '9')) ++text;
  return *text ? text : nullptr;
}

LONG DataFile_ParseFirstNumber(LPCSTR text) {
  if (!text) return 0;
  LPCSTR digit = FindDigit(text);
  // A result of 0 means either the number 0 or no digits at all.
  return digit ? DataFile_ParseInt(digit) : 0;
}

void DataFile_ParseTwoNumbers(LPCSTR text, WORD* first, WORD* second) {
  if (!text) return;
  LPCSTR run = FindDigit(text);
  if (!run) return;
  // Values are cut to 16 bits, so "65537" stores 1.
  if (first) *first = static_cast<WORD>(DataFile_ParseInt(run));
  while (*run >= '0' && *run <= '9') ++run;
  // The first run has been skipped by now, or the same digits would be found again. For "210x297"
  // the search resumes at "x297" and gives 297.
  run = FindDigit(run);
  if (run && second) *second = static_cast<WORD>(DataFile_ParseInt(run));
}

DWORD DataFile_Size(DataFile* file) {
  if (!file) return 0;
  if (file->copy) return file->copySize;
  DWORD high = 0;
  SetLastError(NO_ERROR);
  DWORD size = GetFileSize(file->handle, &high);
  // With an unknown size of 0, the bounds below refuse any range, count or record larger than
  // nothing.
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return 0;
  return size;
}

bool DataFile_RangeInFile(DataFile* file, DWORD offset, DWORD length) {
  // The sum is taken in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
  // pass.
  return static_cast<ULONGLONG>(offset) + length <= DataFile_Size(file);
}

bool DataFile_CountFits(DataFile* file, DWORD count, DWORD recordSize) {
  // Widened for the same reason: 0x40000000 records of 4 bytes would multiply to 0 in 32 bits.
  return static_cast<ULONGLONG>(count) * recordSize <= DataFile_Size(file);
}

DWORD DataFile_BoundCount(DataFile* file, DWORD count, DWORD recordSize) {
  if (recordSize == 0) return 0;
  // Rounds down to whole records: 100 bytes hold one record of 64.
  DWORD most = DataFile_Size(file) / recordSize;
  return count < most ? count : most;
}
