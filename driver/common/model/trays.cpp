/*
 * Keeps two process-wide tables, one of input trays and one of device font substitutions, and
 * builds the media lists from a data file and a device description. Both tables fill themselves
 * with built-in rows on first use. A data file then changes only the ids and texts of the tray
 * rows, while a font load replaces the whole font table, and only once the font library has proved
 * usable. The table getters return pointers to the live tables, so a later update or reset shows
 * through them. The media lists share no state: the caller owns the returned set and gives it back
 * to FreeMediaTypeLists.
 */
#include "model/trays.h"

#include <vlmplat/base.h>
#include <vlmplat/text.h>

#include <cstring>

#include "exports/vlmdrvxf.h"
#include "model/option_lists_internal.h"

using namespace option_lists_detail;

// ---- input-tray table ------------------------------------------------------------------------

const char* const kPaperSourceListNames[PAPER_SOURCE_LIST_COUNT] = {
    "FCoverTray", "BCoverTray", "SeparatePageTray", "OHPIntTray", "PIFrontCover", "PIBackCover",
    "PerPageListPaperSrc"};

namespace {

// The closing row is not counted. The arrays have one row more, and the loops rely on its empty
// key to stop.
#define TRAY_ROWS 11

// The seven columns follow the order of kPaperSourceListNames, so a list's index there is its
// column here. An empty column means the tray has no keyword in that list: InTrayLCT, for example,
// has none for "SeparatePageTray". A new row must go before the closing one and needs TRAY_ROWS
// raised.
const TrayTableRow kBuiltInTrays[TRAY_ROWS + 1] = {
    {"InTrayAuto", 7, "", {"", "", "", "", "", "", ""}},
    {"SAMEASBODY", 32767, "", {"FCover_Auto", "BCover_Auto", "SPage_Auto", "", "", "", "PPSTraySameAsBody"}},
    {"InTray1", 257, "", {"FCover_Tray1", "BCover_Tray1", "SPage_Tray1", "OHPInt_Tray1", "", "", "PPSTray1"}},
    {"InTray2", 258, "", {"FCover_Tray2", "BCover_Tray2", "SPage_Tray2", "OHPInt_Tray2", "", "", "PPSTray2"}},
    {"InTray3", 259, "", {"FCover_Tray3", "BCover_Tray3", "SPage_Tray3", "OHPInt_Tray3", "", "", "PPSTray3"}},
    {"InTray4", 260, "", {"FCover_Tray4", "BCover_Tray4", "SPage_Tray4", "OHPInt_Tray4", "", "", "PPSTray4"}},
    {"InTray5", 261, "", {"FCover_Tray5", "BCover_Tray5", "SPage_Tray5", "OHPInt_Tray5", "", "", "PPSTray5"}},
    {"InTrayManual", 4, "", {"FCover_Manual", "BCover_Manual", "SPage_Manual", "OHPInt_Manual", "", "", "PPSMANUAL"}},
    {"PITray1", 1001, "", {"", "", "", "", "PIFTray1", "PIBTray1", "PPSPITray1"}},
    {"PITray2", 1002, "", {"", "", "", "", "PIFTray2", "PIBTray2", "PPSPITray2"}},
    {"InTrayLCT", 1000, "", {"FCover_LCT", "BCover_LCT", "", "OHPInt_LCT", "", "", "PPSLCT"}},
    {"", 0, "", {"", "", "", "", "", "", ""}},
};

TrayTableRow g_trays[TRAY_ROWS + 1] = {};
bool g_traysReady = false;

// Readers get the table through this function. Before the first fill the table is all zero, so its
// first key is empty and a search would end at once without finding a tray.
TrayTableRow* Trays() {
  if (!g_traysReady) ResetTrayTable();
  return g_trays;
}

}  // namespace

// Returns the column that belongs to a list name, ignoring case: "PIFrontCover" gives 4. A null or
// unknown name gives -1, which must be checked before it is used as an index.
int PaperSourceColumn(LPCSTR listName) {
  if (!listName) return -1;
  for (int c = 0; c < PAPER_SOURCE_LIST_COUNT; ++c) {
    if (EqualsNoCase(kPaperSourceListNames[c], listName)) return c;
  }
  return -1;
}

const TrayTableRow* GetTrayTable() { return Trays(); }

void ResetTrayTable() {
  std::memcpy(g_trays, kBuiltInTrays, sizeof g_trays);
  g_traysReady = true;
}

void UpdateTrayTable(DataFile* file) {
  // Start from the built-in rows so that a record built again (another file,
  // a test) never inherits the ids of an earlier file.
  ResetTrayTable();
  ListEntry entry;
  // Without the entry the function ends here, and the reset above has already put the built-in ids
  // back.
  if (!OpenListEntry(file, "ALL_InTray", sizeof(VpdItemRecord), &entry)) return;
  for (DWORD i = 0; i < entry.count; ++i) {
    VpdItemRecord rec = {};
    DataFile_ReadItemRecord(file, IndexAt(file, entry, i), &rec);
    char keyword[32];
    ReadKeyword(file, rec.keyOffset, keyword, sizeof keyword);
    if (!keyword[0]) continue;
    // A record only changes an existing row and never adds one. If the file names the same tray
    // twice, the later record wins.
    for (TrayTableRow* row = g_trays; row->key[0]; ++row) {
      if (EqualsNoCase(row->key, keyword)) {
        // Only the low 16 bits of the record's id are kept, so 0x12345 is stored as 0x2345.
        row->id = static_cast<SHORT>(rec.id & 0xFFFF);
        CopyText(row->text, sizeof row->text, rec.text, sizeof rec.text);
        break;
      }
    }
  }
}

BOOL LookupTrayColumnId(LPCSTR listName, LPCSTR keyword, LONG* outId) {
  int column = PaperSourceColumn(listName);
  // The empty keyword has to be refused because many rows have empty columns: "" would otherwise
  // match the automatic tray in every list. The output is written only on success.
  if (column < 0 || !keyword || !keyword[0] || !outId) return FALSE;
  for (const TrayTableRow* row = Trays(); row->key[0]; ++row) {
    if (EqualsNoCase(row->column[column], keyword)) {
      *outId = row->id;
      return TRUE;
    }
  }
  return FALSE;
}

// ---- media-type lists ----------------------------------------------------------------------------

namespace {

// GHND gives movable memory filled with zeros, so a row that is never written has an empty keyword
// and ends the list. The block stays locked for as long as the list is in use, and FreeGlobal
// undoes both steps.
OptionRecord* AllocGlobalRows(DWORD rows) {
  HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(rows) * sizeof(OptionRow144));
  if (!block) return nullptr;
  auto* list = static_cast<OptionRecord*>(GlobalLock(block));
  if (!list) GlobalFree(block);
  return list;
}

// Gets the handle back from the locked pointer, so callers need to keep only the pointer. The
// single unlock matches the single GlobalLock made at allocation.
void FreeGlobal(void* locked) {
  if (!locked) return;
  HGLOBAL block = GlobalHandle(locked);
  if (!block) return;
  GlobalUnlock(block);
  GlobalFree(block);
}

// The text of the element named `keyword` in the element chain of entry
// `entryName` (at most 47 units); false when the entry or element is missing
// or its text is empty.
bool ElementText(DataFile* file, LPCSTR entryName, LPCSTR keyword, WCHAR (&text)[48]) {
  ListEntry entry;
  if (!OpenListEntry(file, entryName, sizeof(VpdElement), &entry)) return false;
  DWORD at = entry.header.firstElement;
  // The walk is bounded twice, by the entry's element count and by a zero offset, so a chain that
  // leads back to itself still ends.
  for (DWORD n = 0; n < entry.count && at != 0; ++n) {
    VpdElement element = {};
    if (!DataFile_ReadElement(file, at, &element)) return false;
    char key[128];
    ReadKeyword(file, element.keyOffset, key, sizeof key);
    if (EqualsNoCase(key, keyword)) {
      // The caller's buffer arrives uninitialised. Clearing it first means that text[0] is zero
      // when no text gets written, and the element then counts as having none.
      std::memset(text, 0, sizeof text);
      ReadDisplayText(file, element.textOffset, text, 48);
      // The first element with the keyword decides. If its text is empty, a later one with the
      // same keyword is not tried.
      return text[0] != 0;
    }
    if (!DataFile_ChainContinues(at, element.next)) return false;
    at = element.next;
  }
  return false;
}

// Appends a row; `next` counts the rows written.
void AddRow(OptionRecord* list, DWORD* next, const char* keyword, LONG id, const WCHAR* name) {
  // Rows are 144 bytes and larger than the OptionRecord at their head, so the index must be
  // applied to the larger type. The caller must have allocated room for the row.
  auto* row = reinterpret_cast<OptionRow144*>(list) + *next;
  row->head.rowSize = sizeof(OptionRow144);
  CopyText(row->head.keyword, sizeof row->head.keyword, keyword, OPTION_KEYWORD_SIZE);
  row->head.id = id;
  row->head.iconShown = 0;
  row->head.iconId = OPTION_ICON_WARNING;
  CopyWText(row->displayName, 48, name ? name : u"");
  ++*next;
}

// Adds the row only when the file has a text for it, and stores the keyword as passed in, not as
// the file spells it. The orientation rows are made this way as well.
void AddUnknownRow(DataFile* file, OptionRecord* list, DWORD* next, LPCSTR entryName, LPCSTR keyword, LONG id) {
  WCHAR text[48];
  if (ElementText(file, entryName, keyword, text)) AddRow(list, next, keyword, id, text);
}

// The block was allocated as zeros, so the closing row already has an empty keyword and only its
// size is missing. `next` must be the index behind the last row added.
void CloseRows(OptionRecord* list, DWORD next) {
  (reinterpret_cast<OptionRow144*>(list) + next)->head.rowSize = sizeof(OptionRow144);
}

// A list copied from a source list: every row but the excluded keywords, then
// the "unknown" row.
void FillFromSource(DataFile* file, OptionRecord* list, const OptionRecord* source, const char* const* excluded,
                    LPCSTR entryName, LPCSTR unknownKey, LONG unknownId) {
  DWORD next = 0;
  // A null source gives no rows, which leaves the list with at most its unknown row.
  for (const OptionRecord* row = source; row && row->keyword[0]; row = NextOptionRow(row)) {
    bool skip = false;
    // The comparison is case-sensitive, unlike the keyword searches elsewhere in this code. A null
    // exclusion list excludes nothing.
    for (const char* const* e = excluded; e && *e; ++e) skip = skip || std::strcmp(row->keyword, *e) == 0;
    if (!skip) AddRow(list, &next, row->keyword, row->id, OptionDisplayName(row));
  }
  AddUnknownRow(file, list, &next, entryName, unknownKey, unknownId);
  CloseRows(list, next);
}

}  // namespace

MediaTypeLists* CreateMediaTypeLists(DataFile* file, const DeviceDescription* desc) {
  if (!file || !desc) return nullptr;
  HGLOBAL setBlock = GlobalAlloc(GHND, sizeof(MediaTypeLists));
  if (!setBlock) return nullptr;
  auto* set = static_cast<MediaTypeLists*>(GlobalLock(setBlock));
  if (!set) {
    GlobalFree(setBlock);
    return nullptr;
  }
  // Room for the source rows, the "unknown" row and the closing row.
  const DWORD extra = 2;
  // The two arrays run in parallel, so a list and its row count must stand at the same position.
  // Nine source rows, for example, give 9 + 2 = 11 rows, or 1584 bytes. The orientation list has
  // no source and takes 4: three possible rows and the closing one.
  OptionRecord** lists[6] = {&set->sizes, &set->orientations, &set->types,
                             &set->weights, &set->colours, &set->prePunched};
  DWORD rows[6] = {CountOptionRows(desc->OutPaperSizeList) + extra, 4, CountOptionRows(desc->MediaTypeList) + extra,
                   CountOptionRows(desc->MediaWeightList) + extra, CountOptionRows(desc->MediaColorList) + extra,
                   CountOptionRows(desc->MediaPrePunchedList) + extra};
  for (int i = 0; i < 6; ++i) {
    *lists[i] = AllocGlobalRows(rows[i]);
    if (!*lists[i]) {
      // The set was allocated as zeros, so the lists not reached yet are null and the free
      // function skips them.
      FreeMediaTypeLists(set);
      return nullptr;
    }
  }

  // These keywords are dropped from the size list. The block is still sized for the full source
  // list, so leaving rows out just leaves spare zeroed rows at its end.
  static const char* const kNotSizes[] = {"UsePaperSize", "PaperSizeTwice", "OutPaperAuto", nullptr};
  FillFromSource(file, set->sizes, desc->OutPaperSizeList, kNotSizes, "MediaTypeList_Size",
                 "MediaTypeList_Size_Unknown", -1);

  DWORD next = 0;
  AddUnknownRow(file, set->orientations, &next, "MediaTypeList_Orient", "MediaTypeList_Portrait", 1);
  AddUnknownRow(file, set->orientations, &next, "MediaTypeList_Orient", "MediaTypeList_Landscape", 2);
  AddUnknownRow(file, set->orientations, &next, "MediaTypeList_Orient", "MediaTypeList_Orient_Unknown", -1);
  CloseRows(set->orientations, next);

  FillFromSource(file, set->types, desc->MediaTypeList, nullptr, "MediaTypeList_Type", "MediaTypeList_Type_Unknown",
                 -1);
  FillFromSource(file, set->weights, desc->MediaWeightList, nullptr, "MediaTypeList_Weight",
                 "MediaTypeList_Weight_Unknown", -1);
  FillFromSource(file, set->colours, desc->MediaColorList, nullptr, "MediaTypeList_Color",
                 "MediaTypeList_Color_Unknown", -1);
  FillFromSource(file, set->prePunched, desc->MediaPrePunchedList, nullptr, "MediaTypeList_Hole",
                 "MediaTypeList_Hole_Unknown", 255);
  return set;
}

// The lists go first because their pointers are stored in the set, which is freed last. Null is
// accepted, and so is a set that was only partly filled.
void FreeMediaTypeLists(MediaTypeLists* lists) {
  if (!lists) return;
  FreeGlobal(lists->sizes);
  FreeGlobal(lists->orientations);
  FreeGlobal(lists->types);
  FreeGlobal(lists->weights);
  FreeGlobal(lists->colours);
  FreeGlobal(lists->prePunched);
  FreeGlobal(lists);
}

// ---- device font substitution table ---------------------------------------------------------------

namespace {

struct BuiltInFont {
  const char* from;
  BYTE number;
  const char* to;
};
// The four Japanese names are the system's Gothic, proportional Gothic,
// Mincho and proportional Mincho fonts in code page 932.
const BuiltInFont kBuiltInFonts[] = {
    {"Arial", 5, "Arial"},
    {"Courier New", 11, "Courier"},
    {"Times New Roman", 23, "Times New Roman"},
    {"Symbol", 20, "Symbol"},
    {"Wingdings", 26, "Wingdings"},
    {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", 29, "HGGothic-Bold"},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", 30, "HGPGothic-Bold"},
    {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", 31, "HGMincho-Light"},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", 32, "HGPMincho-Light"},
};

DeviceFontTable g_fonts = {};
bool g_fontsReady = false;

// Fills the table on first use. The flag is needed because a count of zero is also a valid result
// of a load and must not bring the built-in rows back.
DeviceFontTable& Fonts() {
  if (!g_fontsReady) ResetDeviceFontTable();
  return g_fonts;
}

}  // namespace

// Adds up all 32 bytes, including those behind the terminator, so the array must be zero there for
// equal names to give equal sums. The cast keeps bytes from 0x80 upwards positive where char is
// signed.
DWORD DeviceFontCheck(const char (&name)[32]) {
  DWORD sum = 0;
  for (char c : name) sum += static_cast<unsigned char>(c);
  return sum;
}

const DeviceFontTable* GetDeviceFontTable() { return &Fonts(); }

void ResetDeviceFontTable() {
  // Clearing the table first keeps the tail of a longer earlier name from staying behind a shorter
  // one and being counted in its check.
  std::memset(&g_fonts, 0, sizeof g_fonts);
  WORD n = 0;
  for (const BuiltInFont& font : kBuiltInFonts) {
    CopyText(g_fonts.fromName[n], 32, font.from, 32);
    CopyText(g_fonts.toName[n], 32, font.to, 32);
    g_fonts.fontNumber[n] = font.number;
    g_fonts.check[n] = DeviceFontCheck(g_fonts.fromName[n]);
    ++n;
  }
  g_fonts.count = n;
  g_fontsReady = true;
}

void LoadXLFontListFromFolder(LPCWSTR folder, DataFile* file, LPCWSTR fontLibrary) {
  if (!folder || !fontLibrary) return;
  WCHAR path[MAX_PATH + 1] = {};
  int folderLength = lstrlenW(folder);
  int nameLength = lstrlenW(fontLibrary);
  bool needSeparator = folderLength > 0 && folder[folderLength - 1] != u'\\' && folder[folderLength - 1] != u'/';
  // The path may use at most MAX_PATH units, which leaves the last zeroed element of the buffer as
  // terminator. A folder of 6 units without a separator and a name of 5 need 6 + 1 + 5 = 12.
  if (folderLength + (needSeparator ? 1 : 0) + nameLength > MAX_PATH) return;
  std::memcpy(path, folder, sizeof(WCHAR) * folderLength);
  if (needSeparator) path[folderLength++] = u'\\';
  std::memcpy(path + folderLength, fontLibrary, sizeof(WCHAR) * nameLength);

  HMODULE library = LoadLibraryW(path);
  if (!library) return;
  auto init = BindExport(library, vlmdrvxf::kInitXLFontData);
  auto term = BindExport(library, vlmdrvxf::kTermXLFontData);
  auto getCount = BindExport(library, vlmdrvxf::kGetXLFontCount);
  auto getData = BindExport(library, vlmdrvxf::kGetXLFontData);
  // The initialisation runs only when all four exports are present, because the conditions are
  // tested from left to right. On failure the table keeps its rows, and the terminate function is
  // not called for a library that did not start.
  if (!init || !term || !getCount || !getData || !init(0)) {
    FreeLibrary(library);
    return;
  }
  WORD fontCount = getCount();

  // Going through Fonts() also sets the ready flag. Writing to the table without it would let the
  // next reader replace the loaded rows with the built-in ones.
  DeviceFontTable& table = Fonts();
  std::memset(&table, 0, sizeof table);
  ListEntry entry;
  WORD rows = 0;
  if (OpenListEntry(file, "XLFontSubList", sizeof(VpdKeyValueRow64), &entry)) {
    for (DWORD i = 0; i < entry.count && rows < DEVICE_FONT_MAX_ROWS; ++i) {
      VpdKeyValueRow64 sub = {};
      DataFile_ReadBytes(file, IndexAt(file, entry, i), sizeof sub, &sub);
      char key[32], value[32];
      CopyText(key, sizeof key, sub.key, sizeof sub.key);
      CopyText(value, sizeof value, sub.value, sizeof sub.value);
      // The library is asked for its fonts by index, and the first whose name equals the wanted
      // one supplies the number. If none matches, `rows` stays as it is and the next substitution
      // takes the place.
      for (WORD j = 0; j < fontCount; ++j) {
        SHORT number = 0;
        WCHAR name[33] = {};  // 64 bytes and a terminator the library cannot overwrite
        if (!getData(j, &number, name, 64, nullptr)) continue;
        char ansi[65] = {};
        // The conversion returns zero when the name and its terminator do not fit into 64 bytes,
        // and that font is then passed over.
        if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, 64, nullptr, nullptr) <= 0) continue;
        if (!EqualsNoCase(ansi, value)) continue;
        CopyText(table.fromName[rows], 32, key, sizeof key);
        // The device name is stored as the file spells it, not as the library reports it.
        CopyText(table.toName[rows], 32, value, sizeof value);
        table.fontNumber[rows] = static_cast<BYTE>(number & 0xFF);
        ++rows;
        break;
      }
    }
  }
  table.count = rows;
  for (WORD i = 0; i < rows; ++i) table.check[i] = DeviceFontCheck(table.fromName[i]);
  // The terminate function is code inside the library, so it has to run before the library is
  // released.
  term();
  FreeLibrary(library);
}

void LoadXLFontList(HMODULE ownModule, DataFile* file, LPCWSTR fontLibrary) {
  // The address of this function identifies the module it was linked into, so the folder is right
  // whether that is a library or the executable.
  if (!ownModule) ownModule = VlmModuleFromAddress(reinterpret_cast<const void*>(&LoadXLFontList));
  WCHAR modulePath[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameW(ownModule, modulePath, MAX_PATH);
  // A length of MAX_PATH means the path was cut off, and its folder could then be wrong, so
  // nothing is loaded.
  if (length == 0 || length >= MAX_PATH) return;
  // The folder is everything up to the last separator.
  DWORD cut = length;
  while (cut > 0 && modulePath[cut - 1] != u'\\' && modulePath[cut - 1] != u'/') --cut;
  // The separator itself is kept: "C:\Drv\a.dll" is cut at 7 and becomes "C:\Drv\", and the
  // function below adds no second one.
  modulePath[cut] = 0;
  LoadXLFontListFromFolder(modulePath, file, fontLibrary);
}
