// Reader of the description data files (VLMDRVXD.VPD, VLMDRVX_.VPD, and the
// low-level reads of VLMDRVXM.VPD and VLMDRVXC.VPD).
//
// A file is a chain of named entries; every number is little-endian and every
// offset is an absolute byte offset from the start of the file. The reader
// loads the whole file once and answers reads at absolute offsets from that
// copy; without a copy (no memory, unknown size, failed load) every read goes
// to the file.
//
// Everything read from a file is outside input: a count or offset taken from
// it is bounded by the file's size (DataFile_CountFits, DataFile_BoundCount,
// DataFile_RangeInFile) before it sizes an allocation or a loop, and a chain
// is walked only forwards (DataFile_ChainContinues).
#pragma once

#include <vlmplat/base.h>

#include <cstddef>

// ---- records with a byte contract ------------------------------------------------
#pragma pack(push, 1)

// The first 8 bytes of a file.
struct VpdFileHeader {
  DWORD reserved;    // not read
  DWORD entriesEnd;  // entry offsets at or beyond this lie outside the entry chain
};
static_assert(sizeof(VpdFileHeader) == 8);
static_assert(offsetof(VpdFileHeader, entriesEnd) == 4);

#define VPD_FIRST_ENTRY_OFFSET 8
#define VPD_ENTRY_NAME_SIZE 32

// Header of one entry (the first lies at offset 8).
struct VpdEntryHeader {
  char name[VPD_ENTRY_NAME_SIZE];  // NUL-terminated within the 32 bytes
  DWORD firstElement;              // first element of the entry's element chain
  BYTE reserved[8];                // not read
  DWORD flags;                     // bit VPD_ENTRY_FLAG_LOCALISE is read by the option-table localisation
  DWORD next;                      // next entry; at or beyond entriesEnd ends the chain
};
static_assert(sizeof(VpdEntryHeader) == 52);
static_assert(offsetof(VpdEntryHeader, firstElement) == 32);
static_assert(offsetof(VpdEntryHeader, flags) == 44);
static_assert(offsetof(VpdEntryHeader, next) == 48);
#define VPD_ENTRY_FLAG_LOCALISE 0x100

// List header, directly behind the entry header (entry offset + 52).
struct VpdListHeader {
  DWORD count;          // number of records
  DWORD defaultOffset;  // the default element or record
  DWORD indexOffset;    // array of `count` u32 record offsets
};
static_assert(sizeof(VpdListHeader) == 12);
static_assert(offsetof(VpdListHeader, defaultOffset) == 4);
static_assert(offsetof(VpdListHeader, indexOffset) == 8);
#define VPD_LIST_HEADER_OFFSET 52

// Range block of number-range entries (entry offset + 64).
struct VpdRangeBlock {
  LONG firstLow;      // first set, first value
  LONG firstHigh;     // first set, second value
  DWORD firstThird;   // first set, third value
  LONG secondSet[3];
  LONG thirdSet[3];   // {lengthKind, minLength, maxLength} in edit-field input rules
  LONG minimum;
  LONG maximum;
  LONG defaultValue;
};
static_assert(sizeof(VpdRangeBlock) == 48);
static_assert(offsetof(VpdRangeBlock, secondSet) == 12);
static_assert(offsetof(VpdRangeBlock, thirdSet) == 24);
static_assert(offsetof(VpdRangeBlock, minimum) == 36);
static_assert(offsetof(VpdRangeBlock, maximum) == 40);
static_assert(offsetof(VpdRangeBlock, defaultValue) == 44);
#define VPD_RANGE_BLOCK_OFFSET 64
// Edit-field input rules continue behind the range block.
#define VPD_EDIT_RULE_DATA_OFFSET 112

// From there, four character lists, each this head and then `count` units
// (bytes; UTF-16 units for the third list).
struct VpdCharListHead {
  DWORD mode;
  DWORD count;
};
static_assert(sizeof(VpdCharListHead) == 8);
static_assert(offsetof(VpdCharListHead, count) == 4);
#define VPD_EDIT_RULE_LIST_COUNT 4
#define VPD_EDIT_RULE_WIDE_LIST 2

// Behind the four lists: how the rule is checked and where its messages come from.
struct VpdEditRuleTail {
  LONG checkMode;
  LONG rangeCaption;
  LONG rangeText;
  LONG rangeLineMm;
  LONG rangeLineInch;
  LONG lengthCheck;
  LONG lengthCaption;
  LONG lengthText;
  LONG lengthLine;
  LONG reserved;
};
static_assert(sizeof(VpdEditRuleTail) == 40);
static_assert(offsetof(VpdEditRuleTail, rangeLineInch) == 16);
static_assert(offsetof(VpdEditRuleTail, lengthLine) == 32);

// One element of an element chain.
struct VpdElement {
  DWORD keyOffset;   // 8-bit keyword
  DWORD reserved;    // not read
  DWORD textOffset;  // UTF-16 display text
  DWORD next;        // next element of the chain
};
static_assert(sizeof(VpdElement) == 16);
static_assert(offsetof(VpdElement, textOffset) == 8);
static_assert(offsetof(VpdElement, next) == 12);

// Section header of the PJL template file (VLMDRVXM.VPD). The first lies at
// offset 8; the file header's entriesEnd bounds the chain of `next` offsets.
struct VpdSectionHeader {
  char name[VPD_ENTRY_NAME_SIZE];  // NUL-terminated within the 32 bytes
  DWORD firstElement;              // elements (VpdElement) follow one another from here
  DWORD next;                      // next section
  DWORD count;                     // elements of the section
  DWORD indexOffset;               // the template file's own index of the section
};
static_assert(sizeof(VpdSectionHeader) == 48);
static_assert(offsetof(VpdSectionHeader, firstElement) == 32);
static_assert(offsetof(VpdSectionHeader, next) == 36);
static_assert(offsetof(VpdSectionHeader, count) == 40);
static_assert(offsetof(VpdSectionHeader, indexOffset) == 44);
// What a walk over the sections reads of each header: up to its count.
#define VPD_SECTION_WALK_BYTES offsetof(VpdSectionHeader, indexOffset)

// Header of a key/value table; the first index value of the entry points to it.
struct VpdKeyValueHeader {
  DWORD rowCount;
  DWORD reserved;    // not read
  DWORD rowsOffset;  // rows follow one another from here
};
static_assert(sizeof(VpdKeyValueHeader) == 12);
static_assert(offsetof(VpdKeyValueHeader, rowsOffset) == 8);

#define VPD_KV_KEY_SIZE 32
struct VpdKeyValueRow64 {
  char key[VPD_KV_KEY_SIZE];
  char value[32];
};
static_assert(sizeof(VpdKeyValueRow64) == 64);
// Rows of "RegistryKeySetting", "ConsumSetting" and "DLManagerSetting".
struct VpdKeyValueRow288 {
  char key[VPD_KV_KEY_SIZE];
  char value[256];
};
static_assert(sizeof(VpdKeyValueRow288) == 288);
static_assert(offsetof(VpdKeyValueRow288, value) == 32);

// Option record (most option lists, "DeviceOption" rows).
struct VpdOptionRecord {
  DWORD keyOffset;   // 8-bit keyword
  DWORD reserved1;   // not read
  DWORD textOffset;  // UTF-16 display name
  DWORD id;
  char text[128];    // meaning depends on the list
  DWORD reserved2;   // not read
};
static_assert(sizeof(VpdOptionRecord) == 148);
static_assert(offsetof(VpdOptionRecord, id) == 12);
static_assert(offsetof(VpdOptionRecord, text) == 16);
static_assert(offsetof(VpdOptionRecord, reserved2) == 144);

// Item record ("MediaType", "InTray", "Collate", "ALL_InTray").
struct VpdItemRecord {
  DWORD keyOffset;   // 8-bit keyword
  DWORD reserved1;   // not read
  DWORD textOffset;  // UTF-16 display name
  DWORD id;
  DWORD reserved2;   // not read
  DWORD reserved3;   // not read
  DWORD flag;        // meaning per list
  char text[128];    // "Collate" reads two texts of 64 bytes
};
static_assert(sizeof(VpdItemRecord) == 156);
static_assert(offsetof(VpdItemRecord, id) == 12);
static_assert(offsetof(VpdItemRecord, flag) == 24);
static_assert(offsetof(VpdItemRecord, text) == 28);

// Records whose fields belong to the model-record readers: the reader moves
// them as bytes of these exact sizes.
#define VPD_PAPER_RECORD_SIZE 1136
#define VPD_OUT_PAPER_RECORD_SIZE 324
#define VPD_RESOLUTION_RECORD_SIZE 40
#define VPD_TAB_PAPER_RECORD_SIZE 28
struct VpdPaperRecordBytes { BYTE bytes[VPD_PAPER_RECORD_SIZE]; };
struct VpdOutPaperRecordBytes { BYTE bytes[VPD_OUT_PAPER_RECORD_SIZE]; };
struct VpdResolutionRecordBytes { BYTE bytes[VPD_RESOLUTION_RECORD_SIZE]; };
struct VpdTabPaperRecordBytes { BYTE bytes[VPD_TAB_PAPER_RECORD_SIZE]; };
static_assert(sizeof(VpdPaperRecordBytes) == 1136);
static_assert(sizeof(VpdOutPaperRecordBytes) == 324);
static_assert(sizeof(VpdResolutionRecordBytes) == 40);
static_assert(sizeof(VpdTabPaperRecordBytes) == 28);

#pragma pack(pop)

// ---- the reader context -------------------------------------------------------------
#define DATAFILE_PATH_MAX 260

// One open description file. Zeroed when created; owns the handle and the copy.
struct DataFile {
  HANDLE handle;
  union {
    WCHAR pathW[DATAFILE_PATH_MAX + 1];
    char pathA[DATAFILE_PATH_MAX + 1];
  };
  BOOL pathIsWide;
  BYTE* copy;      // the whole file, or null when it could not be made
  DWORD copySize;  // bytes in `copy`
  // The copy's entries by name (DataFile_FindEntry): a table of entry offsets
  // (0 for an empty slot) of entryMask + 1 slots, or null without a copy.
  DWORD* entrySlots;
  DWORD entryMask;
};

// Destination sizes of the string reads: 350 characters and the terminator,
// 349 units and the terminator.
#define DATAFILE_STRING_BUFFER 351
#define DATAFILE_WSTRING_BUFFER 350

// Opens a file for reading (read sharing, existing files only) and loads it.
// `path` is a WCHAR string when pathIsWide, else an 8-bit string. Null when the
// file cannot be opened or there is no memory for the context.
DataFile* DataFile_Open(const void* path, BOOL pathIsWide);
DataFile* DataFile_OpenW(LPCWSTR path);
void DataFile_Close(DataFile* file);

// Copies up to `length` bytes from `offset`: the number copied (fewer near the
// end, 0 at or past the end), or -1 on a read error of the file.
LONG DataFile_Read(DataFile* file, void* destination, DWORD length, DWORD offset);

// Offset of the first entry whose name equals `name` ignoring ASCII case over
// the full length, below entriesEnd; 0 when there is none.
DWORD DataFile_FindEntry(DataFile* file, LPCSTR name);

// Fixed-size reads: 1 when the read returned anything but 0 bytes (a read
// error also counts, leaving the destination as it was); a record that lies
// partly past the end keeps the caller's bytes in its missing tail, so callers
// zero their destinations first. DataFile_ReadEntry also refuses offset 0.
BOOL DataFile_ReadEntry(DataFile* file, DWORD offset, VpdEntryHeader* destination);
BOOL DataFile_ReadListHeader(DataFile* file, DWORD offset, VpdListHeader* destination);
BOOL DataFile_ReadElement(DataFile* file, DWORD offset, VpdElement* destination);
BOOL DataFile_ReadOptionRecord(DataFile* file, DWORD offset, VpdOptionRecord* destination);
BOOL DataFile_ReadItemRecord(DataFile* file, DWORD offset, VpdItemRecord* destination);
BOOL DataFile_ReadOutPaperRecord(DataFile* file, DWORD offset, VpdOutPaperRecordBytes* destination);
BOOL DataFile_ReadPaperRecord(DataFile* file, DWORD offset, VpdPaperRecordBytes* destination);
BOOL DataFile_ReadResolutionRecord(DataFile* file, DWORD offset, VpdResolutionRecordBytes* destination);
BOOL DataFile_ReadTabPaperRecord(DataFile* file, DWORD offset, VpdTabPaperRecordBytes* destination);

// 1 unless the read failed (a read past the end is no failure).
BOOL DataFile_ReadBytes(DataFile* file, DWORD offset, DWORD length, void* destination);
BOOL DataFile_ReadDword(DataFile* file, DWORD offset, DWORD* destination);

// Reads the range block at `offset`: 1 when every part yielded bytes, and then
// destination = {maximum, minimum, default}; else 0 and the destination untouched.
BOOL DataFile_ReadRange(DataFile* file, DWORD offset, LONG (&destination)[3]);

// An 8-bit string of at most 350 characters and its terminator; bytes past the
// end of the file count as NUL. 0 (destination untouched) on a read error or
// when 351 bytes hold no NUL.
BOOL DataFile_ReadString(DataFile* file, DWORD offset, char (&destination)[DATAFILE_STRING_BUFFER]);
// A non-empty UTF-16 string of at most 349 units and its terminator.
BOOL DataFile_ReadWString(DataFile* file, DWORD offset, WCHAR (&destination)[DATAFILE_WSTRING_BUFFER]);

// The keyword of the default element of entry `entryName`: 1 when there is one
// shorter than capacity - 1 bytes; the destination is cleared first.
BOOL DataFile_GetDefaultKey(DataFile* file, LPCSTR entryName, char* destination, DWORD capacity);

// Signed decimal after leading spaces and an optional sign; wraps at 32 bits.
LONG DataFile_ParseInt(LPCSTR text);
// DataFile_ParseInt from the first decimal digit (a sign before it is ignored).
LONG DataFile_ParseFirstNumber(LPCSTR text);
// The first and the second run of decimal digits; a missing run leaves its
// destination unchanged ("2.1" gives 2 and 1).
void DataFile_ParseTwoNumbers(LPCSTR text, WORD* first, WORD* second);

// ---- bounds for what the file says -------------------------------------------------------
// Size of the file behind the context: the copy's size, else the size the file
// reports (0 when unknown).
DWORD DataFile_Size(DataFile* file);
// True when [offset, offset + length) lies inside the file.
bool DataFile_RangeInFile(DataFile* file, DWORD offset, DWORD length);
// True when `count` records of `recordSize` bytes can lie in the file.
bool DataFile_CountFits(DataFile* file, DWORD count, DWORD recordSize);
// `count` cut to the number of `recordSize`-byte records the file can hold, so
// that an allocation sized from it stays bounded by the file.
DWORD DataFile_BoundCount(DataFile* file, DWORD count, DWORD recordSize);
// Whether a chain walk at `current` goes on to `next`: only forwards, never to 0.
inline bool DataFile_ChainContinues(DWORD current, DWORD next) { return next != 0 && next > current; }

// ---- whole-file check of a model description ---------------------------------------------
// The readers above take whatever a file holds and fill gaps with defaults, so
// a cut or foreign VLMDRVXD.VPD would read as a different model. A library that
// must not print from such a file checks it once after opening: the header and
// the entry chain lie in the file, and every element, string, index and
// default that an entry names starts in the file (strings end there too).
enum DataFileFault {
  DATAFILE_SOUND = 0,
  DATAFILE_TOO_SHORT,        // shorter than the file header and one entry
  DATAFILE_BAD_HEADER,       // the entry area lies beyond the file or before the first entry
  DATAFILE_BAD_ENTRY,        // an entry header lies past the end or has no name
  DATAFILE_TRUNCATED,        // data named by an entry lies past the end of the file
  DATAFILE_NO_MEMORY,        // not checked: the check's own tables did not fit in memory
};
struct DataFileCheck {
  DataFileFault fault;
  DWORD size;     // bytes in the file
  DWORD offset;   // where the fault was found (the entry, or the offset past the end)
  char entry[VPD_ENTRY_NAME_SIZE + 1];  // the entry at fault; empty when none
};
DataFileCheck DataFile_CheckDescription(DataFile* file);
// One line that says what the check found, e.g. "the file is truncated:
// entry \"PaperSize\" names data at byte 91234 of 40000"; empty when sound.
void DataFile_DescribeCheck(const DataFileCheck& check, char* out, DWORD capacity);
