// The dialog and option tables that the localisation pass fills, their
// registry, and the loaders that read display texts from the model
// description into them.
//
// Every table is registered by name with its rows, row size and kind; the pass
// names its targets by these names, so a dialog adds its tables to the
// registry (registry.cpp) and the pass finds them without being rewritten. A
// step whose table is not registered is skipped, as a missing section is.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <vector>

#include "datafile/datafile.h"
#include "model/file_access.h"
#include "model/option_lists.h"

struct DeviceDescription;

// ---- display-string records ------------------------------------------------------------------
#define DISP_STRING_CONTROL_IDS 17
#define DISP_STRING_TEXT_UNITS 96
#define DISP_STRING_CAPTION 0xFFFFFFFFu  // first control id of a text the code uses itself

#pragma pack(push, 1)
struct DispStringItem {
  DWORD controlIds[DISP_STRING_CONTROL_IDS];
  WCHAR text[DISP_STRING_TEXT_UNITS];  // at most 95 characters
  char key[32];
};
#pragma pack(pop)
static_assert(sizeof(DispStringItem) == 292);
static_assert(offsetof(DispStringItem, text) == 68);
static_assert(offsetof(DispStringItem, key) == 260);

// ---- the N-up option rows ------------------------------------------------------------------
// One row of the "Nup" tables: the option head, its display name and the
// parameter data of the common UI's own N-up item.
#pragma pack(push, 1)
struct NupOptionRow {
  OptionRecord head;
  WCHAR displayName[48];
  WORD parameter;
};
#pragma pack(pop)
static_assert(sizeof(NupOptionRow) == 146);
static_assert(offsetof(NupOptionRow, parameter) == 144);

// ---- the copy-protect string and pattern rows -----------------------------------------------------
// A row of the copy-protect string and pattern tables: the option head, its
// name and two flags: the row is registered on the device (a recorded stamp
// rather than a fixed one), and the device defined it (set when the model
// names the row).
#pragma pack(push, 1)
struct FlaggedOptionRow {
  OptionRecord head;
  WCHAR displayName[48];
  BYTE deviceRegistered;
  BYTE defined;
};
#pragma pack(pop)
static_assert(sizeof(FlaggedOptionRow) == 146);

// ---- the registry --------------------------------------------------------------------------
enum class TableKind : BYTE { DispStrings, Options };

struct LocalizedTable {
  const char* name;      // registry name (section name, or section name and ".n" for a second table)
  TableKind kind;
  BYTE* rows;            // working rows
  const BYTE* builtIn;   // built-in rows, copied back by ResetLocalizedTables
  DWORD rowCount;        // rows including the closing row
  DWORD rowSize;         // sizeof(DispStringItem) for display tables
  DWORD nameUnits;       // option tables: units of the row's displayName
  int listKind;          // option tables: 1 ... 61
};

// The registered table `name`, or the table an entry of the directory of
// static option tables of that name points to (PointStaticOptionTable).
const LocalizedTable* FindLocalizedTable(const char* name);
// The rows of option table `name`; null when there is none of that name or
// the table holds other rows.
const OptionRecord* FindOptionRows(const char* name);
// Points the entry `keyword` of the directory of static option tables
// ("FrontCover_op", "BackCover_op") at the registered option table
// `tableName`; from then on a lookup of the keyword finds that table. FALSE
// (nothing changed) when the directory has no such entry or no such table is
// registered. Written while the library attaches; ResetRegistry points the
// entries back.
BOOL PointStaticOptionTable(const char* keyword, const char* tableName);
// The table the date/time and page-number editor's texts are loaded into:
// one per editor type the model's "DateTimePage_DlgType" chooses.
const char* DateTimePageEditTableName(LONG dialogType);
// Every registered table, ended by an entry with a null name.
const LocalizedTable* LocalizedTables();

// Named global texts with built-in values (the default favourite name, the
// overlay labels, ...). Captions of display tables are offered to them by key.
struct GlobalText {
  const char* key;       // the key that names it (compared with case)
  WCHAR* text;
  DWORD units;           // capacity including the terminator
  const char16_t* builtIn;
};
GlobalText* FindGlobalText(const char* key);

// The per-page print-type table: the kinds of setting that a row of a
// per-page list changes, each with the caption its column takes by key from
// "Dlg_PerPageSetting" and the model's list of the values it offers.
enum PerPagePrintKind : LONG { kPerPagePrintType = 1, kPerPagePaperSource = 2, kPerPageStaple = 3 };
struct PerPagePrintTypeRow {
  char key[32];
  LONG kind;
  WCHAR caption[DISP_STRING_TEXT_UNITS];
  const OptionRecord* values;  // the model record's list; none until the pass gives it
};
// The table, ended by a row with an empty key.
const PerPagePrintTypeRow* GetPerPagePrintTypeTable();
// Gives each row the model's list of its kind: PerPageListPrintTypeList,
// PerPageListPaperSrcList, PerPageListStapleList (none without a model).
void SetPerPagePrintTypeLists(const DeviceDescription* desc);

// Built-in limits of a setting that a range section replaces.
struct RangeLimit {
  const char* section;
  LONG minimum, maximum;
  LONG builtInMinimum, builtInMaximum;
};
RangeLimit* FindRangeLimit(const char* section);

// Copies every table, text and limit back to its built-in value; a display
// texts' fill still pending is dropped.
void ResetRegistry();

// The display tables and the global texts are filled by `fill` when one of
// them is first looked up (a display table through FindLocalizedTable, any
// table through LocalizedTables, a text through FindGlobalText), once, under
// a lock that a lookup on another thread waits for. Option tables and range
// limits are not waited on. Null drops a fill still pending.
void FillDisplayTextsOnFirstLookup(void (*fill)());

// ---- element walks -------------------------------------------------------------------------
// The section's element offsets in chain order (forwards only, never more
// than the file can hold) or listed order (the index array, bounded by the
// file); none for a missing section. SectionListed writes at most `capacity`
// and returns how many it wrote.
std::vector<DWORD> SectionChainOffsets(DataFile* file, DWORD entry);
std::vector<DWORD> SectionListedOffsets(DataFile* file, DWORD entry);
DWORD SectionListed(DataFile* file, DWORD entry, DWORD* out, DWORD capacity);
// Upper bound of elements a section of this file can have.
DWORD MaxSectionElements(DataFile* file);

// The element's key (empty when unreadable or longer than 350 characters).
void ReadElementKey(DataFile* file, DWORD elementOffset, char (&key)[DATAFILE_STRING_BUFFER]);
// The element's display text cut to `units` - 1 characters and terminated;
// false (destination untouched) when it has no readable text.
bool ReadElementText(DataFile* file, DWORD elementOffset, WCHAR* out, DWORD units);
bool ReadTextAt(DataFile* file, DWORD textOffset, WCHAR* out, DWORD units);

using model_io::EqualsNoCase;
void CopyWideCut(WCHAR* out, DWORD units, const WCHAR* text);
void CopyNarrowCut(char* out, DWORD bytes, const char* text);

// ---- loaders -------------------------------------------------------------------------------
// Each returns 1 when the section exists, 0 when it does not (the target stays).
BOOL SetDlgDispStringTable(DataFile* file, LPCSTR section, DispStringItem* table, DWORD rowCount);
BOOL LoadOptionDispNames(DataFile* file, LPCSTR section, BYTE* table, DWORD rowCount, DWORD rowSize,
                         DWORD nameUnits, int listKind);
BOOL LoadOptionTableFiltered(DataFile* file, LPCSTR section, BYTE* table, DWORD rowCount, DWORD rowSize,
                             DWORD nameUnits, int listKind, BOOL requireFilterFlag);
BOOL SetOptionDispName(DataFile* file, DWORD elementOffset, OptionRecord* row, DWORD nameUnits, int listKind);
BOOL ListKindTakesNames(int listKind);
BOOL GetDescNumericRange(DataFile* file, LPCSTR section, LONG* minimum, LONG* maximum);
// Element i's text to output + i x strideBytes, for at most maxElements
// elements, each cut to `units`.
BOOL GetDispStringArray(DataFile* file, LPCSTR section, BYTE* output, DWORD strideBytes, DWORD units,
                        DWORD maxElements);
BOOL GetDispStringByKey(DataFile* file, LPCSTR section, LPCSTR key, WCHAR* output, DWORD units);
// Every element of the section, in file order: its key and its text (cut to
// the 260 units of a label); 1 when the section exists.
BOOL GetDispStringPairs(DataFile* file, LPCSTR section, void (*take)(void* context, const char* key, const WCHAR* text),
                        void* context);
// Slot n (the first run of digits of the key) to base + n x strideUnits;
// slots at or above slotCount are not stored; texts are cut to strideUnits - 1.
BOOL GetDispStringIndexed(DataFile* file, LPCSTR section, WCHAR* base, DWORD strideUnits, DWORD slotCount);

// Registry forms: the table named `tableName` (skipped when not registered).
BOOL LoadDispTable(DataFile* file, LPCSTR section, const char* tableName);
BOOL LoadOptionNames(DataFile* file, LPCSTR section, const char* tableName);
BOOL LoadOptionFiltered(DataFile* file, LPCSTR section, const char* tableName, BOOL requireFilterFlag);
// Offers the caption records of a display table to the global texts and
// the per-page print types of the same key.
void PropagateCaptions(const char* tableName);
// One caption text to the global text and the per-page print type of `key`
// (compared with case).
void OfferCaption(const char* key, const WCHAR* text);

inline OptionRecord* OptionRowIn(BYTE* table, DWORD rowSize, DWORD i) {
  return reinterpret_cast<OptionRecord*>(table + static_cast<size_t>(i) * rowSize);
}
inline WCHAR* OptionRowName(OptionRecord* row) {
  return reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(row) + sizeof(OptionRecord));
}
