/*
 * Reads the description file by offset, turning a missing file, an entry offset of 0 or an offset
 * past the end into a plain failure. The key/value lookup chains the steps: FindEntry gives the
 * entry, its list header gives the index offset, and the u32 stored there leads to the table
 * header, which names the rows.
 */
#include "model/file_access.h"

#include "datafile/datafile.h"

#include <cstring>

namespace model_io {

DWORD FileSize(DataFile* file) { return file != nullptr ? DataFile_Size(file) : 0; }

DWORD FindEntry(DataFile* file, const char* name) {
  if (file == nullptr) return 0;
  DWORD entry = DataFile_FindEntry(file, name);
  VpdEntryHeader header{};
  // Reading the header proves that the offset leads to an entry; 0 then stands for not found,
  // which ReadListHeader and ReadRange refuse.
  if (!DataFile_ReadEntry(file, entry, &header)) return 0;
  return entry;
}

bool ReadAt(DataFile* file, DWORD offset, void* out, DWORD length) {
  if (file == nullptr || offset >= FileSize(file)) return false;
  return DataFile_Read(file, out, length, offset) > 0;
}

bool ReadListHeader(DataFile* file, DWORD entry, ListHeader* out) {
  *out = ListHeader{};
  // The sum is taken in 64 bits, since an entry offset close to 4 GiB would wrap in a DWORD and
  // pass the size check.
  if (entry == 0 || static_cast<ULONGLONG>(entry) + VPD_LIST_HEADER_OFFSET >= FileSize(file)) return false;
  VpdListHeader list{};
  if (!ReadAt(file, entry + VPD_LIST_HEADER_OFFSET, &list, sizeof list)) return false;
  out->count = list.count;
  out->defaultOffset = list.defaultOffset;
  out->indexOffset = list.indexOffset;
  return true;
}

bool ReadU32(DataFile* file, DWORD offset, DWORD* out) {
  *out = 0;
  return ReadAt(file, offset, out, sizeof *out);
}

bool ReadRange(DataFile* file, DWORD entry, LONG out[3]) {
  if (entry == 0 || static_cast<ULONGLONG>(entry) + VPD_RANGE_BLOCK_OFFSET >= FileSize(file)) return false;
  // Read into a copy, so that a failed read leaves the caller's values alone.
  LONG values[3] = {out[0], out[1], out[2]};
  if (!DataFile_ReadRange(file, entry + VPD_RANGE_BLOCK_OFFSET, values)) return false;
  out[0] = values[0];
  out[1] = values[1];
  out[2] = values[2];
  return true;
}

DWORD BoundCount(DataFile* file, DWORD offset, DWORD count, DWORD recordSize) {
  DWORD size = FileSize(file);
  if (recordSize == 0 || offset >= size) return 0;
  // Records that start inside the file; a last one cut by the end reads as far as it goes.
  DWORD fit = (size - offset + recordSize - 1) / recordSize;
  // With size 100, offset 40 and recordSize 32, fit is (60 + 31) / 32 = 2: records at 40 and 72,
  // the second cut at 100.
  return count < fit ? count : fit;
}

void CopyField(char* out, DWORD capacity, const char* field, DWORD fieldSize) {
  if (capacity == 0) return;
  DWORD n = 0;
  while (n < fieldSize && n + 1 < capacity && field[n] != 0) {
    out[n] = field[n];
    ++n;
  }
  out[n] = 0;
}

bool FindKeyValueRows(DataFile* file, const char* entryName, DWORD rowSize, DWORD* rowsOffset,
                      DWORD* rowCount) {
  *rowsOffset = 0;
  *rowCount = 0;
  DWORD entry = FindEntry(file, entryName);
  ListHeader list;
  if (!ReadListHeader(file, entry, &list)) return false;
  DWORD tableOffset = 0;
  if (!ReadU32(file, list.indexOffset, &tableOffset)) return false;
  VpdKeyValueHeader table{};
  if (!ReadAt(file, tableOffset, &table, sizeof table)) return false;
  *rowsOffset = table.rowsOffset;
  *rowCount = BoundCount(file, table.rowsOffset, table.rowCount, rowSize);
  return true;
}

}  // namespace model_io
