// Entries made from settings and the list a property sheet offers: the
// Default entry, the shared and the personal entries, in the user's order.
#include <cstring>
#include <memory>
#include <vector>

#include "easyset/easyset.h"
#include "localize/builders.h"
#include "records/oemdev.h"
#include "setfile/easyset_parts.h"
#include "settings/doc_defaults.h"
#include "watermark/watermark_store.h"

namespace {

struct PartsDeleter {
  void operator()(EasySetParts* p) const { EasySetParts_Free(p); }
};
struct DocDeleter {
  void operator()(SettingFile* d) const { SettingFile_Free(d); }
};

// The parts of an entry made without a sheet: the built-in watermarks as the
// shared ones, no personal ones, no order, and ten unnamed per-page lists
// given their defaults.
bool GatherDefaultParts(EasySetParts* parts) {
  for (int n = 0; n < kInterSheetListCount; ++n) {
    auto* list = static_cast<InterSheetList*>(GlobalAlloc(GPTR, sizeof(InterSheetList)));
    if (!list) return false;
    parts->interSheets[n] = list;
    InterSheetList_SetDefaults(list, n + 1);
  }
  const WatermarkTables& tables = GetWatermarkTables();
  const DWORD count = CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT);
  if (count == 0) return true;
  parts->sharedWatermarks = static_cast<WatermarkRecord*>(GlobalAlloc(GPTR, count * sizeof(WatermarkRecord)));
  if (!parts->sharedWatermarks) return false;
  std::memcpy(parts->sharedWatermarks, tables.builtIn, count * sizeof(WatermarkRecord));
  parts->sharedWatermarkCount = count;
  return true;
}

}  // namespace

EasySetRecord* EasySet_CreateFromSheet(LPCWSTR name, LPCWSTR comment, const BYTE* restoreItems, WORD preset,
                                       WORD iconShown, WORD icon, HANDLE printer, LPCWSTR printerName,
                                       OEMDEV* block, const PropSheetData* sheet) {
  static_cast<void>(printerName);  // names the sheet's printer once sheets carry lists here
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The lists of an open sheet come with the sheet's own cache; this library
  // builds entries only without one for now.
  if (sheet) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::unique_ptr<EasySetParts, PartsDeleter> parts(EasySetParts_New());
  if (!parts) return nullptr;
  EasySet_InitHeader(&parts->header, printer, name, comment);
  if (restoreItems) std::memcpy(parts->header.restoreItems, restoreItems, sizeof parts->header.restoreItems);
  parts->header.preset = preset;
  parts->header.iconShown = iconShown;
  parts->header.icon = icon;
  parts->oemdev = block;
  if (!GatherDefaultParts(parts.get())) return nullptr;
  std::unique_ptr<SettingFile, DocDeleter> doc(SettingFile_Create());
  if (!doc || !SettingFile_WriteEasySetParts(doc.get(), nullptr, parts.get())) return nullptr;
  DWORD bytes = 0;
  LPWSTR text = SettingFile_ToText(doc.get(), &bytes);
  if (!text) return nullptr;
  EasySetRecord* record = EasySet_NewRecord(&parts->header, text, bytes);
  GlobalFree(text);
  return record;
}

EasySetList* EasySet_LoadPrinterList(HANDLE printer, LPCWSTR printerName, LPCWSTR maker) {
  if (!printer || !printerName || !maker) return nullptr;
  WCHAR driver[261] = {};
  GetPrinterDriverName(printer, driver, 261);
  EasySetList* list = EasySet_NewList();
  if (!list) return nullptr;
  std::vector<BYTE> defaults(kOemDevSize);
  WCHAR valueName[] = u"DefaultOEMDEV";
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, valueName, &type, defaults.data(), kOemDevSize, &needed) != ERROR_SUCCESS ||
      needed != kOemDevSize) {
    if (const OEMDEV* tmpl = GetDocumentTemplate()) std::memcpy(defaults.data(), tmpl, kOemDevSize);
    else OemDevLoadBuiltInDefaults(*reinterpret_cast<OEMDEV*>(defaults.data()));
  }
  EasySetRecord* def = EasySet_LoadDefault(printer);
  if (!def) {
    const BYTE none[8] = {};
    def = EasySet_CreateFromSheet(u"Default", u"", none, 1, 0, 0, printer, printerName,
                                  reinterpret_cast<OEMDEV*>(defaults.data()), nullptr);
  }
  if (!def) {
    EasySet_FreeList(list);
    return nullptr;
  }
  def->isDefault = 1;
  if (!EasySet_Append(list, def, 0)) {
    EasySet_FreeRecord(def);
    EasySet_FreeList(list);
    return nullptr;
  }
  EasySet_LoadShared(list, printer);
  EasySet_LoadPersonal(maker, driver, printerName, list);
  EasySetOrderTable order = {};
  if (EasySet_ReadOrder(maker, driver, printerName, &order)) EasySet_ApplyOrder(&order, list);
  return list;
}
