// Entries made from settings and the list a property sheet offers: the
// Default entry, the shared and the personal entries, in the user's order.
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "stores/easyset/easyset.h"
#include "stores/localize/builders.h"
#include "stores/overlay/form_lists.h"
#include "records/oemdev.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/settings/doc_defaults.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "stores/watermark/watermark_store.h"

namespace {

struct PartsDeleter {
  void operator()(EasySetParts* p) const { EasySetParts_Free(p); }
};
struct DocDeleter {
  void operator()(SettingFile* d) const { SettingFile_Free(d); }
};

template <typename Row>
Row* CopyRows(const void* from, DWORD count) {
  auto* rows = static_cast<Row*>(GlobalAlloc(GPTR, (count ? count : 1) * sizeof(Row)));
  if (rows && from && count) std::memcpy(rows, from, count * sizeof(Row));
  return rows;
}

// An unnamed list n (1-10) with its defaults, or a copy of `from`.
InterSheetList* PerPageList(const InterSheetList* from, int n) {
  auto* list = CopyRows<InterSheetList>(from, from ? 1 : 0);
  if (!list) return nullptr;
  list->pages = nullptr;
  if (from && from->pages && from->count) {
    list->pages = CopyRows<InterSheetPage>(from->pages, from->count);
    if (!list->pages) {
      GlobalFree(list);
      return nullptr;
    }
  } else {
    list->count = 0;
  }
  InterSheetList_SetDefaults(list, n);
  return list;
}

// The parts an entry carries beside the settings: the sheet's cached lists
// (per-page lists, both watermark lists and the order), or, without a
// sheet, the built-in watermarks as the shared ones and ten per-page lists
// with their defaults.
bool GatherParts(EasySetParts* parts, const PROPSHEETPAGEW* sheet) {
  const UIWorkArea* work = sheet ? Sheet_GetWorkArea(sheet) : nullptr;
  const UIWorkAreaNative* native = sheet ? Sheet_GetWorkAreaNative(sheet) : nullptr;
  const bool cached = work && native;
  for (int n = 0; n < kInterSheetListCount; ++n) {
    parts->interSheets[n] = PerPageList(cached ? native->pInterSheetLists[n] : nullptr, n + 1);
    if (!parts->interSheets[n]) return false;
  }
  auto take = [](const BYTE* from, DWORD count, DWORD cap, auto** rows, DWORD* out) {
    using Row = std::remove_reference_t<decltype(**rows)>;
    if (!from || count == 0) return true;
    if (count > cap) count = cap;
    *rows = CopyRows<Row>(from, count);
    *out = *rows ? count : 0;
    return *rows != nullptr;
  };
  if (cached) {
    // The sheet keeps the form list of the model's kind.
    const bool host = Overlay_ModelKeepsHostForms();
    if (!Overlay_FormRows(host ? static_cast<const FormFileList*>(native->pFormList) : nullptr,
                          host ? nullptr : static_cast<const DevFormList*>(native->pFormList),
                          Overlay_ModelSharesForms(), &parts->forms, &parts->formCount))
      return false;
  }
  if (cached)
    return take(native->pSharedWmks, work->nSharedWmks, kMaxSharedWatermarks, &parts->sharedWatermarks,
                &parts->sharedWatermarkCount) &&
           take(native->pUserWmks, work->nUserWmks, kMaxUserWatermarks, &parts->userWatermarks,
                &parts->userWatermarkCount) &&
           take(native->pWmkOrder, work->nWmkOrder, kMaxWatermarkOrder, &parts->order, &parts->orderCount);
  const WatermarkTables& tables = GetWatermarkTables();
  return take(reinterpret_cast<const BYTE*>(tables.builtIn),
              CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT), BUILTIN_WATERMARK_COUNT,
              &parts->sharedWatermarks, &parts->sharedWatermarkCount);
}

}  // namespace

EasySetRecord* EasySet_CreateFromSheet(LPCWSTR name, LPCWSTR comment, const BYTE* restoreItems, WORD preset,
                                       WORD iconShown, WORD icon, HANDLE printer, LPCWSTR printerName,
                                       OEMDEV* block, const PROPSHEETPAGEW* sheet) {
  static_cast<void>(printerName);  // the header names the printer by its driver
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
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
  if (!GatherParts(parts.get(), sheet)) return nullptr;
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
  GetPrinterInfoDriverName(printer, driver, 261);
  EasySetList* list = EasySet_NewList();
  if (!list) return nullptr;
  std::vector<BYTE> defaults(kOemDevSize);
  if (!ReadDefaultOEMDEV(printer, reinterpret_cast<OEMDEV*>(defaults.data()))) {
    if (const OEMDEV* tmpl = GetDocumentTemplate()) std::memcpy(defaults.data(), tmpl, kOemDevSize);
    else OemDevLoadBuiltInDefaults(*reinterpret_cast<OEMDEV*>(defaults.data()));
  }
  EasySetRecord* def = EasySet_LoadDefault(printer);
  if (!def) {
    const BYTE none[8] = {};
    def = EasySet_CreateFromSheet(kEasySetDefaultName, u"", none, 1, 0, 0, printer, printerName,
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
  EasySetOrderTable order = {};
  SetLastError(ERROR_SUCCESS);
  const bool loaded = EasySet_LoadShared(list, printer) && EasySet_LoadPersonal(maker, driver, printerName, list);
  // No order (none stored yet) keeps the stored sequence; one that is there
  // but cannot be read now fails the list like the entries do.
  const bool ordered = loaded && EasySet_ReadOrder(maker, driver, printerName, &order);
  if (!loaded || (!ordered && GetLastError() == ERROR_BUSY)) {
    const DWORD error = GetLastError();
    EasySet_FreeList(list);
    SetLastError(error);
    return nullptr;
  }
  if (ordered) EasySet_ApplyOrder(&order, list);
  EasySet_NoteStored(list);
  return list;
}

EasySetList* EasySet_LoadList(const PROPSHEETPAGEW* sheet, LPCWSTR maker) {
  const HANDLE printer = Sheet_GetPrinter(sheet);
  WCHAR name[261];
  if (!printer || printer == INVALID_HANDLE_VALUE || !GetPrinterNames(printer, name, 261, nullptr, 0))
    return nullptr;
  return EasySet_LoadPrinterList(printer, name, maker);
}

void EasySet_ClampPositions(DWORD formCount, DWORD sharedWatermarks, DWORD userWatermarks, OEMDEV* block) {
  if (!block) return;
  if (formCount > 0) {
    if (block->nFormListPos < 0 || static_cast<DWORD>(block->nFormListPos) >= formCount) block->nFormListPos = 0;
  } else {
    block->nFormListPos = -1;
    block->bOverlay = 0;
    if (block->nOverlay_Switch_op == 2) block->nOverlay_Switch_op = 0;
  }
  if (block->wWmkListPos >= sharedWatermarks + userWatermarks) block->wWmkListPos = 0;
}
