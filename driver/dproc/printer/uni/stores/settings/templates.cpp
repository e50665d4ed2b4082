// The document and printer-wide templates, the locale defaults and the
// country's paper keyword.
#include <vlmplat/windows.h>

#include <cstring>

#include "datafile/datafile.h"
#include "state/sibling.h"
#include "model/device_description.h"
#include "model/file_access.h"
#include "model/option_lists.h"
#include "model/option_records.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "doc_defaults.h"
#include "settings_internal.h"

namespace {

// Written only while the library attaches; read afterwards.
OEMDEV g_documentTemplate = [] {
  // Built by an initializer that runs when the library loads, so the template holds the built-in
  // values even before ResetSettingsTemplates or a description file touches it.
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  return block;
}();
DevOption g_devOptionTemplate = [] {
  DevOption block;
  DevOptionLoadBuiltInDefaults(block);
  return block;
}();
PerPageListDefaults g_perPage = {};
WatermarkFontName g_watermarkFonts[WATERMARK_FONT_COUNT] = {};
// Null until SetSettingsUiModule is called; GetDescriptionPath then falls back to the module that
// contains this code.
HMODULE g_uiModule = nullptr;
DocDefaultsTableFinder g_tableFinder = nullptr;

// Case counts here, unlike in the model_io::EqualsNoCase comparisons below.
bool EqualsExact(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

OEMDEV* GetDocumentTemplate() { return &g_documentTemplate; }
DevOption* GetDevOptionTemplate() { return &g_devOptionTemplate; }

// Puts back the built-in values and empties the per-page and watermark font lists. The UI module
// and the table finder stay as they were set, so a reset does not undo the wiring done at attach.
void ResetSettingsTemplates() {
  OemDevLoadBuiltInDefaults(g_documentTemplate);
  DevOptionLoadBuiltInDefaults(g_devOptionTemplate);
  g_perPage = {};
  std::memset(g_watermarkFonts, 0, sizeof g_watermarkFonts);
}

void SetSettingsUiModule(HMODULE module) { g_uiModule = module; }

void SetDocDefaultsTableFinder(DocDefaultsTableFinder finder) { g_tableFinder = finder; }
DocDefaultsTableFinder GetDocDefaultsTableFinder() { return g_tableFinder; }

const PerPageListDefaults* GetPerPageListDefaults() { return &g_perPage; }
PerPageListDefaults* MutablePerPageListDefaults() { return &g_perPage; }
const WatermarkFontName* GetWatermarkFontList() { return g_watermarkFonts; }
WatermarkFontName* MutableWatermarkFontList() { return g_watermarkFonts; }

bool GetDescriptionPath(WCHAR (&path)[MAX_PATH + 1]) {
  // Any address inside this library would do for the lookup; GetDocumentTemplate is simply a
  // function that lives in it.
  HMODULE module = g_uiModule ? g_uiModule : VlmModuleFromAddress(reinterpret_cast<const void*>(&GetDocumentTemplate));
  // Without a module of our own there is no driver folder to look in.
  if (!module) return false;
  return BuildSiblingPath(module, u"VLMDRVXD.VPD", path, MAX_PATH + 1);
}

// ---- the country's paper -------------------------------------------------------------------

namespace {

// The PaperSize list of the file: header, entry and the records as far as
// they lie in the file.
struct PaperEntry {
  // Number of index slots that can be read; 0 when the index does not lie in the file, which makes
  // the scan loops do nothing.
  DWORD count = 0;
  // File offset of the default record; 0 means the list has none.
  DWORD defaultOffset = 0;
  DWORD indexOffset = 0;
};

// Fails on a null file, a missing entry or an unreadable header, and leaves `out` untouched in
// those cases.
bool OpenPaperEntry(DataFile* file, PaperEntry* out) {
  if (!file) return false;
  DWORD entry = DataFile_FindEntry(file, "PaperSize");
  if (entry == 0) return false;
  VpdListHeader list = {};
  if (!DataFile_ReadListHeader(file, entry + VPD_LIST_HEADER_OFFSET, &list)) return false;
  // Each index slot is a 4-byte offset. The first slot must lie in the file, and the stored count
  // is then bounded for slots of that size, so a count too large for the file does not drive the
  // loops.
  out->count = DataFile_RangeInFile(file, list.indexOffset, 4) ? DataFile_BoundCount(file, list.count, 4) : 0;
  out->defaultOffset = list.defaultOffset;
  out->indexOffset = list.indexOffset;
  return true;
}

// Offset 0 means no record and yields the zero-filled one: keyword offset 0 and country codes 0,
// which callers treat as no match.
PaperFileRecord ReadPaper(DataFile* file, DWORD offset) {
  VpdPaperRecordBytes bytes = {};
  if (offset != 0) DataFile_ReadPaperRecord(file, offset, &bytes);
  return RecordView<PaperFileRecord>(bytes);
}

// Clears the output before reading, so a zero offset or a failed read gives an empty string. The
// capacity must be at least 1.
void ReadKeyword(DataFile* file, DWORD offset, char* out, DWORD capacity) {
  char text[DATAFILE_STRING_BUFFER] = {};
  out[0] = 0;
  if (offset == 0 || !DataFile_ReadString(file, offset, text)) return;
  model_io::CopyField(out, capacity, text, sizeof text);
}

// The loaded model record decides when there is one; otherwise the file's table is read. Rows are
// not cut short at the first hit, so a later FigureType row overrides an earlier one.
bool FigureTypeMfp(DataFile* file, const DeviceDescription* desc) {
  if (desc) return desc->PaperSizeFigureMFP != 0;
  bool mfp = false;
  model_io::ForEachKeyValueRow(file, "PaperSizeFigure", 64, [&](const char* key, const char* value) {
    if (model_io::EqualsNoCase(key, "FigureType")) mfp = model_io::EqualsNoCase(value, "MFP");
  });
  return mfp;
}

}  // namespace

LONG Mm10ToInch(LONG tenths, bool thousandths) {
  // An inch is 254 tenths of a millimetre and 127 is half of that. For 2100 tenths this gives
  // 210127 / 254 = 827 hundredths, or 2100127 / 254 = 8268 thousandths.
  return thousandths ? (tenths * 1000 + 127) / 254 : (tenths * 100 + 127) / 254;
}

// Looks for the first paper that names the user's country, in the model record's list if there is
// one, else in the file. Without a match the file's default keyword is taken, even when the
// record's list was searched; with no file either, the output stays empty.
void GetCountryDefaultPaperKey(const DeviceDescription* desc, DataFile* file, char* out, DWORD capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  LONG country = GetUserCountryCode();
  // Country 0 would match a zeroed country slot, so it skips the search and goes to the default.
  if (country != 0) {
    if (desc && desc->PaperSizeList) {
      // An empty keyword ends the list.
      for (const OptionRecord* row = desc->PaperSizeList; row->keyword[0]; row = NextOptionRow(row)) {
        const PaperRow* paper = reinterpret_cast<const PaperRow*>(row);
        for (LONG c : paper->countries) {
          if (c == country) {
            model_io::CopyField(out, capacity, row->keyword, sizeof row->keyword);
            return;
          }
        }
      }
    } else {
      PaperEntry entry;
      if (OpenPaperEntry(file, &entry)) {
        for (DWORD i = 0; i < entry.count; ++i) {
          // Stays 0 if nothing is read, and ReadPaper then returns the empty record, whose zero
          // codes cannot equal a nonzero country.
          DWORD at = 0;
          DataFile_ReadDword(file, entry.indexOffset + 4 * i, &at);
          PaperFileRecord paper = ReadPaper(file, at);
          for (LONG c : paper.countries) {
            if (c == country) {
              ReadKeyword(file, paper.keyOffset, out, capacity);
              return;
            }
          }
        }
      }
    }
  }
  if (file) {
    char key[128] = {};
    if (DataFile_GetDefaultKey(file, "PaperSize", key, sizeof key)) model_io::CopyField(out, capacity, key, sizeof key);
  }
}

// ---- locale defaults ----------------------------------------------------------------------------

void ApplyLocaleDefaults(OEMDEV* block, DataFile* file) {
  // The paper part needs a file with a PaperSize entry, but the measuring units further down are
  // set regardless. Paper fields already in the block are overwritten, so this runs after the
  // document defaults.
  if (!block) return;
  PaperEntry entry;
  if (file && OpenPaperEntry(file, &entry)) {
    char paperKey[32] = {};
    GetCountryDefaultPaperKey(nullptr, file, paperKey, sizeof paperKey);
    // The row whose keyword is exactly the country's keyword, else the default row.
    DWORD found = 0;
    // An empty country keyword skips the search, and the first matching row ends it.
    for (DWORD i = 0; i < entry.count && found == 0 && paperKey[0]; ++i) {
      DWORD at = 0;
      DataFile_ReadDword(file, entry.indexOffset + 4 * i, &at);
      char key[32];
      ReadKeyword(file, ReadPaper(file, at).keyOffset, key, sizeof key);
      if (key[0] && EqualsExact(key, paperKey)) found = at;
    }
    // Without a default record either, the block keeps the paper it had.
    if (found == 0) found = entry.defaultOffset;
    if (found != 0) {
      PaperFileRecord paper = ReadPaper(file, found);
      bool mfp = FigureTypeMfp(file, nullptr);
      block->nPaperSize = static_cast<SHORT>(paper.id);
      block->sizPaper.cx = static_cast<SHORT>(paper.width);
      block->sizPaper.cy = static_cast<SHORT>(paper.length);
      block->rcMargin.left = static_cast<SHORT>(paper.margins[0]);
      block->rcMargin.top = static_cast<SHORT>(paper.margins[1]);
      block->rcMargin.right = static_cast<SHORT>(paper.margins[2]);
      block->rcMargin.bottom = static_cast<SHORT>(paper.margins[3]);
      // Has to follow the two sizPaper assignments, because it derives the custom sizes from them.
      SetCustomPaperDefaults(block, mfp);
    }
  }
  BYTE inches = IsUserMeasureInch() ? 1 : 0;
  block->byUnitInUserDefPaper = inches;
  block->byUnitOutUserDefPaper = inches;
  block->byBindingUnit = inches;
  block->byImageShiftUnit = inches;
}

void SetCustomPaperDefaults(OEMDEV* block, bool thousandths) {
  SHORT cx = block->sizPaper.cx, cy = block->sizPaper.cy;
  block->sizInUserDefPaperMM.cx = cx;
  block->sizInUserDefPaperMM.cy = cy;
  block->sizOutUserDefPaperMM.cx = cx;
  block->sizOutUserDefPaperMM.cy = cy;
  block->sizInUserDefPaperIN.cx = Mm10ToInch(cx, thousandths);
  block->sizInUserDefPaperIN.cy = Mm10ToInch(cy, thousandths);
  block->sizOutUserDefPaperIN.cx = Mm10ToInch(cx, thousandths);
  block->sizOutUserDefPaperIN.cy = Mm10ToInch(cy, thousandths);
}

// Works on the shared template through ApplyCountryPaperDefaults. The file is optional: an unknown
// folder passes null, and the measure result is not asked for.
void LoadDefaultOEMDEV() {
  WCHAR path[MAX_PATH + 1];
  DataFile* file = GetDescriptionPath(path) ? DataFile_OpenW(path) : nullptr;
  ApplyCountryPaperDefaults(GetDeviceDescription(), nullptr, file);
  if (file) DataFile_Close(file);
}
