// The model's preset favourites: settings files that the model description
// names ("EasySet", one "EasySetName_<key>" section each for their display
// texts), installed once per printer as shared entries beside the ones the
// printer already holds.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/trays.h"
#include "stores/easyset/presets.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"
#include "records/oemdev.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"
#include "state/state.h"
#include "exports/export_guard.h"
#include "store/store.h"

namespace {

constexpr char16_t kInstalledFlag[] = u"SetEasySetPreset";

struct DocDeleter {
  void operator()(SettingFile* d) const { SettingFile_Free(d); }
};
using DocPtr = std::unique_ptr<SettingFile, DocDeleter>;

// The comment escapes of the description: "\n" a line break, "\r" nothing,
// "\\" one backslash, a backslash before anything else dropped, a final
// backslash kept.
void UnescapeComment(const WCHAR* in, WCHAR* out, DWORD units) {
  DWORD n = 0;
  auto put = [&](WCHAR c) {
    if (n + 1 < units) out[n++] = c;
  };
  for (; *in; ++in) {
    if (*in != u'\\') {
      put(*in);
      continue;
    }
    if (in[1] == 0) {
      put(u'\\');
      break;
    }
    ++in;
    if (*in == u'n') put(u'\r'), put(u'\n');
    else if (*in == u'\\') put(u'\\');
    else if (*in != u'r') put(*in);
  }
  out[n] = 0;
}

DWORD ReadDword(HANDLE printer, const char16_t* name) {
  std::u16string n(name);
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof value)
    return 0;
  return value;
}

// The built-in watermark whose key equals `key` over its first 31
// characters, ignoring case; none for an empty key.
const OemWmkInfo* FindBuiltInWatermark(const char (&key)[32]) {
  char wanted[32] = {};
  std::memcpy(wanted, key, 31);
  if (!wanted[0]) return nullptr;
  for (const OemWmkInfo& builtIn : GetWatermarkTables().builtIn) {
    char other[32] = {};
    std::memcpy(other, builtIn.szKey, 31);
    if (other[0] && lstrcmpiA(wanted, other) == 0) return &builtIn;
  }
  return nullptr;
}

// A preset the description names is the model's own: a built-in watermark
// it names shows the model's title, text and font, and its font
// substitution keeps only the faces of the model's list, each with the
// list's printer font, packed to the front in their order.
void MakeModelsOwn(OEMDEV* d) {
  // The records are packed: their texts are copied as bytes.
  if (const OemWmkInfo* builtIn = FindBuiltInWatermark(d->WmkInfo.szKey)) {
    OemWmkInfo& w = d->WmkInfo;
    std::memcpy(w.szWmkTitle, builtIn->szWmkTitle, sizeof w.szWmkTitle);
    std::memcpy(w.szWmkStr, builtIn->szWmkStr, sizeof w.szWmkStr - sizeof(WCHAR));
    std::memset(reinterpret_cast<BYTE*>(w.szWmkStr) + sizeof w.szWmkStr - sizeof(WCHAR), 0, sizeof(WCHAR));
    std::memcpy(w.szFontName, builtIn->szFontName, sizeof w.szFontName);
  }
  const DeviceFontTable* list = GetDeviceFontTable();
  const int rows = d->SubFontEntryNum < DEVICE_FONT_MAX_ROWS ? d->SubFontEntryNum : DEVICE_FONT_MAX_ROWS;
  int kept = 0;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < list->count; ++j) {
      if (std::strncmp(d->SubTTFontName[i], list->fromName[j], 32) != 0) continue;
      std::memcpy(d->SubTTFontName[kept], list->fromName[j], 32);
      std::memcpy(d->SubPrnFontName[kept], list->toName[j], 32);
      d->bySubPrnFontIndex[kept] = list->fontNumber[j];
      d->SubTTFontNameNumber[kept] = static_cast<LONG>(list->check[j]);
      ++kept;
      break;
    }
  }
  for (int i = kept; i < DEVICE_FONT_MAX_ROWS; ++i) {
    std::memset(d->SubTTFontName[i], 0, 32);
    std::memset(d->SubPrnFontName[i], 0, 32);
    d->bySubPrnFontIndex[i] = 0;
    d->SubTTFontNameNumber[i] = 0;
  }
  d->SubFontEntryNum = static_cast<WORD>(kept);
}

}  // namespace

BOOL EasySet_ModelMatches(LPCWSTR driverName, LPCWSTR fileModel) {
  const std::u16string driver(driverName), model(fileModel);
  if (IsMonoDriverName(driverName)) {
    if (driver.size() < 5) return FALSE;
    const std::u16string base = driver.substr(0, driver.size() - 5);
    return model.compare(0, base.size(), base) == 0 && model.size() >= base.size();
  }
  return driver == model;
}

PresetNameTable* EasySet_ReadPresetTable(DataFile* file) {
  auto* table = new (std::nothrow) PresetNameTable{};
  if (!table) return nullptr;
  const DWORD entry = file ? DataFile_FindEntry(file, "EasySet") : 0;
  if (entry == 0) return table;
  const std::vector<DWORD> offsets = SectionChainOffsets(file, entry);
  table->rows = new (std::nothrow) PresetNameRow[offsets.size() ? offsets.size() : 1]{};
  if (!table->rows) {
    delete table;
    return nullptr;
  }
  for (DWORD at : offsets) {
    PresetNameRow& row = table->rows[table->count++];
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    const size_t keyLength = strnlen(key, sizeof row.key - 1);
    std::memcpy(row.key, key, keyLength);
    row.key[keyLength] = 0;
    ReadElementText(file, at, row.file, 260);
    const std::string section = std::string("EasySetName_") + row.key;
    const DWORD names = DataFile_FindEntry(file, section.c_str());
    const std::vector<DWORD> elements = names ? SectionChainOffsets(file, names) : std::vector<DWORD>();
    for (DWORD e : elements) {
      char name[DATAFILE_STRING_BUFFER];
      ReadElementKey(file, e, name);
      WCHAR text[DATAFILE_WSTRING_BUFFER] = {};
      if (!ReadElementText(file, e, text, DATAFILE_WSTRING_BUFFER)) continue;
      if (EqualsNoCase(name, "name")) lstrcpynW(row.name, text, 32);
      else if (EqualsNoCase(name, "comment")) UnescapeComment(text, row.comment, 256);
    }
  }
  return table;
}

void EasySet_FreePresetTable(PresetNameTable* table) {
  if (!table) return;
  delete[] table->rows;
  delete table;
}

EasySetRecord* EasySet_LoadPreset(const PresetNameTable* table, LPCWSTR path, LPCSTR key) {
  DocPtr doc(path ? SettingFile_Load(path) : nullptr);
  if (!doc) return nullptr;
  EasySetHeader defaults = {};
  for (DWORD i = 0; table && key && i < table->count; ++i) {
    if (lstrcmpiA(table->rows[i].key, key) != 0) continue;
    lstrcpynW(defaults.name, table->rows[i].name, 32);
    lstrcpynW(defaults.comment, table->rows[i].comment, 256);
    break;
  }
  EasySetHeader header = {};
  BOOL fromTable = FALSE;
  if (!SettingFile_ReadHeader(doc.get(), &defaults, &header, &fromTable)) return nullptr;
  std::memset(header.restoreItems, 0, sizeof header.restoreItems);
  header.preset = header.iconShown = header.icon = 0;
  std::vector<BYTE> block(kOemDevSize);
  std::memcpy(block.data(), GetDocumentTemplate(), kOemDevSize);
  auto* oemdev = reinterpret_cast<OEMDEV*>(block.data());
  // A preset whose watermark the watermark check refuses is skipped (the
  // reader's note names it); a key that could not be read leaves its field.
  if (!SettingFile_ReadOEMDEV(doc.get(), oemdev, kAllRestoreItems, nullptr) && GetLastError() == ERROR_INVALID_DATA)
    return nullptr;
  // A preset named by the description speaks the model's language.
  if (fromTable) {
    CopyModelLanguageCode(header.language, 8);
    MakeModelsOwn(oemdev);
  }
  DocPtr own(SettingFile_Create());
  if (!own || !SettingFile_WriteHeader(own.get(), &header) || !SettingFile_WriteOEMDEV(own.get(), oemdev))
    return nullptr;
  return EasySet_CreateFromSettings(own.get());
}

BOOL EasySet_WriteFirstOEMDev(const EasySetRecord* record, HANDLE printer) {
  if (!record) return FALSE;
  DocPtr doc(SettingFile_ParseBytes(record->text, record->header.textLength));
  if (!doc) return FALSE;
  std::vector<BYTE> block(kOemDevSize);
  std::memcpy(block.data(), GetDocumentTemplate(), kOemDevSize);
  auto* oemdev = reinterpret_cast<OEMDEV*>(block.data());
  SettingFile_ReadOEMDEV(doc.get(), oemdev, record->header.restoreItems, nullptr);
  oemdev->byEasySetKind = 1;
  WCHAR name[32] = {};
  lstrcpynW(name, record->header.name, 32);
  std::memcpy(oemdev->szEasySetEntryName, name, sizeof name);
  OemDevStoreChecksum(*oemdev);
  WCHAR value[] = u"EasySetFirstOEMDev";
  return SetPrinterDataW(printer, value, REG_BINARY, block.data(), kOemDevSize) == ERROR_SUCCESS;
}

BOOL SetEasySetPresetByHandle(HANDLE printer) try {
  if (!printer) return FALSE;
  if (ReadDword(printer, kInstalledFlag) != 0) return TRUE;
  WCHAR driver[38] = {}, language[9] = {};
  GetPrinterInfoDriverName(printer, driver, 38);
  CopyModelLanguageCode(language, 9);
  WCHAR vpd[MAX_PATH];
  if (!BuildUiSiblingPath(nullptr, u"VLMDRVXD.VPD", vpd, MAX_PATH)) return FALSE;
  DataFile* file = DataFile_OpenW(vpd);
  if (!file) return FALSE;
  EasySetList* list = nullptr;
  PresetNameTable* table = nullptr;
  // What the steps hold is given back also when memory runs out on the way.
  auto release = [&] {
    EasySet_FreePresetTable(table);
    EasySet_FreeList(list);
    DataFile_Close(file);
  };
  BOOL ok = FALSE;
  try {
    list = EasySet_NewList();
    table = list ? EasySet_ReadPresetTable(file) : nullptr;
    char defaultKey[DATAFILE_STRING_BUFFER] = {};
    DataFile_GetDefaultKey(file, "EasySet", defaultKey, sizeof defaultKey);
    // The description is read whole into memory: it is given back before
    // the presets are loaded and stored.
    DataFile_Close(file);
    file = nullptr;
    // The shared entries are read and written back in one transaction, with
    // the start preset and the flag that the presets are in, so a favourite
    // saved meanwhile by another process is not lost.
    StoreTransaction store;
    // The printer's own shared entries stay first: an administrator's
    // favourites are never replaced by the model's presets.
    if (store.open() && table && EasySet_LoadShared(list, printer)) {
      std::u16string folder(vpd);
      folder.resize(folder.find_last_of(u"\\/") + 1);
      for (DWORD i = 0; i < table->count; ++i) {
        const PresetNameRow& row = table->rows[i];
        const std::u16string path = folder + row.file;
        EasySetHeader header;
        if (!EasySet_CheckFile(path.c_str(), &header) || header.versionnum != kEasySetVersionNum) continue;
        WCHAR fileLanguage[9] = {}, model[38] = {};
        std::memcpy(fileLanguage, header.language, sizeof header.language);
        std::memcpy(model, header.model, sizeof header.model);
        if (fileLanguage[0] && lstrcmpiW(fileLanguage, language) != 0) continue;
        if (!EasySet_ModelMatches(driver, model)) continue;
        EasySetRecord* record = EasySet_LoadPreset(table, path.c_str(), row.key);
        if (!record) continue;
        record->isDefault = 0;
        record->header.preset = 1;
        if (EasySet_Find(list, record->header.name, 0) || !EasySet_Append(list, record, 0)) {
          EasySet_FreeRecord(record);
          continue;
        }
        if (lstrcmpiA(row.key, defaultKey) == 0) EasySet_WriteFirstOEMDev(record, printer);
      }
      if (store.Check(EasySet_SaveShared(list, printer))) {
        DWORD one = 1;
        std::u16string flag(kInstalledFlag);
        const DWORD set =
            SetPrinterDataW(printer, flag.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), sizeof one);
        if (set != ERROR_SUCCESS) SetLastError(set);
        ok = store.Check(set == ERROR_SUCCESS) && store.Commit().PassOn();
      }
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  return ok;
} catch (...) {
  return ExportFailure(FALSE);
}

BOOL SetEasySetPreset(LPCWSTR printerName) try {
  if (!printerName) return FALSE;
  std::u16string name(printerName);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return FALSE;
  BOOL ok = FALSE;
  try {
    ok = SetEasySetPresetByHandle(printer);
  } catch (...) {
    ClosePrinter(printer);
    throw;
  }
  ClosePrinter(printer);
  return ok;
} catch (...) {
  return ExportFailure(FALSE);
}
