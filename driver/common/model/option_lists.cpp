/*
 * Builds the model record's option lists from the description file, and walks, searches, dumps and
 * frees them. A typical builder opens the named entry, allocates one zeroed block with a row per
 * record plus a closing row, fills the rows through the index array and hands the block to the
 * caller, who releases it with FreeOptionList. Walkers go from row to row and stop at the first
 * empty keyword, so no count is stored. The row size in each head tells the row kinds apart. Some
 * default lookups search a finished list, which must therefore be built first.
 */
#include "model/option_lists.h"

#include <vlmplat/base.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "model/option_lists_internal.h"
#include "model/option_records.h"
#include "model/trays.h"
#include "records/oemdev_values.h"

using namespace option_lists_detail;

// ---- shared reading steps -------------------------------------------------------------------

namespace option_lists_detail {

// Fills `out` with the entry's offset, its two headers and a bounded row count. It is zeroed
// first, so after a failure the count is 0. recordSize is the size of the records the index points
// to and is taken as at least 4 for the bound.
bool OpenListEntry(DataFile* file, LPCSTR name, DWORD recordSize, ListEntry* out) {
  std::memset(out, 0, sizeof *out);
  if (!file) return false;
  out->offset = DataFile_FindEntry(file, name);
  if (!DataFile_ReadEntry(file, out->offset, &out->header)) return false;
  DataFile_ReadListHeader(file, out->offset + VPD_LIST_HEADER_OFFSET, &out->list);
  // The index array and the records it names must both fit in the file; a
  // count that says more is cut to what can be there.
  DWORD count = DataFile_BoundCount(file, out->list.count, recordSize < 4 ? 4 : recordSize);
  // The index holds 4 bytes per record. In a file of 1000 bytes with the index at 980 there is
  // room for 5 slots, so a stated count of 8 becomes 5. An index offset at or past the end gives
  // 0.
  DWORD size = DataFile_Size(file);
  DWORD indexRoom = out->list.indexOffset < size ? (size - out->list.indexOffset) / 4 : 0;
  out->count = count < indexRoom ? count : indexRoom;
  return true;
}

// The file offset of record i, from slot i of the index array. With i below entry.count the slot
// lies inside the file and the sum cannot wrap, because OpenListEntry bounded the count by the
// room behind indexOffset.
DWORD IndexAt(DataFile* file, const ListEntry& entry, DWORD i) {
  DWORD offset = 0;
  DataFile_ReadDword(file, entry.list.indexOffset + 4 * i, &offset);
  return offset;
}

// The string is read into a local buffer of DATAFILE_STRING_BUFFER bytes because
// DataFile_ReadString is given no capacity; the copy then cuts it to what the caller's field can
// hold.
void ReadKeyword(DataFile* file, DWORD offset, char* out, DWORD capacity) {
  char text[DATAFILE_STRING_BUFFER] = {};
  DataFile_ReadString(file, offset, text);
  CopyText(out, capacity, text, sizeof text);
}

// The wide counterpart of ReadKeyword. The capacity counts WCHAR units, not bytes, so callers pass
// 48 or 32 and not a sizeof.
void ReadDisplayText(DataFile* file, DWORD offset, WCHAR* out, DWORD capacity) {
  WCHAR text[DATAFILE_WSTRING_BUFFER] = {};
  DataFile_ReadWString(file, offset, text);
  CopyWText(out, capacity, text);
}

// Stops at a NUL, at the end of the field or when one byte is left for the terminator, whichever
// comes first: capacity 4 turns "Tray1" into "Tra". The field need not be terminated. Capacity 0
// writes nothing, not even a NUL.
void CopyText(char* out, DWORD capacity, const char* field, DWORD fieldSize) {
  if (capacity == 0) return;
  DWORD n = 0;
  while (n + 1 < capacity && n < fieldSize && field[n] != 0) {
    out[n] = field[n];
    ++n;
  }
  out[n] = 0;
}

// Takes no source length, so `text` must be non-null and terminated.
void CopyWText(WCHAR* out, DWORD capacity, const WCHAR* text) {
  if (capacity == 0) return;
  DWORD n = 0;
  while (n + 1 < capacity && text[n] != 0) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

namespace {
// Shared by the whole process; atomic so that builds on several threads do not lose a count.
std::atomic<DWORD> g_allocationFailures{0};
}  // namespace

void NoteAllocationFailure() { ++g_allocationFailures; }
// Builders return null both for a missing entry and for lack of memory. Nothing here resets the
// counter, so comparing its value before and after a build tells the two cases apart.
DWORD AllocationFailures() { return g_allocationFailures.load(); }

// One row more than asked for: 3 rows of 240 bytes take 960. The zeroed memory matters, since it
// gives the closing row its empty keyword and lets builders leave absent fields unset. The block
// comes from the process heap and is released by FreeOptionList.
BYTE* AllocRows(DWORD count, DWORD rowSize) {
  SIZE_T bytes = (static_cast<SIZE_T>(count) + 1) * rowSize;
  auto* rows = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  if (rows == nullptr) NoteAllocationFailure();
  return rows;
}

}  // namespace option_lists_detail

namespace {

// A list being built: count + 1 rows of one size.
struct ListBuilder {
  // Not released by this struct: once Close has handed the block out, it belongs to the builder's
  // caller.
  BYTE* rows = nullptr;
  DWORD rowSize = 0;
  DWORD count = 0;
  // Valid for i from 0 to count, where row count is the closing row.
  OptionRecord* Row(DWORD i) { return RowAt(rows, rowSize, i); }
  template <typename T>
  T* As(DWORD i) { return reinterpret_cast<T*>(Row(i)); }
  // Gives the closing row its size while its keyword stays empty, which is what ends the list. An
  // empty list thus still has a first row that states the row size.
  OptionRecord* Close() {
    Row(count)->rowSize = rowSize;
    return reinterpret_cast<OptionRecord*>(rows);
  }
};

// Steps 1 and 2 of every builder: the entry and the rows; false when the
// entry is missing or memory runs out.
bool StartList(DataFile* file, LPCSTR name, DWORD recordSize, DWORD rowSize, ListEntry* entry,
               ListBuilder* list) {
  if (!OpenListEntry(file, name, recordSize, entry)) return false;
  // An entry with no records still gets its closing row, so an empty list is not null; null means
  // that the entry could not be opened or that memory ran out.
  list->rows = AllocRows(entry->count, rowSize);
  if (!list->rows) return false;
  list->rowSize = rowSize;
  list->count = entry->count;
  return true;
}

// Sets the fields that all row kinds share. An empty keyword makes the row end the list for the
// walkers, whatever follows it. `keyword` must be terminated or at least OPTION_KEYWORD_SIZE bytes
// long.
void FillHead(OptionRecord* row, DWORD rowSize, const char* keyword, LONG id, WORD iconId) {
  row->rowSize = rowSize;
  CopyText(row->keyword, sizeof row->keyword, keyword, OPTION_KEYWORD_SIZE);
  row->id = id;
  row->iconShown = 0;
  row->iconId = iconId;
}

// The head of a row whose keyword the file keeps at keyOffset.
void ReadHead(DataFile* file, OptionRecord* row, DWORD rowSize, DWORD keyOffset, LONG id, WORD iconId) {
  char keyword[OPTION_KEYWORD_SIZE];
  ReadKeyword(file, keyOffset, keyword, sizeof keyword);
  FillHead(row, rowSize, keyword, id, iconId);
}

// Both display names of a paper row, each with its copy beside it.
template <typename Row, typename Record>
void ReadDisplayNamePair(DataFile* file, const Record& rec, Row* row) {
  // 48 is the size of both name fields in WCHAR units, shared by PaperRow and OutPaperRow. The
  // copies are taken after the read and include the zeroed tail.
  ReadDisplayText(file, rec.textOffset, row->displayName, 48);
  std::memcpy(row->displayNameCopy, row->displayName, sizeof row->displayName);
  ReadDisplayText(file, rec.text2Offset, row->displayName2, 48);
  std::memcpy(row->displayName2Copy, row->displayName2, sizeof row->displayName2);
}

// Where each list built from 148-byte option records keeps its display name
// and text, by row size.
struct OptionListKind {
  const char* name;
  // Chooses the row struct: RowFields finds the name and text fields from this size alone, so it
  // must be the sizeof of a struct listed there.
  DWORD rowSize;
  WORD iconId;
};
// BuildOptionRecordList compares whole names, so "Staple" and "PerPageListStaple" do not get mixed
// up and the order of the rows is free. A new list made of these records needs just a row here.
const OptionListKind kOptionLists[] = {
    {"OutputTray", sizeof(OptionRow272), OPTION_ICON_WARNING},
    {"MediaWeight", sizeof(OptionRow1648), OPTION_ICON_WARNING},
    {"MediaColor", sizeof(OptionRow240), OPTION_ICON_WARNING},
    {"Combination", sizeof(OptionRow240), 0},
    {"Folding", sizeof(OptionRow272), 0},
    {"HolePunch", sizeof(OptionRow288), OPTION_ICON_WARNING},
    {"OutputOrder", sizeof(OptionRow240), OPTION_ICON_WARNING},
    {"PerPageListPrintType", sizeof(OptionRow240), OPTION_ICON_WARNING},
    {"MediaPrePunched", sizeof(OptionRow240), OPTION_ICON_WARNING},
    {"Staple", sizeof(OptionRow288), OPTION_ICON_WARNING},
    {"PerPageListStaple", sizeof(OptionRow240), OPTION_ICON_WARNING},
    {"OutputMethod", sizeof(OptionRow272), OPTION_ICON_WARNING},
    {"JobRetention", sizeof(OptionRow144), OPTION_ICON_WARNING},
    {"OzuReru_Location", sizeof(OptionRow272), OPTION_ICON_WARNING},
    {"Prof_Location", sizeof(OptionRow272), OPTION_ICON_WARNING},
    {"OHP_Interleave", sizeof(OptionRow272), OPTION_ICON_WARNING},
    {"PaperArrangement", sizeof(OptionRow272), OPTION_ICON_WARNING},
    {"DoubleSides", sizeof(OptionRow144), OPTION_ICON_WARNING},
    {"SelectColor", sizeof(OptionRow144), OPTION_ICON_WARNING},
};

template <typename Row>
void FieldsOf(OptionRecord* row, WCHAR** name, DWORD* nameUnits, char** text) {
  auto* r = reinterpret_cast<Row*>(row);
  *name = r->displayName;
  *nameUnits = static_cast<DWORD>(std::size(r->displayName));
  // Row kinds without a `text` member also compile and leave the pointer null, which tells the
  // caller to skip the text.
  if constexpr (requires(Row& x) { x.text; }) *text = r->text;
}

// The display name and text fields of a row of the given size.
void RowFields(OptionRecord* row, DWORD rowSize, WCHAR** name, DWORD* nameUnits, char** text) {
  *name = nullptr;
  *nameUnits = 0;
  *text = nullptr;
  // The size serves as the type tag. That works as long as the structs differ in size; two of
  // equal size would make a duplicate case label and fail to compile.
  switch (rowSize) {
    case sizeof(OptionRow144): return FieldsOf<OptionRow144>(row, name, nameUnits, text);
    case sizeof(OptionRow240): return FieldsOf<OptionRow240>(row, name, nameUnits, text);
    case sizeof(OptionRow256): return FieldsOf<OptionRow256>(row, name, nameUnits, text);
    case sizeof(OptionRow272): return FieldsOf<OptionRow272>(row, name, nameUnits, text);
    case sizeof(OptionRow288): return FieldsOf<OptionRow288>(row, name, nameUnits, text);
    case sizeof(OptionRow1648): return FieldsOf<OptionRow1648>(row, name, nameUnits, text);
    default: return;
  }
}

// Handles all the lists in kOptionLists with one loop. The struct behind a row is known just by
// its size, so name and text are written through the pointers from RowFields instead of through a
// typed row.
OptionRecord* BuildFromOptionRecords(DataFile* file, const OptionListKind& kind) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, kind.name, sizeof(VpdOptionRecord), kind.rowSize, &entry, &list)) return nullptr;
  for (DWORD i = 0; i < list.count; ++i) {
    // A fresh zeroed record on each pass keeps the fields of the previous row out of this one when
    // a read fails.
    VpdOptionRecord rec = {};
    DataFile_ReadOptionRecord(file, IndexAt(file, entry, i), &rec);
    OptionRecord* row = list.Row(i);
    ReadHead(file, row, kind.rowSize, rec.keyOffset, static_cast<LONG>(rec.id), kind.iconId);
    WCHAR* name;
    DWORD units;
    char* text;
    RowFields(row, kind.rowSize, &name, &units, &text);
    if (name) ReadDisplayText(file, rec.textOffset, name, units);
    if (text) CopyText(text, 128, rec.text, sizeof rec.text);
  }
  OptionRecord* result = list.Close();
  // JobRetention's closing row carries the icon as well: the list dialogs
  // draw its last entry from that row.
  if (EqualsNoCase(kind.name, "JobRetention")) list.Row(list.count)->iconId = OPTION_ICON_WARNING;
  return result;
}

// Lists of elements: keyword and display name from the element, id by `rule`.
template <typename IdRule>
OptionRecord* BuildFromElements(DataFile* file, LPCSTR name, IdRule rule) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, name, sizeof(VpdElement), sizeof(OptionRow144), &entry, &list)) return nullptr;
  for (DWORD i = 0; i < list.count; ++i) {
    VpdElement element = {};
    DataFile_ReadElement(file, IndexAt(file, entry, i), &element);
    auto* row = list.As<OptionRow144>(i);
    // The keyword is read before the head is filled, because the rule derives the id from it;
    // ReadHead needs the id beforehand. The rule sees the keyword as stored, already cut to
    // OPTION_KEYWORD_SIZE.
    char keyword[OPTION_KEYWORD_SIZE];
    ReadKeyword(file, element.keyOffset, keyword, sizeof keyword);
    FillHead(&row->head, list.rowSize, keyword, rule(static_cast<const char*>(keyword)), OPTION_ICON_WARNING);
    ReadDisplayText(file, element.textOffset, row->displayName, 48);
  }
  return list.Close();
}

// The value of the last run of decimal digits of a text; 0 when it has none.
LONG LastDigitRun(const char* text) {
  const char* start = nullptr;
  for (const char* p = text; *p; ++p) {
    // A digit starts a run when no digit stands before it, and a later run replaces an earlier
    // one: "A12_B30" gives 30, not 12 or 0. The test p == text keeps p[-1] from reading in front
    // of the string.
    if (*p >= '0' && *p <= '9' && (p == text || p[-1] < '0' || p[-1] > '9')) start = p;
  }
  return start ? DataFile_ParseInt(start) : 0;
}

}  // namespace

// ---- builders -----------------------------------------------------------------------------------

OptionRecord* BuildOptionRecordList(DataFile* file, LPCSTR entryName) {
  // Covers the names in kOptionLists; for another name the result is null even if the file has
  // such an entry, since its record layout is not known here.
  if (!entryName) return nullptr;
  for (const OptionListKind& kind : kOptionLists) {
    if (EqualsNoCase(kind.name, entryName)) return BuildFromOptionRecords(file, kind);
  }
  return nullptr;
}

OptionRecord* BuildSelectColorList(DataFile* file, DeviceDescription* desc) {
  OptionRecord* list = BuildOptionRecordList(file, "SelectColor");
  // The flag is set but not cleared here, so the record should start with it at 0. A list that
  // could not be built is null, which the search treats as having no rows.
  if (desc && FindOptionByKeyword(list, "2Color")) desc->SelectColor2Color = 1;
  return list;
}

OptionRecord* BuildNmeDensityList(DataFile* file) {
  // The ids come from the keyword, not from the element. An unknown keyword gets 2, the same id as
  // NME_Density_Normal.
  return BuildFromElements(file, "NME_Density", [](const char* keyword) -> LONG {
    if (EqualsNoCase(keyword, "NME_Density_Normal")) return 2;
    if (EqualsNoCase(keyword, "NME_Density_Dark")) return 3;
    if (EqualsNoCase(keyword, "NME_Density_Light")) return 1;
    return 2;
  });
}

OptionRecord* BuildPaperSourceList(DataFile* file, LPCSTR entryName) {
  // The name selects a column of the tray table. Without one there is no source for the ids, so
  // the list is refused before the file is touched.
  if (!entryName || PaperSourceColumn(entryName) < 0) return nullptr;
  return BuildFromElements(file, entryName, [entryName](const char* keyword) -> LONG {
    // Starts at 0 so that a keyword the lookup does not resolve still gets a defined id; its row
    // stays in the list.
    LONG id = 0;
    LookupTrayColumnId(entryName, keyword, &id);
    return id;
  });
}

// Takes each id from the keyword's last number, so a keyword ending in 3 gets id 3. Keywords
// without digits share id 0, and FindOptionById then returns the first of them.
OptionRecord* BuildDigitIdList(DataFile* file, LPCSTR entryName) {
  if (!entryName) return nullptr;
  return BuildFromElements(file, entryName, [](const char* keyword) { return LastDigitRun(keyword); });
}

OptionRecord* BuildBindingEdgeMfpList(DataFile* file, ModelReader reader) {
  // For a reader other than UiLibrary the ids of all rows are 0, so such a list has to be searched
  // by keyword and not by id.
  bool builtInIds = reader == ModelReader::UiLibrary;
  return BuildFromElements(file, "BindingEdge_MFP", [builtInIds](const char* keyword) -> LONG {
    if (!builtInIds) return 0;
    if (EqualsNoCase(keyword, "AutoBinding")) return oemval::kBindAuto;
    if (EqualsNoCase(keyword, "LeftBinding")) return oemval::kBindLeft;
    if (EqualsNoCase(keyword, "RightBinding")) return oemval::kBindRight;
    if (EqualsNoCase(keyword, "TopBinding")) return oemval::kBindTop;
    return 0;
  });
}

// Builds the paper rows and, on the way, copies the limits of the custom size into the model
// record. `desc` may be null; the list is then built the same and the limits are dropped.
OptionRecord* BuildPaperSizeList(DataFile* file, DeviceDescription* desc) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "PaperSize", VPD_PAPER_RECORD_SIZE, sizeof(PaperRow), &entry, &list)) return nullptr;
  for (DWORD i = 0; i < list.count; ++i) {
    VpdPaperRecordBytes bytes = {};
    DataFile_ReadPaperRecord(file, IndexAt(file, entry, i), &bytes);
    // The record is read as raw bytes and then viewed through PaperFileRecord, which gives the
    // fields their names and types.
    const PaperFileRecord rec = RecordView<PaperFileRecord>(bytes);
    auto* row = list.As<PaperRow>(i);
    ReadHead(file, &row->head, list.rowSize, rec.keyOffset, rec.id, OPTION_ICON_WARNING);
    ReadDisplayNamePair(file, rec, row);
    CopyText(row->text, sizeof row->text, rec.text, sizeof rec.text);
    row->width = rec.width;
    row->length = rec.length;
    row->dotSizesPresent = rec.dotSizesPresent;
    // The optional blocks of a record each have a presence flag. A block is copied when its flag
    // is set; otherwise the row keeps the zeros from AllocRows, and the flag copied beside it lets
    // readers tell absent from zero.
    if (rec.dotSizesPresent) {
      for (int k = 0; k < 6; ++k) row->dotSizes[k] = {rec.dotSizes[k][0], rec.dotSizes[k][1], rec.dotSizes[k][2]};
    }
    row->pairBPresent = rec.pairBPresent;
    if (rec.pairBPresent) {
      row->pairB[0] = rec.pairB[0];
      row->pairB[1] = rec.pairB[1];
    }
    if (rec.marginsPresent) std::memcpy(row->margins, rec.margins, sizeof row->margins);
    if (rec.dotMarginsPresent) {
      for (int k = 0; k < 6; ++k) {
        row->dotMargins[k] = {rec.dotMargins[k][0], rec.dotMargins[k][1], rec.dotMargins[k][2],
                              rec.dotMargins[k][3], rec.dotMargins[k][4]};
      }
    }
    if (rec.range3Present) std::memcpy(row->range3, rec.range3, sizeof row->range3);
    row->marginsPresent = rec.marginsPresent;
    row->dotMarginsPresent = rec.dotMarginsPresent;
    row->range3Present = rec.range3Present;
    row->valueP = rec.valueP;
    row->valueQ = rec.valueQ;
    CopyText(row->extraName, sizeof row->extraName, rec.extraName, sizeof rec.extraName);
    std::memcpy(row->extraValues, rec.extraValues, sizeof row->extraValues);
    CopyText(row->extraText, sizeof row->extraText, rec.extraText, sizeof rec.extraText);
    // Complete means that both texts and all three values are there. A value of 0 counts as
    // missing, so 210, 297, 0 with both texts set is still incomplete.
    row->extraComplete = row->extraName[0] && row->extraText[0] && row->extraValues[0] && row->extraValues[1] &&
                         row->extraValues[2];
    row->blockCPresent = rec.blockCPresent;
    if (rec.blockCPresent) std::memcpy(row->blockC, rec.blockC, sizeof row->blockC);
    std::memcpy(row->countries, rec.countries, sizeof row->countries);

    // For this row the record's width and length are the lower limits, and maxWidth and maxLength,
    // which no PaperRow field receives, are the upper ones. If several rows carry the keyword, the
    // last one read decides.
    if (desc && EqualsNoCase(row->head.keyword, "UserPaper")) {
      desc->UserPaperMinWidth = rec.width;
      desc->UserPaperMaxWidth = rec.maxWidth;
      desc->UserPaperMinLength = rec.length;
      desc->UserPaperMaxLength = rec.maxLength;
      // Without the flag the record's margins keep what they held before, unlike the limits above,
      // which are overwritten in any case.
      if (rec.marginsPresent) std::memcpy(desc->UserPaperMargins, rec.margins, sizeof desc->UserPaperMargins);
      if (rec.dotMarginsPresent) {
        for (int k = 0; k < 6; ++k) {
          desc->UserPaperDotMargins[k] = {rec.dotMargins[k][0], rec.dotMargins[k][1], rec.dotMargins[k][2],
                                          rec.dotMargins[k][3], rec.dotMargins[k][4]};
        }
      }
      if (rec.range3Present) std::memcpy(desc->UserPaperRange3, rec.range3, sizeof desc->UserPaperRange3);
    }
  }
  return list.Close();
}

// Like the paper list but with a smaller record: two names and two plain values, with no optional
// blocks and nothing stored in the model record.
OptionRecord* BuildOutPaperSizeList(DataFile* file) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "OutPaperSize", VPD_OUT_PAPER_RECORD_SIZE, sizeof(OutPaperRow), &entry, &list)) {
    return nullptr;
  }
  for (DWORD i = 0; i < list.count; ++i) {
    VpdOutPaperRecordBytes bytes = {};
    DataFile_ReadOutPaperRecord(file, IndexAt(file, entry, i), &bytes);
    const OutPaperFileRecord rec = RecordView<OutPaperFileRecord>(bytes);
    auto* row = list.As<OutPaperRow>(i);
    ReadHead(file, &row->head, list.rowSize, rec.keyOffset, rec.id, OPTION_ICON_WARNING);
    ReadDisplayNamePair(file, rec, row);
    row->value1 = rec.value1;
    row->value2 = rec.value2;
  }
  return list.Close();
}

// The flag of the item record is not consulted here, in contrast to BuildInTrayList, so each
// record read gives a filled head.
OptionRecord* BuildMediaTypeList(DataFile* file) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "MediaType", sizeof(VpdItemRecord), sizeof(OptionRow240), &entry, &list)) return nullptr;
  for (DWORD i = 0; i < list.count; ++i) {
    VpdItemRecord rec = {};
    DataFile_ReadItemRecord(file, IndexAt(file, entry, i), &rec);
    auto* row = list.As<OptionRow240>(i);
    ReadHead(file, &row->head, list.rowSize, rec.keyOffset, static_cast<LONG>(rec.id), OPTION_ICON_WARNING);
    ReadDisplayText(file, rec.textOffset, row->displayName, 32);
    CopyText(row->text, sizeof row->text, rec.text, sizeof rec.text);
  }
  return list.Close();
}

OptionRecord* BuildInTrayList(DataFile* file) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "InTray", sizeof(VpdItemRecord), sizeof(OptionRow256), &entry, &list)) return nullptr;
  for (DWORD i = 0; i < list.count; ++i) {
    VpdItemRecord rec = {};
    DataFile_ReadItemRecord(file, IndexAt(file, entry, i), &rec);
    auto* row = list.As<OptionRow256>(i);
    // Set apart from ReadHead, which is skipped for a flag of 0, so that such a row still states
    // its size. With flags 1, 1, 0, 1 CountOptionRows returns 2: the fourth row is filled, but the
    // walkers stop at the third.
    row->head.rowSize = list.rowSize;
    // A tray whose flag is 0 is not installed on this model: its row stays
    // without keyword and so ends the list for readers.
    if (rec.flag != 0) {
      ReadHead(file, &row->head, list.rowSize, rec.keyOffset, static_cast<LONG>(rec.id), OPTION_ICON_WARNING);
      ReadDisplayText(file, rec.textOffset, row->displayName, 32);
    }
    CopyText(row->text, sizeof row->text, rec.text, sizeof rec.text);
  }
  return list.Close();
}

// Starts from the trays of a finished InTray list and lets the file rename them, so that list has
// to be built first. The file entry decides whether the list exists; the trays decide how many
// rows it has.
OptionRecord* BuildMediaTypeTrayList(DataFile* file, const OptionRecord* inTrayList) {
  ListEntry entry;
  if (!OpenListEntry(file, "MediaTypeList_Tray", sizeof(VpdElement), &entry)) return nullptr;
  // A null tray list counts as 0 rows and gives a list with just the closing row, not null.
  DWORD trays = static_cast<DWORD>(CountOptionRows(inTrayList));
  BYTE* rows = AllocRows(trays, sizeof(MediaTypeTrayRow));
  if (!rows) return nullptr;
  ListBuilder list{rows, sizeof(MediaTypeTrayRow), trays};
  const OptionRecord* tray = inTrayList;
  for (DWORD i = 0; i < trays; ++i, tray = NextOptionRow(tray)) {
    OptionRecord* row = list.Row(i);
    *row = *tray;
    // The assignment copied the head with the tray list's row size. It is put back to this list's
    // size, since walkers that step by the old one would land inside a row. The display name is
    // not part of the head and stays empty until an element renames the tray.
    row->rowSize = list.rowSize;
  }
  // An element whose keyword is a tray's keyword with a prefix in front
  // renames that tray.
  DWORD at = entry.header.firstElement;
  // The elements are followed through their `next` offsets, not through the index array. The count
  // caps the walk, so a chain that loops back on itself still ends.
  for (DWORD n = 0; n < entry.count && at != 0; ++n) {
    VpdElement element = {};
    if (!DataFile_ReadElement(file, at, &element)) break;
    char keyword[128];
    ReadKeyword(file, element.keyOffset, keyword, sizeof keyword);
    size_t keyLength = std::strlen(keyword);
    for (DWORD i = 0; i < trays; ++i) {
      auto* row = list.As<MediaTypeTrayRow>(i);
      size_t rowLength = std::strlen(row->head.keyword);
      // The element's keyword must be longer than the tray's, so that a prefix remains. Skipping
      // short ones also keeps the subtraction below from wrapping.
      if (rowLength == 0 || rowLength >= keyLength) continue;
      // Compares the tail: for the tray "Tray1" and the element "X_Tray1" the lengths are 5 and 7,
      // so the comparison starts at character 2 and matches.
      if (!EqualsNoCase(row->head.keyword, keyword + keyLength - rowLength)) continue;
      // The row now carries the longer keyword, and later elements are compared with that one.
      // Just the first matching tray is renamed, because the loop breaks below.
      CopyText(row->head.keyword, sizeof row->head.keyword, keyword, sizeof keyword);
      std::memset(row->displayName, 0, sizeof row->displayName);
      ReadDisplayText(file, element.textOffset, row->displayName, 32);
      break;
    }
    if (!DataFile_ChainContinues(at, element.next)) break;
    at = element.next;
  }
  return list.Close();
}

OptionRecord* BuildResolutionList(DataFile* file) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "Resolution", VPD_RESOLUTION_RECORD_SIZE, sizeof(ResolutionRow), &entry, &list)) {
    return nullptr;
  }
  for (DWORD i = 0; i < list.count; ++i) {
    VpdResolutionRecordBytes bytes = {};
    DataFile_ReadResolutionRecord(file, IndexAt(file, entry, i), &bytes);
    const ResolutionFileRecord rec = RecordView<ResolutionFileRecord>(bytes);
    auto* row = list.As<ResolutionRow>(i);
    // The id is the row's position, not a value from the file, so a change in the order of the
    // records changes the ids.
    ReadHead(file, &row->head, list.rowSize, rec.keyOffset, static_cast<LONG>(i), OPTION_ICON_WARNING);
    ReadDisplayText(file, rec.textOffset, row->displayName, 32);
    row->resolutionH = static_cast<SHORT>(rec.resolutionH);
    row->resolutionV = static_cast<SHORT>(rec.resolutionV);
    row->resolution3 = static_cast<SHORT>(rec.resolution3);
    // Values other than 1 and 24 become 24, so a record with 8 bits gives 24. The depth works
    // alike: 8 is kept and anything else becomes 4.
    row->bitsPerPixel = static_cast<SHORT>(rec.bitsPerPixel == 1 || rec.bitsPerPixel == 24 ? rec.bitsPerPixel : 24);
    row->depthCode = static_cast<SHORT>(rec.depth == 8 ? 8 : 4);
  }
  return list.Close();
}

// Follows the steps of the other record lists; the row has one display name of 48 units and no
// second name or text.
OptionRecord* BuildTabPaperList(DataFile* file) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "TabPaperPaperSize", VPD_TAB_PAPER_RECORD_SIZE, sizeof(TabPaperRow), &entry, &list)) {
    return nullptr;
  }
  for (DWORD i = 0; i < list.count; ++i) {
    VpdTabPaperRecordBytes bytes = {};
    DataFile_ReadTabPaperRecord(file, IndexAt(file, entry, i), &bytes);
    const TabPaperFileRecord rec = RecordView<TabPaperFileRecord>(bytes);
    auto* row = list.As<TabPaperRow>(i);
    ReadHead(file, &row->head, list.rowSize, rec.keyOffset, rec.id, OPTION_ICON_WARNING);
    ReadDisplayText(file, rec.textOffset, row->displayName, 48);
    row->a = rec.a;
    row->b = rec.b;
    row->c = rec.c;
  }
  return list.Close();
}

OptionRecord* BuildCollateList(DataFile* file) {
  ListEntry entry;
  ListBuilder list;
  if (!StartList(file, "Collate", sizeof(VpdItemRecord), sizeof(CollateRow), &entry, &list)) return nullptr;
  for (DWORD i = 0; i < list.count; ++i) {
    VpdItemRecord rec = {};
    DataFile_ReadItemRecord(file, IndexAt(file, entry, i), &rec);
    auto* row = list.As<CollateRow>(i);
    ReadHead(file, &row->head, list.rowSize, rec.keyOffset, static_cast<LONG>(rec.id), OPTION_ICON_WARNING);
    row->flag = rec.flag;
    // The record's single text field holds two texts of up to 64 bytes, one at byte 0 and one at
    // byte 64. Each is cut at its own half, so a first text without a NUL does not run into the
    // second.
    CopyText(row->text1, sizeof row->text1, rec.text, 64);
    CopyText(row->text2, sizeof row->text2, rec.text + 64, 64);
  }
  return list.Close();
}

// All rows lie in one block, so this releases the whole list, and row pointers from the find
// functions are dead afterwards. Pass the first row, not one from the middle. Null is accepted.
void FreeOptionList(OptionRecord* list) {
  if (list) HeapFree(GetProcessHeap(), 0, list);
}

// ---- walking and finding ---------------------------------------------------------------------------

int CountOptionRows(const OptionRecord* list) {
  // Counts up to the first empty keyword, so the closing row is left out and a null list gives 0.
  int n = 0;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) ++n;
  return n;
}

// Walks from the start, because the position of a row follows from the row sizes and is not
// computed here. An index outside 0 to count - 1 gives null.
const OptionRecord* OptionRowAt(const OptionRecord* list, int index) {
  if (index < 0) return nullptr;
  int n = 0;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row), ++n) {
    if (n == index) return row;
  }
  return nullptr;
}

// Returns a pointer into the list, valid until the list is freed. The comparison ignores case, and
// the first of several equal keywords wins.
const OptionRecord* FindOptionByKeyword(const OptionRecord* list, LPCSTR keyword) {
  if (!keyword) return nullptr;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) {
    if (EqualsNoCase(row->keyword, keyword)) return row;
  }
  return nullptr;
}

// Ids need not be unique within a list; the first row with the id is returned.
const OptionRecord* FindOptionById(const OptionRecord* list, LONG id) {
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) {
    if (row->id == id) return row;
  }
  return nullptr;
}

// The cast holds because BuildPaperSizeList fills that list with PaperRow rows, each starting with
// its head. A missing row stays null through the cast.
const PaperRow* FindPaperRow(const DeviceDescription* desc, LONG id) {
  if (!desc) return nullptr;
  return reinterpret_cast<const PaperRow*>(FindOptionById(desc->PaperSizeList, id));
}

// The position matches what OptionRowAt takes, so the two undo each other as long as keywords are
// unique; -1 stands for not found.
int FindOptionIndex(const OptionRecord* list, LPCSTR keyword) {
  if (!keyword) return -1;
  int n = 0;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row), ++n) {
    if (EqualsNoCase(row->keyword, keyword)) return n;
  }
  return -1;
}

LPCWSTR OptionDisplayName(const OptionRecord* row) {
  // CollateRow has no display name: its flag and texts would be read as one, so it is singled out
  // by its size.
  if (!row || row->rowSize == sizeof(CollateRow)) return nullptr;
  // Every other row kind keeps its display name directly behind the head.
  return reinterpret_cast<const OptionRow144*>(row)->displayName;
}

// ---- dump ------------------------------------------------------------------------------------------

namespace {

void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had. If that is 600, just the 511
  // characters that fit are appended; a negative result, an error, appends nothing.
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

void AppendWide(std::string& out, const WCHAR* text, size_t units) {
  out += '"';
  for (size_t i = 0; i < units && text[i]; ++i) {
    WCHAR c = text[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      AppendF(out, "\\u%04X", static_cast<unsigned>(c));
    }
  }
  out += '"';
}

void AppendText(std::string& out, const char* text, size_t size) {
  out += '"';
  for (size_t i = 0; i < size && text[i]; ++i) {
    // Made unsigned first, since a char may be signed: byte 0xE9 would otherwise fail the range
    // test as a negative number and print as FFFFFFE9 instead of E9.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      AppendF(out, "\\x%02X", c);
    }
  }
  out += '"';
}

// The display name (`nameUnits` at most) and the text of a row that has both.
template <typename Row>
void AppendNameAndText(std::string& out, const Row& r, size_t nameUnits) {
  out += " name=";
  AppendWide(out, r.displayName, nameUnits);
  out += " text=";
  AppendText(out, r.text, sizeof r.text);
}

}  // namespace

void DumpOptionList(std::string& out, const char* name, const OptionRecord* list) {
  if (!list) {
    AppendF(out, "%s: none\n", name);
    return;
  }
  // Reads the size from the first row. In an empty list that is the closing row, whose size Close
  // has set.
  AppendF(out, "%s: rowSize %u, %d rows\n", name, list->rowSize, CountOptionRows(list));
  for (const OptionRecord* row = list; row->keyword[0]; row = NextOptionRow(row)) {
    AppendF(out, "  %s id=%d icon=%u", row->keyword, row->id, row->iconId);
    // Each row states its own kind by its size, so the dump needs no knowledge of which list it
    // prints. The casts below rely on the builders having used that struct.
    switch (row->rowSize) {
      case sizeof(OptionRow144):
      case sizeof(MediaTypeTrayRow):
        out += " name=";
        // The two kinds differ in the length of the name field, and the limit must follow it so
        // that a name without a NUL does not run on into the next row.
        AppendWide(out, OptionDisplayName(row), row->rowSize == sizeof(OptionRow144) ? 48 : 32);
        break;
      case sizeof(OptionRow240):
      case sizeof(OptionRow256):
      case sizeof(OptionRow288): {
        // These three kinds start alike, with a 32-unit name and the text behind it, so the
        // smallest struct serves to read them all.
        AppendNameAndText(out, *reinterpret_cast<const OptionRow240*>(row), 32);
        break;
      }
      case sizeof(OptionRow272): {
        AppendNameAndText(out, *reinterpret_cast<const OptionRow272*>(row), 48);
        break;
      }
      case sizeof(OptionRow1648): {
        AppendNameAndText(out, *reinterpret_cast<const OptionRow1648*>(row), 32);
        break;
      }
      case sizeof(ResolutionRow): {
        auto* r = reinterpret_cast<const ResolutionRow*>(row);
        out += " name=";
        AppendWide(out, r->displayName, 32);
        AppendF(out, " dpi=%dx%d third=%d bpp=%d depth=%d", r->resolutionH, r->resolutionV, r->resolution3,
                r->bitsPerPixel, r->depthCode);
        break;
      }
      case sizeof(TabPaperRow): {
        auto* r = reinterpret_cast<const TabPaperRow*>(row);
        out += " name=";
        AppendWide(out, r->displayName, 48);
        AppendF(out, " values=%d,%d,%d", r->a, r->b, r->c);
        break;
      }
      case sizeof(CollateRow): {
        auto* r = reinterpret_cast<const CollateRow*>(row);
        AppendF(out, " flag=%u text1=", r->flag);
        AppendText(out, r->text1, sizeof r->text1);
        out += " text2=";
        AppendText(out, r->text2, sizeof r->text2);
        break;
      }
      case sizeof(OutPaperRow): {
        auto* r = reinterpret_cast<const OutPaperRow*>(row);
        out += " name=";
        AppendWide(out, r->displayName, 48);
        out += " name2=";
        AppendWide(out, r->displayName2, 48);
        AppendF(out, " values=%d,%d", r->value1, r->value2);
        break;
      }
      case sizeof(PaperRow): {
        auto* r = reinterpret_cast<const PaperRow*>(row);
        out += " name=";
        AppendWide(out, r->displayName, 48);
        out += " name2=";
        AppendWide(out, r->displayName2, 48);
        out += " text=";
        AppendText(out, r->text, sizeof r->text);
        AppendF(out, " size=%dx%d", r->width, r->length);
        if (r->marginsPresent) {
          AppendF(out, " margins=%d,%d,%d,%d", r->margins[0], r->margins[1], r->margins[2], r->margins[3]);
        }
        if (r->dotSizesPresent) {
          for (const PaperDotSize& d : r->dotSizes) {
            // A slot with dpi 0 is unused and left out, even when the presence flag is set.
            if (d.dpi) AppendF(out, " dots@%d=%dx%d", d.dpi, d.width, d.length);
          }
        }
        if (r->pairBPresent) AppendF(out, " pairB=%d,%d", r->pairB[0], r->pairB[1]);
        if (r->range3Present) {
          AppendF(out, " range3=%d,%d,%d,%d", r->range3[0], r->range3[1], r->range3[2], r->range3[3]);
        }
        AppendF(out, " P=%d Q=%d", r->valueP, r->valueQ);
        if (r->extraName[0] || r->extraText[0]) {
          // Printed as soon as one of the two texts is there, so that a partly filled block shows
          // up in the dump with its mark.
          AppendF(out, " extra%s=", r->extraComplete ? "" : "(incomplete)");
          AppendText(out, r->extraName, sizeof r->extraName);
          AppendF(out, ",%d,%d,%d,", r->extraValues[0], r->extraValues[1], r->extraValues[2]);
          AppendText(out, r->extraText, sizeof r->extraText);
        }
        bool any = false;
        for (LONG c : r->countries) {
          // Zeros are empty slots and are passed over. The first value writes the label and later
          // ones a comma, so 81, 0, 82 prints as " countries=81,82", and a row of zeros prints
          // nothing.
          if (c) {
            AppendF(out, "%s%d", any ? "," : " countries=", c);
            any = true;
          }
        }
        break;
      }
      // A row of another size still gets its line, with keyword, id and icon.
      default:
        break;
    }
    out += '\n';
  }
}

// ---- default lookups ---------------------------------------------------------------------------------

namespace {

// The entry's default keyword (at most 127 characters).
bool DefaultKey(DataFile* file, LPCSTR entryName, char (&key)[128]) {
  // The null tests come first, so callers can pass their arguments on unchecked. A false result
  // leaves no key to rely on.
  return file && entryName && DataFile_GetDefaultKey(file, entryName, key, sizeof key);
}

}  // namespace

// Resolves the default keyword through the tray table, with listName choosing the column, so no
// built list is needed.
BOOL GetPaperSourceDefaultId(LONG* outId, LPCSTR listName, DataFile* file) {
  char key[128];
  if (!outId || !DefaultKey(file, listName, key)) return FALSE;
  return LookupTrayColumnId(listName, key, outId);
}

// Needs the list built from the same entry, as the keyword is searched there. The id is cut to its
// low byte, so 257 is stored as 1. On FALSE `outId` is not written.
BOOL GetListDefaultIdByte(LPCSTR entryName, BYTE* outId, const OptionRecord* list, DataFile* file) {
  char key[128];
  if (!outId || !DefaultKey(file, entryName, key)) return FALSE;
  const OptionRecord* row = FindOptionByKeyword(list, key);
  if (!row) return FALSE;
  *outId = static_cast<BYTE>(row->id & 0xFF);
  return TRUE;
}

// Works like the byte lookup but keeps 16 signed bits, so an id of 40000 is stored as -25536. The
// optional name is cut to 40 characters plus the terminator, although some rows hold names of up
// to 48 units.
BOOL GetListDefaultIdWord(LPCSTR entryName, SHORT* outId, const OptionRecord* list, DataFile* file,
                          WCHAR (*outName)[41]) {
  char key[128];
  if (!outId || !DefaultKey(file, entryName, key)) return FALSE;
  const OptionRecord* row = FindOptionByKeyword(list, key);
  if (!row) return FALSE;
  *outId = static_cast<SHORT>(row->id);
  if (outName) CopyWText(*outName, 41, OptionDisplayName(row));
  return TRUE;
}

// Stores the id in full width, for lists whose ids must not be cut.
BOOL GetLocationDefaultId(LPCSTR entryName, DataFile* file, const OptionRecord* list, LONG* outId) {
  char key[128];
  if (!outId || !DefaultKey(file, entryName, key)) return FALSE;
  const OptionRecord* row = FindOptionByKeyword(list, key);
  if (!row) return FALSE;
  *outId = row->id;
  return TRUE;
}

BOOL GetRangeDefault(DataFile* file, LPCSTR entryName, LONG* outValue) {
  if (!file || !entryName || !outValue) return FALSE;
  DWORD entry = DataFile_FindEntry(file, entryName);
  // 0 means that the entry was not found; adding the block offset to it would read unrelated bytes
  // near the start of the file.
  if (entry == 0) return FALSE;
  // The block holds maximum, minimum and default in that order, so index 2 is the default.
  LONG range[3];
  if (!DataFile_ReadRange(file, entry + VPD_RANGE_BLOCK_OFFSET, range)) return FALSE;
  *outValue = range[2];
  return TRUE;
}

// Finds a paper record directly in the file, without a built list. An unknown, empty or null key
// falls back to the entry's default element; FALSE is returned just when the entry cannot be
// opened. Both outputs are optional.
BOOL GetPaperSizeRecord(DataFile* file, const DeviceDescription*, LPCSTR paperKey, LONG* outId,
                        VpdPaperRecordBytes* outRecord) {
  ListEntry entry;
  if (!OpenListEntry(file, "PaperSize", VPD_PAPER_RECORD_SIZE, &entry)) return FALSE;
  DWORD found = 0;
  if (paperKey) {
    char wanted[128];
    CopyText(wanted, sizeof wanted, paperKey, 127);
    for (DWORD i = 0; i < entry.count && found == 0; ++i) {
      DWORD at = IndexAt(file, entry, i);
      DWORD keyOffset = 0;
      // The key offset is the first dword of a record, so the search reads 4 bytes and a string
      // per record and fetches the whole record just once, at the end.
      DataFile_ReadDword(file, at, &keyOffset);
      char key[128];
      ReadKeyword(file, keyOffset, key, sizeof key);
      // A record whose keyword is empty or unreadable is skipped, so it cannot match an empty
      // wanted key.
      if (key[0] && EqualsNoCase(key, wanted)) found = at;
    }
  }
  if (found == 0) found = entry.list.defaultOffset;
  VpdPaperRecordBytes bytes = {};
  // Without a default element the record stays empty (id 0).
  if (found != 0) DataFile_ReadPaperRecord(file, found, &bytes);
  if (outId) *outId = RecordView<PaperFileRecord>(bytes).id;
  if (outRecord) *outRecord = bytes;
  return TRUE;
}

namespace {

// The id of the default option record of a list entry.
bool DefaultOptionRecordId(DataFile* file, LPCSTR name, LONG* id) {
  ListEntry entry;
  // An offset of 0 means that the entry names no default. The id comes straight from the default
  // record, so these lookups need no built list.
  if (!OpenListEntry(file, name, sizeof(VpdOptionRecord), &entry) || entry.list.defaultOffset == 0) return false;
  VpdOptionRecord rec = {};
  DataFile_ReadOptionRecord(file, entry.list.defaultOffset, &rec);
  *id = static_cast<LONG>(rec.id);
  return true;
}

}  // namespace

BOOL GetPaperArrangementDefault(DataFile* file, const DeviceDescription* desc, BYTE* outValue) {
  LONG id = 0;
  // The model's switch must be exactly 1; with another value the file is not read.
  if (!desc || !outValue || desc->PaperArrangement != 1) return FALSE;
  // An id of 0 counts as no default, and the caller's value stays as it was.
  if (!DefaultOptionRecordId(file, "PaperArrangement", &id) || id == 0) return FALSE;
  *outValue = static_cast<BYTE>(id);
  return TRUE;
}

BOOL GetJobRetentionDefault(DataFile* file, const DeviceDescription* desc, BYTE* outValue) {
  LONG id = 0;
  if (!desc || !outValue || desc->JobRetention != 1) return FALSE;
  // Stricter than the arrangement lookup: negative ids are refused as well as 0, before the id is
  // cut to a byte.
  if (!DefaultOptionRecordId(file, "JobRetention", &id) || id <= 0) return FALSE;
  *outValue = static_cast<BYTE>(id);
  return TRUE;
}

// Copies up to 10 trays from the built InTray list and returns how many rows it filled; the rows
// behind that are left untouched. The keywords are copies and stay valid after the list is freed.
int GetDefaultTrayRows(const DeviceDescription* desc, DefaultTrayRow (&rows)[10]) {
  if (!desc) return 0;
  // The first row of the tray table supplies the id to leave out. A tray with it is skipped
  // without using up one of the 10 places.
  LONG autoId = GetTrayTable()[0].id;
  int n = 0;
  for (const OptionRecord* row = desc->InTrayList; row && row->keyword[0] && n < 10; row = NextOptionRow(row)) {
    if (row->id == autoId) continue;
    CopyText(rows[n].keyword, sizeof rows[n].keyword, row->keyword, sizeof row->keyword);
    rows[n].id = row->id;
    ++n;
  }
  return n;
}

CoverOptionChoice SelectCoverOptionChoice(const DeviceDescription* desc) {
  // The starting values apply to a null record or to a switch that is 0. Each switch changes its
  // own side, so a model with just FCoverPrint set gets front mode 1 by the driver and back mode
  // 4.
  CoverOptionChoice choice = {4, 4, false, false};
  if (desc && desc->FCoverPrint) choice.frontCoverMode = 1, choice.frontByDriver = true;
  if (desc && desc->BCoverPrint) choice.backCoverMode = 1, choice.backByDriver = true;
  return choice;
}
