// The whole-file check of a model description (DataFile_CheckDescription).
#include "datafile/datafile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The longest strings the readers take (DataFile_ReadString and
// DataFile_ReadWString): a string that has not ended within them is refused by
// the reader anyway, so the check looks no further.
constexpr DWORD kStringBytes = DATAFILE_STRING_BUFFER;
constexpr DWORD kWideStringUnits = DATAFILE_WSTRING_BUFFER;

struct Checker {
  DataFile* file;
  DataFileCheck result;
  // Entries may share elements and index arrays: each is checked once, so
  // the work stays linear in the file's size.
  std::vector<bool> elementSeen, indexSeen;

  bool Fail(DataFileFault fault, DWORD offset) {
    if (result.fault == DATAFILE_SOUND) {
      result.fault = fault;
      result.offset = offset;
    }
    return false;
  }
  bool Starts(DWORD offset) { return offset == 0 || offset < result.size || Fail(DATAFILE_TRUNCATED, offset); }
  bool Holds(DWORD offset, DWORD length) {
    return DataFile_RangeInFile(file, offset, length) || Fail(DATAFILE_TRUNCATED, offset);
  }
  // A string named by an element ends inside the file (units of 1 or 2
  // bytes), or runs longer than any reader takes.
  bool StringEnds(DWORD offset, DWORD unit, DWORD most) {
    if (offset == 0) return true;
    DWORD at = offset;
    if (const BYTE* copy = file->copy) {
      // The same test on the loaded copy, without a read per unit: the units
      // that lie whole inside the file, up to `most`, searched for the
      // terminator; one that is not there and not past `most` was cut off.
      const DWORD units = offset < file->copySize ? (file->copySize - offset) / unit : 0;
      const DWORD searched = units < most ? units : most;
      const BYTE* text = copy + offset;
      bool ends = false;
      if (unit == 1) {
        ends = std::memchr(text, 0, searched) != nullptr;
      } else {
        for (DWORD n = 0; n < searched && !ends; ++n) ends = (text[2 * n] | text[2 * n + 1]) == 0;
      }
      return ends || searched == most || Fail(DATAFILE_TRUNCATED, offset);
    }
    for (DWORD n = 0; n < most; ++n, at += unit) {
      BYTE bytes[2] = {1, 1};
      if (!DataFile_RangeInFile(file, at, unit) || DataFile_Read(file, bytes, unit, at) != static_cast<LONG>(unit))
        return Fail(DATAFILE_TRUNCATED, offset);
      if (bytes[0] == 0 && (unit == 1 || bytes[1] == 0)) return true;
    }
    return true;
  }

  bool Elements(DWORD first) {
    // Forwards only, so a chain has at most one element per 16 bytes.
    for (DWORD at = first; at != 0 && at < result.size && !elementSeen[at];) {
      elementSeen[at] = true;
      VpdElement e{};
      if (!Holds(at, sizeof e) || DataFile_Read(file, &e, sizeof e, at) != static_cast<LONG>(sizeof e)) return false;
      if (!StringEnds(e.keyOffset, 1, kStringBytes) || !StringEnds(e.textOffset, 2, kWideStringUnits)) return false;
      if (!DataFile_ChainContinues(at, e.next)) break;
      if (!Starts(e.next)) return false;
      at = e.next;
    }
    return true;
  }

  bool List(DWORD entry) {
    VpdListHeader list{};
    if (DataFile_Read(file, &list, sizeof list, entry + VPD_LIST_HEADER_OFFSET) != static_cast<LONG>(sizeof list))
      return Fail(DATAFILE_BAD_ENTRY, entry);
    if (!Starts(list.defaultOffset)) return false;
    if (list.count == 0) return true;
    if (!Starts(list.indexOffset)) return false;
    if (!DataFile_CountFits(file, list.count, sizeof(DWORD)) || !Holds(list.indexOffset, list.count * 4u)) return false;
    for (DWORD i = 0; i < list.count; ++i) {
      const DWORD slot = list.indexOffset + i * 4u;
      if (indexSeen[slot]) continue;
      indexSeen[slot] = true;
      DWORD record = 0;
      DataFile_Read(file, &record, sizeof record, slot);
      if (!Starts(record)) return false;
    }
    return true;
  }

  void Run() {
    result.size = DataFile_Size(file);
    VpdFileHeader header{};
    if (result.size < VPD_FIRST_ENTRY_OFFSET + VPD_LIST_HEADER_OFFSET + sizeof(VpdListHeader) ||
        DataFile_Read(file, &header, sizeof header, 0) != static_cast<LONG>(sizeof header)) {
      Fail(DATAFILE_TOO_SHORT, 0);
      return;
    }
    if (header.entriesEnd <= VPD_FIRST_ENTRY_OFFSET || header.entriesEnd > result.size) {
      Fail(DATAFILE_BAD_HEADER, header.entriesEnd);
      return;
    }
    elementSeen.assign(result.size, false);
    indexSeen.assign(result.size, false);
    DWORD at = VPD_FIRST_ENTRY_OFFSET;
    while (true) {
      VpdEntryHeader entry{};
      if (!DataFile_RangeInFile(file, at, VPD_LIST_HEADER_OFFSET + sizeof(VpdListHeader)) ||
          DataFile_Read(file, &entry, sizeof entry, at) != static_cast<LONG>(sizeof entry)) {
        Fail(DATAFILE_BAD_ENTRY, at);
        return;
      }
      // The name goes into messages: anything but printable ASCII shows as '?'.
      for (DWORD i = 0; i < sizeof entry.name; ++i) {
        const char ch = entry.name[i];
        result.entry[i] = ch == 0 ? 0 : (ch >= 0x20 && ch < 0x7F ? ch : '?');
      }
      result.entry[sizeof entry.name] = 0;
      if (result.entry[0] == 0 || strnlen(entry.name, sizeof entry.name) == sizeof entry.name) {
        Fail(DATAFILE_BAD_ENTRY, at);
        return;
      }
      if (!Starts(entry.firstElement) || !Elements(entry.firstElement) || !List(at)) return;
      // The chain ends where the reader's walk ends: at the entry area's end,
      // or at a link that loops or points backwards.
      if (entry.next >= header.entriesEnd || !DataFile_ChainContinues(at, entry.next)) break;
      at = entry.next;
    }
    result.entry[0] = 0;
  }
};

}  // namespace

DataFileCheck DataFile_CheckDescription(DataFile* file) {
  Checker c{file, DataFileCheck{}, {}, {}};
  if (file == nullptr) {
    c.result.fault = DATAFILE_TOO_SHORT;
    return c.result;
  }
  try {
    c.Run();
  } catch (const std::bad_alloc&) {
    c.result.fault = DATAFILE_NO_MEMORY;
    c.result.entry[0] = 0;
  }
  return c.result;
}

void DataFile_DescribeCheck(const DataFileCheck& c, char* out, DWORD capacity) {
  if (out == nullptr || capacity == 0) return;
  const unsigned offset = c.offset, size = c.size;
  switch (c.fault) {
    case DATAFILE_SOUND:
      out[0] = 0;
      break;
    case DATAFILE_TOO_SHORT:
      std::snprintf(out, capacity, "not a description file: %u bytes are too few for its header", size);
      break;
    case DATAFILE_BAD_HEADER:
      std::snprintf(out, capacity,
                    "not a description file, or truncated: its header puts the entries' end at byte %u of %u",
                    offset, size);
      break;
    case DATAFILE_BAD_ENTRY:
      std::snprintf(out, capacity, "damaged: the entry at byte %u is cut off or has no name", offset);
      break;
    case DATAFILE_TRUNCATED:
      std::snprintf(out, capacity, "truncated: entry \"%s\" names data at byte %u of a %u-byte file", c.entry,
                    offset, size);
      break;
    case DATAFILE_NO_MEMORY:
      std::snprintf(out, capacity, "not checked: not enough memory");
      break;
  }
}
