// Arbitrary bytes as a description file: opened through the platform's files
// (from the memory copy or, by the first byte, from the file itself) and read
// with every operation along the chains and offsets the file names.
#include "datafile/datafile.h"

#include "datafile/datafile_testing.h"

#include <cstdint>
#include <cstring>

#include "../common/fuzz_file.h"

namespace {

// Reads one offset as each record kind in turn, whatever the file keeps there. The results are
// dropped: a reader may refuse, and the harness only looks for faults inside the readers.
void ReadEverythingAt(DataFile* f, DWORD offset) {
  VpdElement element;
  VpdOptionRecord option;
  VpdItemRecord item;
  VpdOutPaperRecordBytes outPaper;
  VpdPaperRecordBytes paper;
  VpdResolutionRecordBytes resolution;
  VpdTabPaperRecordBytes tab;
  VpdKeyValueHeader table{};
  DataFile_ReadElement(f, offset, &element);
  DataFile_ReadOptionRecord(f, offset, &option);
  DataFile_ReadItemRecord(f, offset, &item);
  DataFile_ReadOutPaperRecord(f, offset, &outPaper);
  DataFile_ReadPaperRecord(f, offset, &paper);
  DataFile_ReadResolutionRecord(f, offset, &resolution);
  DataFile_ReadTabPaperRecord(f, offset, &tab);
  char text[DATAFILE_STRING_BUFFER];
  WCHAR wide[DATAFILE_WSTRING_BUFFER];
  // The buffer starts uninitialised, so the parsers run only on text that was read.
  if (DataFile_ReadString(f, offset, text)) {
    DataFile_ParseInt(text);
    DataFile_ParseFirstNumber(text);
    WORD a = 0, b = 0;
    DataFile_ParseTwoNumbers(text, &a, &b);
  }
  DataFile_ReadWString(f, offset, wide);
  // A key/value table: rows bounded by the file before they are walked.
  if (DataFile_ReadBytes(f, offset, sizeof table, &table) && DataFile_CountFits(f, table.rowCount, 64)) {
    for (DWORD i = 0; i < table.rowCount && i < 64; ++i) {
      VpdKeyValueRow64 row;
      DataFile_ReadBytes(f, table.rowsOffset + i * 64, sizeof row, &row);
    }
  }
}

// Follows what one entry names: its default key, range block, value list and element chain. Each
// offset comes from the input, so a failed read ends that walk.
void WalkEntry(DataFile* f, DWORD entryOffset, const VpdEntryHeader& entry) {
  // One zeroed byte beyond the field ends a name that fills it completely.
  char name[VPD_ENTRY_NAME_SIZE + 1] = {};
  memcpy(name, entry.name, VPD_ENTRY_NAME_SIZE);
  DataFile_FindEntry(f, name);
  char key[32];
  // The length stays within 1 to 32, the size of key: flags 0x25 give 5, so 6 is passed.
  DataFile_GetDefaultKey(f, name, key, 1 + (entry.flags & 31));

  LONG range[3];
  DataFile_ReadRange(f, entryOffset + VPD_RANGE_BLOCK_OFFSET, range);

  VpdListHeader list{};
  DataFile_ReadListHeader(f, entryOffset + VPD_LIST_HEADER_OFFSET, &list);
  ReadEverythingAt(f, list.defaultOffset);
  // The list's count is only the file's claim; it is bounded for four-byte index slots, then
  // capped at 256 to keep each input short.
  DWORD count = DataFile_BoundCount(f, list.count, 4);
  for (DWORD i = 0; i < count && i < 256; ++i) {
    DWORD record = 0;
    if (!DataFile_ReadDword(f, list.indexOffset + i * 4, &record)) break;
    ReadEverythingAt(f, record);
  }
  // The element chain, forwards only.
  DWORD at = entry.firstElement;
  // Offset 0 ends the chain.
  for (int steps = 0; at != 0 && steps < 1024; ++steps) {
    VpdElement element{};
    if (!DataFile_ReadElement(f, at, &element)) break;
    char text[DATAFILE_STRING_BUFFER];
    WCHAR wide[DATAFILE_WSTRING_BUFFER];
    DataFile_ReadString(f, element.keyOffset, text);
    DataFile_ReadWString(f, element.textOffset, wide);
    if (!DataFile_ChainContinues(at, element.next)) break;
    at = element.next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_datafile", ".VPD");
  if (!input.Write(data, size)) return 0;

  // The top bit of the last byte picks the mode: 0x80 sets it, 0x7F does not. The setting outlives
  // the call, so it is cleared straight after the open.
  DataFile_SetForceNoCopy(size > 0 && (data[size - 1] & 0x80));
  DataFile* f = DataFile_OpenW(input.wide());
  DataFile_SetForceNoCopy(false);
  if (!f) return 0;

  VpdFileHeader header{};
  // The result goes unchecked: if header stays zeroed, entriesEnd is 0 and the entry loop does not
  // run.
  DataFile_Read(f, &header, sizeof header, 0);
  DWORD offset = VPD_FIRST_ENTRY_OFFSET;
  for (int steps = 0; steps < 512 && offset < header.entriesEnd; ++steps) {
    VpdEntryHeader entry{};
    if (!DataFile_ReadEntry(f, offset, &entry)) break;
    WalkEntry(f, offset, entry);
    if (!DataFile_ChainContinues(offset, entry.next)) break;
    offset = entry.next;
  }
  // Offsets straight from the data.
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    // Reaches places no chain leads to. Ten bytes of input give two offsets, and the last two
    // bytes are left over.
    DWORD at;
    memcpy(&at, data + i, 4);
    ReadEverythingAt(f, at);
    BYTE buffer[64];
    DataFile_Read(f, buffer, sizeof buffer, at);
  }
  DataFile_FindEntry(f, "PaperSize");
  char reason[256];
  DataFile_DescribeCheck(DataFile_CheckDescription(f), reason, sizeof reason);
  DataFile_Close(f);
  return 0;
}
