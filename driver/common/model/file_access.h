// Bounded reads of the model description file for the model record builder
// and the feature loaders. Every offset and count taken from the file passes
// through here and is checked against the file's size once, so the code
// behind it can trust what it gets.
#pragma once

#include <vlmplat/wintypes.h>

struct DataFile;

namespace model_io {

// The 12-byte list header that follows every entry header.
struct ListHeader {
  DWORD count;
  DWORD defaultOffset;
  DWORD indexOffset;
};

// Size of the file in bytes (0 when it is unknown: then nothing is read).
DWORD FileSize(DataFile* file);

// Offset of the entry with that name (exact, ignoring case), or 0.
DWORD FindEntry(DataFile* file, const char* name);

// Reads `length` bytes at `offset` into a buffer the caller zeroed; bytes
// past the end of the file stay as they were. True when anything was read.
bool ReadAt(DataFile* file, DWORD offset, void* out, DWORD length);

// The list header of the entry at `entry` (zeroed when unreadable).
bool ReadListHeader(DataFile* file, DWORD entry, ListHeader* out);

// The u32 at `offset`; false (and 0) when it lies past the end.
bool ReadU32(DataFile* file, DWORD offset, DWORD* out);

// The range block of an entry: {maximum, minimum, default}; false when the
// block cannot be read (the output is then untouched).
bool ReadRange(DataFile* file, DWORD entry, LONG out[3]);

// `count` records of `recordSize` bytes from `offset` as far as they can lie
// inside the file: records that would start at or past its end are dropped.
DWORD BoundCount(DataFile* file, DWORD offset, DWORD count, DWORD recordSize);

// Copies at most capacity - 1 bytes of a NUL-terminated field of `fieldSize`
// bytes (which need not hold a NUL) and terminates the copy.
void CopyField(char* out, DWORD capacity, const char* field, DWORD fieldSize);

// ASCII case-insensitive comparison over the full length of both texts.
// Inline: a model's description is read by matching each of its rows'
// keys against the names the reader knows, a hundred thousand comparisons
// a job, nearly all of which end at the first character.
inline bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Walks the rows of a key/value table entry ("FeatureSetting", "DevInfo",
// ...), in file order, calling visit(key, value) with both texts terminated.
// rowSize is 64 ({key[32]; value[32]}) or 288 ({key[32]; value[256]}).
template <typename Visit>
void ForEachKeyValueRow(DataFile* file, const char* entryName, DWORD rowSize, Visit visit);

// Non-template part of the walk: the offset of the first row and the number
// of rows that lie inside the file; false when the table is missing.
bool FindKeyValueRows(DataFile* file, const char* entryName, DWORD rowSize, DWORD* rowsOffset,
                      DWORD* rowCount);

template <typename Visit>
void ForEachKeyValueRow(DataFile* file, const char* entryName, DWORD rowSize, Visit visit) {
  DWORD rowsOffset = 0, rowCount = 0;
  if (!FindKeyValueRows(file, entryName, rowSize, &rowsOffset, &rowCount)) return;
  char row[288];
  char key[33];
  char value[257];
  for (DWORD i = 0; i < rowCount; ++i) {
    for (char& c : row) c = 0;
    ReadAt(file, rowsOffset + i * rowSize, row, rowSize);
    CopyField(key, sizeof key, row, 32);
    CopyField(value, rowSize - 32 + 1, row + 32, rowSize - 32);
    visit(static_cast<const char*>(key), static_cast<const char*>(value));
  }
}

}  // namespace model_io
