// Shared reading steps of the list builders (option lists, installed options,
// trays and media-type lists). Every count and offset from the file passes
// through OpenListEntry, which bounds it by the file's size once.
#pragma once

#include <vlmplat/wintypes.h>

#include "datafile/datafile.h"
#include "model/file_access.h"

namespace option_lists_detail {

// An entry's headers with its count bounded by the file: the index array and
// `count` records of the entry's record size both fit in the file.
struct ListEntry {
  DWORD offset;
  VpdEntryHeader header;
  VpdListHeader list;
  DWORD count;
};

// False when the entry is missing.
bool OpenListEntry(DataFile* file, LPCSTR name, DWORD recordSize, ListEntry* out);
// The record offset at position i of the index array (0 when unreadable).
DWORD IndexAt(DataFile* file, const ListEntry& entry, DWORD i);

// Reads a keyword and copies at most capacity - 1 characters; empty when unreadable.
void ReadKeyword(DataFile* file, DWORD offset, char* out, DWORD capacity);
// Reads a display text and copies at most capacity - 1 units; empty when unreadable or empty.
void ReadDisplayText(DataFile* file, DWORD offset, WCHAR* out, DWORD capacity);
// Copies a text field of fieldSize bytes (NUL-terminated within it or not)
// into out, at most capacity - 1 bytes, and terminates it.
void CopyText(char* out, DWORD capacity, const char* field, DWORD fieldSize);
void CopyWText(WCHAR* out, DWORD capacity, const WCHAR* text);
// ASCII case-insensitive over the full length of both.
using model_io::EqualsNoCase;

// count + 1 zeroed rows of rowSize on the process heap; none on failure,
// which is counted (below).
BYTE* AllocRows(DWORD count, DWORD rowSize);

// The allocations of the model builders that failed, counted for the whole
// process. A builder leaves its list empty both when the file has no such
// list and when memory runs out; the count tells the two apart, so that a
// build that ran out of memory fails instead of reading as a model without
// that list. (Builds on other threads that run short at the same moment fail
// too, which is what memory that short means for them.)
void NoteAllocationFailure();
DWORD AllocationFailures();
inline OptionRecord* RowAt(BYTE* rows, DWORD rowSize, DWORD i) {
  return reinterpret_cast<OptionRecord*>(rows + static_cast<size_t>(rowSize) * i);
}

}  // namespace option_lists_detail
