// Option lists of the model record: the row layouts, their builders, the
// lookups every reader of the lists uses and the default lookups of the
// document-defaults loader.
//
// A list is an array of count + 1 rows of one size; every row carries its
// size in `rowSize` and readers step from row to row by it. The closing row
// has the right `rowSize` and an empty keyword, and readers stop at the first
// row whose keyword is empty. Lists live on the process heap (FreeOptionList).
//
// The layouts are in-memory, but other code steps through them by rowSize and
// reads fields at fixed places, so every row is packed and keeps its size.
//
// Builders and the step of CreateDeviceDescription that calls each (every
// builder returns the new list, or none when its entry is missing or memory
// runs out; the caller stores it in the record field named):
//   step 2  BuildNmeDensityList                 -> NMEDensityList        "NME_Density"
//   step 4  BuildPaperSizeList (also UserPaper*) -> PaperSizeList        "PaperSize"
//   step 4  BuildOutPaperSizeList               -> OutPaperSizeList      "OutPaperSize"
//   step 4  BuildMediaTypeList                  -> MediaTypeList         "MediaType"
//   step 4  BuildInTrayList                     -> InTrayList            "InTray"
//   step 5  UpdateTrayTable (trays.h), first; then
//           BuildMediaTypeTrayList              -> MediaTypeTrayList     "MediaTypeList_Tray" (needs InTrayList)
//           BuildOptionRecordList(f, "OutputTray")           -> OutputTrayList
//           BuildOptionRecordList(f, "MediaWeight")          -> MediaWeightList
//           BuildOptionRecordList(f, "MediaColor")           -> MediaColorList
//           BuildResolutionList                              -> ResolutionList
//           ("Country" is model-A's)
//           BuildOptionRecordList(f, "Combination")          -> CombinationList
//           BuildOptionRecordList(f, "Folding")              -> FoldingList
//           BuildOptionRecordList(f, "HolePunch")            -> HolePunchList
//           BuildOptionRecordList(f, "OutputOrder")          -> OutputOrderList
//           BuildOptionRecordList(f, "PerPageListPrintType") -> PerPageListPrintTypeList
//           BuildOptionRecordList(f, "MediaPrePunched")      -> MediaPrePunchedList
//           BuildOptionRecordList(f, "Staple")               -> StapleList
//           BuildOptionRecordList(f, "PerPageListStaple")    -> PerPageListStapleList
//   step 6  BuildOptionRecordList(f, "OutputMethod")         -> OutputMethodList
//           BuildOptionRecordList(f, "JobRetention")         -> JobRetentionList
//           BuildOptionRecordList(f, "OzuReru_Location")     -> OzuReruLocationList
//           BuildOptionRecordList(f, "Prof_Location")        -> ProfLocationList
//   step 7  BuildPaperSourceList(f, "FCoverTray")            -> FCoverTrayList
//           ... "BCoverTray", "SeparatePageTray", "OHPIntTray", "PIFrontCover",
//           "PIBackCover", "PerPageListPaperSrc" in this order -> the six other lists
//   step 8  BuildTabPaperList                                -> TabPaperPaperSizeList
//           BuildCollateList                                 -> CollateList
//           BuildOptionRecordList(f, "OHP_Interleave")       -> OHPInterleaveList
//           BuildOptionRecordList(f, "PaperArrangement")     -> PaperArrangementList
//           BuildDigitIdList(f, "Smoothing_op")              -> SmoothingOpList
//           BuildDigitIdList(f, "Thinning_op")               -> ThinningOpList
//   step 10 BuildBindingEdgeMfpList(f, reader)               -> BindingEdgeMFPList
//           BuildOptionRecordList(f, "DoubleSides")          -> DoubleSidesList
//           BuildSelectColorList (also SelectColor2Color)     -> SelectColorList
// DestroyDeviceDescription frees each list with FreeOptionList.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <string>

#include "datafile/datafile.h"
#include "model/device_description.h"

// The system's standard warning icon (IDI_WARNING) that owner-drawn list
// items draw before a marked row; the option tables also use IDI_INFORMATION.
#define OPTION_ICON_WARNING 32515
#define OPTION_ICON_INFORMATION 32516

#define OPTION_KEYWORD_SIZE 32

#pragma pack(push, 1)

// Head of every row of every list.
struct OptionRecord {
  DWORD rowSize;                      // size of the row in bytes
  char keyword[OPTION_KEYWORD_SIZE];  // at most 31 characters and a NUL
  LONG id;                            // the value stored in the settings for this option
  DWORD iconShown;                    // set by the constraint marks on a marked row
  WORD iconId;                        // OPTION_ICON_WARNING on the rows of most lists
  WORD reserved;
};
static_assert(sizeof(OptionRecord) == 48);
static_assert(offsetof(OptionRecord, keyword) == 4);
static_assert(offsetof(OptionRecord, id) == 36);
static_assert(offsetof(OptionRecord, iconShown) == 40);
static_assert(offsetof(OptionRecord, iconId) == 44);

// 144: "NME_Density", "JobRetention", "DoubleSides", "SelectColor",
// "Smoothing_op", "Thinning_op", "BindingEdge_MFP", the paper-source lists,
// the media-type dialog lists and the installed-option value lists.
struct OptionRow144 {
  OptionRecord head;
  WCHAR displayName[48];
};
static_assert(sizeof(OptionRow144) == 144);
static_assert(offsetof(OptionRow144, displayName) == 48);

// 240: "MediaType", "MediaColor", "Combination", "OutputOrder",
// "PerPageListPrintType", "MediaPrePunched", "PerPageListStaple".
struct OptionRow240 {
  OptionRecord head;
  WCHAR displayName[32];
  char text[128];
};
static_assert(sizeof(OptionRow240) == 240);
static_assert(offsetof(OptionRow240, text) == 112);

// 256: "InTray".
struct OptionRow256 {
  OptionRecord head;
  WCHAR displayName[32];
  char text[128];
  BYTE reserved[16];
};
static_assert(sizeof(OptionRow256) == 256);
static_assert(offsetof(OptionRow256, text) == 112);

// 272: "OutputTray", "Folding", "OutputMethod", "OzuReru_Location",
// "Prof_Location", "OHP_Interleave", "PaperArrangement".
struct OptionRow272 {
  OptionRecord head;
  WCHAR displayName[48];
  char text[128];
};
static_assert(sizeof(OptionRow272) == 272);
static_assert(offsetof(OptionRow272, text) == 144);

// 288: "HolePunch", "Staple".
struct OptionRow288 {
  OptionRecord head;
  WCHAR displayName[32];
  char text[128];
  BYTE reserved[48];
};
static_assert(sizeof(OptionRow288) == 288);
static_assert(offsetof(OptionRow288, text) == 112);

// 1648: "MediaWeight".
struct OptionRow1648 {
  OptionRecord head;
  WCHAR displayName[32];
  BYTE reserved[1408];
  char text[128];
};
static_assert(sizeof(OptionRow1648) == 1648);
static_assert(offsetof(OptionRow1648, text) == 1520);

// 122: "Resolution".
struct ResolutionRow {
  OptionRecord head;
  WCHAR displayName[32];
  SHORT resolutionH;   // dpi, copied into nResoH when chosen
  SHORT resolutionV;   // dpi, copied into nResoV
  SHORT resolution3;
  SHORT bitsPerPixel;  // 1 or 24
  SHORT depthCode;     // 8 or 4
};
static_assert(sizeof(ResolutionRow) == 122);
static_assert(offsetof(ResolutionRow, resolutionH) == 112);
static_assert(offsetof(ResolutionRow, depthCode) == 120);

// 112: "MediaTypeList_Tray".
struct MediaTypeTrayRow {
  OptionRecord head;
  WCHAR displayName[32];
};
static_assert(sizeof(MediaTypeTrayRow) == 112);

// 156: "TabPaperPaperSize".
struct TabPaperRow {
  OptionRecord head;
  WCHAR displayName[48];
  LONG a, b, c;
};
static_assert(sizeof(TabPaperRow) == 156);
static_assert(offsetof(TabPaperRow, a) == 144);

// 180: "Collate" (no display name).
struct CollateRow {
  OptionRecord head;
  DWORD flag;
  char text1[64];
  char text2[64];
};
static_assert(sizeof(CollateRow) == 180);
static_assert(offsetof(CollateRow, text1) == 52);
static_assert(offsetof(CollateRow, text2) == 116);

// 440: "OutPaperSize".
struct OutPaperRow {
  OptionRecord head;
  WCHAR displayName[48];
  WCHAR displayNameCopy[48];
  WCHAR displayName2[48];
  WCHAR displayName2Copy[48];
  LONG value1;  // record byte 312
  LONG value2;  // record byte 320
};
static_assert(sizeof(OutPaperRow) == 440);
static_assert(offsetof(OutPaperRow, displayName2) == 240);
static_assert(offsetof(OutPaperRow, value1) == 432);

struct PaperDotSize {
  LONG dpi, width, length;
};
struct PaperDotMargins {
  LONG dpi, left, top, right, bottom;
};

// 1268: "PaperSize".
struct PaperRow {
  OptionRecord head;
  WCHAR displayName[48];
  WCHAR displayNameCopy[48];
  WCHAR displayName2[48];
  WCHAR displayName2Copy[48];
  char text[128];
  LONG width, length;  // 0.1 mm; for "UserPaper" the smallest custom size
  DWORD dotSizesPresent;
  PaperDotSize dotSizes[6];
  DWORD pairBPresent;
  LONG pairB[2];
  LONG margins[4];  // left, top, right, bottom, 0.1 mm
  PaperDotMargins dotMargins[6];
  LONG range3[4];
  DWORD marginsPresent, dotMarginsPresent, range3Present;
  LONG valueP, valueQ;
  DWORD extraComplete;
  char extraName[32];
  LONG extraValues[3];
  char extraText[128];
  DWORD blockCPresent;
  BYTE blockC[6][12];
  LONG countries[47];  // country codes for which this is the default paper
};
static_assert(sizeof(PaperRow) == 1268);
static_assert(offsetof(PaperRow, text) == 432);
static_assert(offsetof(PaperRow, width) == 560);
static_assert(offsetof(PaperRow, dotSizesPresent) == 568);
static_assert(offsetof(PaperRow, pairBPresent) == 644);
static_assert(offsetof(PaperRow, margins) == 656);
static_assert(offsetof(PaperRow, dotMargins) == 672);
static_assert(offsetof(PaperRow, range3) == 792);
static_assert(offsetof(PaperRow, marginsPresent) == 808);
static_assert(offsetof(PaperRow, valueP) == 820);
static_assert(offsetof(PaperRow, extraComplete) == 828);
static_assert(offsetof(PaperRow, extraName) == 832);
static_assert(offsetof(PaperRow, extraValues) == 864);
static_assert(offsetof(PaperRow, extraText) == 876);
static_assert(offsetof(PaperRow, blockCPresent) == 1004);
static_assert(offsetof(PaperRow, blockC) == 1008);
static_assert(offsetof(PaperRow, countries) == 1080);

#pragma pack(pop)

// ---- builders (see the table at the top) -------------------------------------------------

OptionRecord* BuildNmeDensityList(DataFile* file);
// Also fills UserPaperMinWidth ... UserPaperRange3 of `desc` from "UserPaper".
OptionRecord* BuildPaperSizeList(DataFile* file, DeviceDescription* desc);
OptionRecord* BuildOutPaperSizeList(DataFile* file);
OptionRecord* BuildMediaTypeList(DataFile* file);
OptionRecord* BuildInTrayList(DataFile* file);
OptionRecord* BuildMediaTypeTrayList(DataFile* file, const OptionRecord* inTrayList);
OptionRecord* BuildResolutionList(DataFile* file);
OptionRecord* BuildTabPaperList(DataFile* file);
OptionRecord* BuildCollateList(DataFile* file);
// Lists built from 148-byte option records: "OutputTray", "MediaWeight",
// "MediaColor", "Combination", "Folding", "HolePunch", "OutputOrder",
// "PerPageListPrintType", "MediaPrePunched", "Staple", "PerPageListStaple",
// "OutputMethod", "JobRetention", "OzuReru_Location", "Prof_Location",
// "OHP_Interleave", "PaperArrangement", "DoubleSides", "SelectColor".
// The row size follows the entry name; none for any other name.
OptionRecord* BuildOptionRecordList(DataFile* file, LPCSTR entryName);
// Sets desc->SelectColor2Color when a row's keyword is "2Color".
OptionRecord* BuildSelectColorList(DataFile* file, DeviceDescription* desc);
// One of the seven paper-source lists; ids from the input-tray table (trays.h).
OptionRecord* BuildPaperSourceList(DataFile* file, LPCSTR entryName);
// "Smoothing_op", "Thinning_op": id = the last run of digits of the keyword.
OptionRecord* BuildDigitIdList(DataFile* file, LPCSTR entryName);
// "BindingEdge_MFP": ids 14 to 17 only in the UI library, else 0.
OptionRecord* BuildBindingEdgeMfpList(DataFile* file, ModelReader reader);

void FreeOptionList(OptionRecord* list);

// ---- walking and finding rows ------------------------------------------------------------

// The row after `row` (stepping by its rowSize).
inline const OptionRecord* NextOptionRow(const OptionRecord* row) {
  return reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize);
}
inline OptionRecord* NextOptionRow(OptionRecord* row) {
  return reinterpret_cast<OptionRecord*>(reinterpret_cast<BYTE*>(row) + row->rowSize);
}
// Rows before the first empty keyword; 0 for an empty pointer.
int CountOptionRows(const OptionRecord* list);
// The row at `index` (0-based), or none when the list ends before it.
const OptionRecord* OptionRowAt(const OptionRecord* list, int index);
// The first row whose keyword equals `keyword` ignoring ASCII case over the
// whole keyword; none when there is none (or either pointer is empty).
const OptionRecord* FindOptionByKeyword(const OptionRecord* list, LPCSTR keyword);
// The first row whose id equals `id`.
const OptionRecord* FindOptionById(const OptionRecord* list, LONG id);
// The model's PaperSize row with that id; none without a record or row.
const PaperRow* FindPaperRow(const DeviceDescription* desc, LONG id);
// Position of the row found by keyword, or -1.
int FindOptionIndex(const OptionRecord* list, LPCSTR keyword);
// The display name of a row (every row kind but Collate has one); none for a Collate row.
LPCWSTR OptionDisplayName(const OptionRecord* row);

// Text dump of a list for the model record dump: one line per row with the
// head and the body fields of its kind.
void DumpOptionList(std::string& out, const char* name, const OptionRecord* list);

// ---- default lookups of the document-defaults loader ------------------------------------------

// The built-in tray id of the entry's default keyword in that paper-source
// list's column; 0 when not found (out untouched).
BOOL GetPaperSourceDefaultId(LONG* outId, LPCSTR listName, DataFile* file);
// The low byte of the id of the 144-byte row whose keyword is the entry's default keyword.
BOOL GetListDefaultIdByte(LPCSTR entryName, BYTE* outId, const OptionRecord* list, DataFile* file);
// The row's id (16 bits) and, when outName is given, its display name (at most 40 units and a NUL).
BOOL GetListDefaultIdWord(LPCSTR entryName, SHORT* outId, const OptionRecord* list, DataFile* file,
                          WCHAR (*outName)[41]);
// The id of the row of a 272-byte location list ("OzuReru_Location",
// "Prof_Location") whose keyword is the entry's default keyword; the caller
// stores it where the settings block keeps the location.
BOOL GetLocationDefaultId(LPCSTR entryName, DataFile* file, const OptionRecord* list, LONG* outId);
// The range block's default of a range entry.
BOOL GetRangeDefault(DataFile* file, LPCSTR entryName, LONG* outValue);
// The "PaperSize" record whose keyword equals `paperKey` (ignoring case; at
// most 127 characters), else the entry's default record; outId = its id.
// 1 when the entry exists.
BOOL GetPaperSizeRecord(DataFile* file, const DeviceDescription* desc, LPCSTR paperKey, LONG* outId,
                        VpdPaperRecordBytes* outRecord);
// The default option record's id of "PaperArrangement" (when the switch is 1
// and the entry exists, and the id is not 0) and of "JobRetention" (switch 1,
// id above 0); 1 when a value was found.
BOOL GetPaperArrangementDefault(DataFile* file, const DeviceDescription* desc, BYTE* outValue);
BOOL GetJobRetentionDefault(DataFile* file, const DeviceDescription* desc, BYTE* outValue);

// One default tray row for the ten tray rows of the default settings block:
// the i-th InTray row whose id differs from the automatic tray's id.
struct DefaultTrayRow {
  char keyword[OPTION_KEYWORD_SIZE];
  LONG id;
};
// Fills up to 10 rows; returns how many were found (rows past it are left as they are).
int GetDefaultTrayRows(const DeviceDescription* desc, DefaultTrayRow (&rows)[10]);

// Front and back cover modes of the default settings block: 1 when the
// driver makes the cover (FCoverPrint / BCoverPrint), else 4.
struct CoverOptionChoice {
  BYTE frontCoverMode;
  BYTE backCoverMode;
  bool frontByDriver;  // the driver list {Blank_FCover 1, ...} rather than the device list
  bool backByDriver;
};
CoverOptionChoice SelectCoverOptionChoice(const DeviceDescription* desc);
