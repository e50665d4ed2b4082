// The tables the rendering core builds beside its model record: the
// colour-setting commands (one table per device context) and the
// separator-page texts (library-wide).
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "datafile/datafile.h"
#include "model/file_access.h"
#include "coremodel/model.h"

namespace {

// ---- colour-setting commands ------------------------------------------------------------------

void FreeRows(ColorSettingCmd* table, DWORD rows) {
  // The pair arrays go first, because their only pointers are in the table freed after them.
  for (DWORD i = 0; i < rows; ++i) GlobalFree(table[i].pairs);
  GlobalFree(table);
}

// The pairs of one record, ended by an empty pair; none when memory is short.
// `budget` is what the file can hold for all records together, so records
// that share one pair array cannot multiply the memory used.
ColorSettingPair* ReadPairs(DataFile* file, DWORD pairsOffset, DWORD fileCount, DWORD* budget) {
  DWORD count = model_io::BoundCount(file, pairsOffset, fileCount, kColorSettingPairSize);
  // The budget starts at file size / 64 + 1, so a 6400-byte file gives 101 pairs. If one record
  // takes 80 of them, the next gets at most 21 and later ones get empty lists.
  if (count > *budget) count = *budget;
  *budget -= count;
  // The extra zeroed pair is the end mark. With a count of 0 there is still one pair to allocate,
  // so a null result means only that memory ran out, and the caller relies on that.
  auto* pairs = static_cast<ColorSettingPair*>(GlobalAlloc(GPTR, (count + 1) * sizeof(ColorSettingPair)));
  if (pairs == nullptr) return nullptr;
  DWORD kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    char row[kColorSettingPairSize] = {};
    model_io::ReadAt(file, pairsOffset + i * kColorSettingPairSize, row, sizeof row);
    // Rows are packed: kept moves on only past a pair with a key, so the next row overwrites a
    // rejected slot. A failed read leaves the buffer zeroed and is dropped the same way.
    ColorSettingPair& p = pairs[kept];
    model_io::CopyField(p.key, sizeof p.key, row, 32);
    model_io::CopyField(p.value, sizeof p.value, row + 32, 32);
    // An empty key would end the list early: such a row is left out.
    if (p.key[0] != 0) ++kept;
    else std::memset(&p, 0, sizeof p);
  }
  return pairs;
}

// ---- separator-page texts ---------------------------------------------------------------------

const struct {
  const char* key;
  const char16_t* text;
  LONG value;
} kSeparatorDefaults[kSepTextCount] = {
    {"SeparatorPage_Start", u"SeparatorPage(Start)", 48},
    {"SeparatorPage_End", u"SeparatorPage(End)", 48},
    {"SeparatorPage_UserName", u"User Name", 10},
    {"SeparatorPage_HostName", u"Host Name", 10},
    {"SeparatorPage_AccessNumber", u"Access Number", 10},
    {"SeparatorPage_SheetNumber", u"Sheet Number", 10},
};

// The rows hold usable texts only once loaded is true. Both are read and written under mu.
struct SeparatorState {
  std::mutex mu;
  bool loaded = false;
  SeparatorTextRecord rows[kSepTextCount];
};

SeparatorState& Separators() {
  static SeparatorState state;
  return state;
}

}  // namespace

// Walks the entry's index of 4-byte record offsets and packs the usable records into a zeroed
// table with one spare row, whose empty name ends it. The caller owns the result.
ColorSettingCmd* Model_BuildColorSettingCmds(DataFile* file) {
  if (file == nullptr) return nullptr;
  model_io::ListHeader list;
  if (!model_io::ReadListHeader(file, model_io::FindEntry(file, "ColorSettingCommand"), &list)) return nullptr;
  const DWORD count = model_io::BoundCount(file, list.indexOffset, list.count, 4);
  if (count == 0) return nullptr;
  auto* table = static_cast<ColorSettingCmd*>(GlobalAlloc(GPTR, (count + 1) * sizeof(ColorSettingCmd)));
  if (table == nullptr) return nullptr;
  DWORD budget = model_io::FileSize(file) / kColorSettingPairSize + 1;
  DWORD rows = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD at = 0;
    // Skipping a slot leaves rows unchanged, so an unusable record makes no gap that would end the
    // table early.
    if (!model_io::ReadU32(file, list.indexOffset + 4 * i, &at) || at == 0) continue;
    BYTE record[kColorSettingRecordSize] = {};
    if (!model_io::ReadAt(file, at, record, sizeof record)) continue;
    ColorSettingCmd& row = table[rows];
    model_io::CopyField(row.name, sizeof row.name, reinterpret_cast<const char*>(record), 32);
    if (row.name[0] == 0) continue;  // an empty name would end the table
    DWORD pairCount = 0, pairsOffset = 0;
    // The record is a plain byte buffer, so its two numbers are copied out rather than read
    // through a cast pointer that might be misaligned.
    std::memcpy(&pairCount, record + 32, 4);
    std::memcpy(&pairsOffset, record + 36, 4);
    row.pairs = ReadPairs(file, pairsOffset, pairCount, &budget);
    if (row.pairs == nullptr) {
      // The failing row already has its name but is not yet counted, hence rows + 1. The whole
      // table is given up rather than returned in part.
      FreeRows(table, rows + 1);
      return nullptr;
    }
    ++rows;
  }
  if (rows == 0) {
    // No row was kept, so no pair array exists and freeing the table alone is enough.
    GlobalFree(table);
    return nullptr;
  }
  return table;
}

void Model_FreeColorSettingCmds(ColorSettingCmd* table) {
  if (table == nullptr) return;
  DWORD rows = 0;
  while (table[rows].name[0] != 0) ++rows;
  FreeRows(table, rows);
}

void Model_DefaultSeparatorTexts(SeparatorTextRecord* out) {
  for (int i = 0; i < kSepTextCount; ++i) {
    SeparatorTextRecord& r = out[i];
    std::memset(&r, 0, sizeof r);
    // The copy stops one byte short, so the last byte zeroed above stays as the terminator.
    std::strncpy(r.key, kSeparatorDefaults[i].key, sizeof r.key - 1);
    Str_CopyWideTerm(r.text, kSeparatorDefaults[i].text, 32);
    r.value = kSeparatorDefaults[i].value;
  }
}

namespace {

// One row of a description list as the text readers want it.
struct ListRow {
  char key[DATAFILE_STRING_BUFFER];
  WCHAR text[DATAFILE_WSTRING_BUFFER];
  LONG id;
};

// Calls `visit` with each readable row of the list `name` in stored order
// (rows whose keyword cannot be read are skipped); `visit` returns false to
// stop. The rows are read by their leading key and text offsets, which every
// list form shares; `id` means something in option records only.
template <typename Visit>
void ForEachListRow(DataFile* file, const char* name, Visit visit) {
  model_io::ListHeader list;
  if (file == nullptr || !model_io::ReadListHeader(file, model_io::FindEntry(file, name), &list)) return;
  const DWORD count = model_io::BoundCount(file, list.indexOffset, list.count, 4);
  for (DWORD i = 0; i < count; ++i) {
    DWORD at = 0;
    VpdElement head{};
    if (!model_io::ReadU32(file, list.indexOffset + 4 * i, &at) || at == 0 ||
        !model_io::ReadAt(file, at, &head, sizeof head))
      continue;
    // Cleared on every pass, so a row without text or id shows an empty text and 0, not the values
    // of the row before.
    ListRow row{};
    if (head.keyOffset == 0 || !DataFile_ReadString(file, head.keyOffset, row.key)) continue;
    if (head.textOffset != 0) DataFile_ReadWString(file, head.textOffset, row.text);
    DWORD id = 0;
    if (model_io::ReadU32(file, at + offsetof(VpdOptionRecord, id), &id)) row.id = static_cast<LONG>(id);
    if (!visit(row)) return;
  }
}

}  // namespace

// Text and size are replaced independently: a row "separatorpage_username" with no text and id 12
// keeps "User Name" but prints it at 12 points. When a keyword occurs twice, the later row's
// values win.
void Model_ApplySeparatorSection(DataFile* file, SeparatorTextRecord* rows) {
  ForEachListRow(file, "SeparatorPage", [&](const ListRow& row) {
    for (int r = 0; r < kSepTextCount; ++r) {
      if (strcasecmp(rows[r].key, row.key) != 0) continue;
      if (row.text[0] != 0) Str_CopyWideTerm(rows[r].text, row.text, 32);
      if (row.id > 0) rows[r].value = row.id;
      break;
    }
    return true;
  });
}

// Until the first load has stored its rows, the built-in texts are handed out.
void Model_GetSeparatorTexts(SeparatorTextRecord* out) {
  SeparatorState& s = Separators();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.loaded) Model_DefaultSeparatorTexts(out);
  else std::memcpy(out, s.rows, sizeof s.rows);
}

// The file is read into local rows, and the lock is taken only to store them, so readers never
// wait for file access. If the file can't be opened, the built-in texts replace those of an
// earlier load.
ColorSettingCmd* Model_LoadColorSettingCmds(LPCWSTR folder) {
  SeparatorTextRecord rows[kSepTextCount];
  Model_DefaultSeparatorTexts(rows);
  ColorSettingCmd* table = nullptr;
  WCHAR path[MAX_PATH + 16];
  if (folder != nullptr && VlmFormatW(path, MAX_PATH, u"%sVLMDRVXD.VPD", folder) >= 0) {
    if (DataFile* file = DataFile_OpenW(path)) {
      table = Model_BuildColorSettingCmds(file);
      Model_ApplySeparatorSection(file, rows);
      DataFile_Close(file);
    }
  }
  SeparatorState& s = Separators();
  std::lock_guard<std::mutex> lock(s.mu);
  std::memcpy(s.rows, rows, sizeof rows);
  s.loaded = true;
  return table;
}

// ---- copy-protect texts and the watermark face ---------------------------------------------

void Model_DefaultCopyProtectTexts(CopyProtectText* rows) {
  // Clearing leaves all texts empty; only keys and numbers are set here.
  std::memset(rows, 0, sizeof(CopyProtectText) * kCopyProtectTextRows);
  for (int i = 0; i < 8; ++i) {
    std::snprintf(rows[i].key, sizeof rows[i].key, "CPDE_String%d", i + 1);
    rows[i].number = i + 1;
  }
  std::snprintf(rows[8].key, sizeof rows[8].key, "CPDE_Custom");
  rows[8].number = 100;
}

// Each row moves whole, so its number stays with its key. If the file lists CPDE_Custom then
// CPDE_String3, the result is 100, 3, 1, 2, 4 and so on to 8.
void Model_LoadOptionSection(DataFile* file, CopyProtectText* rows) {
  CopyProtectText ordered[kCopyProtectTextRows] = {};
  bool taken[kCopyProtectTextRows] = {};
  int next = 0;
  ForEachListRow(file, "CPDE_String", [&](const ListRow& row) {
    for (int r = 0; r < kCopyProtectTextRows; ++r) {
      // A row already placed is passed over, so a repeated keyword in the file has no effect and
      // its first occurrence decides.
      if (taken[r] || strcasecmp(rows[r].key, row.key) != 0) continue;
      ordered[next] = rows[r];
      if (row.text[0] != 0) Str_CopyWideTerm(ordered[next].text, row.text, 64);
      taken[r] = true;
      ++next;
      break;
    }
    // Stops once all nine rows are placed.
    return next < kCopyProtectTextRows;
  });
  // Each row is placed exactly once, here or above, so next ends at nine and never runs past the
  // array.
  for (int r = 0; r < kCopyProtectTextRows; ++r)
    if (!taken[r]) ordered[next++] = rows[r];
  std::memcpy(rows, ordered, sizeof ordered);
}

void Model_ReadWatermarkFace(DataFile* file, WCHAR* face, DWORD capacity) {
  if (!face || capacity == 0) return;
  // Written first, so every early return below leaves a usable face.
  Str_CopyWideTerm(face, u"Arial", static_cast<int>(capacity));
  model_io::ListHeader list;
  if (file == nullptr || !model_io::ReadListHeader(file, model_io::FindEntry(file, "WM_Font"), &list)) return;
  char wanted[DATAFILE_STRING_BUFFER] = {};
  VpdElement defaultRow{};
  // The header gives the default only as a record offset. Its keyword is read here, and the walk
  // below finds the row with that keyword to get the display text.
  if (list.defaultOffset == 0 || !model_io::ReadAt(file, list.defaultOffset, &defaultRow, sizeof defaultRow) ||
      defaultRow.keyOffset == 0 || !DataFile_ReadString(file, defaultRow.keyOffset, wanted))
    return;
  ForEachListRow(file, "WM_Font", [&](const ListRow& row) {
    if (strcasecmp(row.key, wanted) != 0) return true;
    // At most 32 units are used even in a larger buffer: capacity 64 passes 32, capacity 20 passes
    // 20. A matching row without text ends the search and leaves Arial.
    if (row.text[0] != 0) Str_CopyWideTerm(face, row.text, static_cast<int>(capacity < 32 ? capacity : 32));
    return false;
  });
}
