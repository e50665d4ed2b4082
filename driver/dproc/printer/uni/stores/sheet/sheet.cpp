// The accessors of the sheet context: the only code that tells the three
// forms apart.
#include "sheet.h"

#include <cstring>

#include "datafile/datafile.h"
#include "uikit/optitem/optitem_find.h"
#include "stores/papers/papers.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"

namespace {

SheetStoredRecordCheck g_storedRecordCheck = nullptr;

// The core option item whose selection 1 means the host spools raw only.
constexpr ULONG_PTR kCoreItemRawSpool = 419;

enum class Form { None, Sheet, DocPlugin, PrinterPlugin };

struct Context {
  Form form = Form::None;
  PropSheetData* sheet = nullptr;
  DocPluginContext* doc = nullptr;
  PrinterPluginContext* printer = nullptr;
};

Context Resolve(const PROPSHEETPAGEW* page) {
  Context c;
  if (!page || !page->lParam) return c;
  BYTE* bytes = reinterpret_cast<BYTE*>(page->lParam);
  if (bytes[0] == 0) {
    c.form = Form::Sheet;
    c.sheet = reinterpret_cast<PropSheetData*>(bytes);
  } else if (bytes[1] == kPluginKindDocument) {
    c.form = Form::DocPlugin;
    c.doc = reinterpret_cast<DocPluginContext*>(bytes);
  } else if (bytes[1] == kPluginKindPrinter) {
    c.form = Form::PrinterPlugin;
    c.printer = reinterpret_cast<PrinterPluginContext*>(bytes);
  }
  return c;
}

// The document plug-in context that holds what a plug-in context does not
// hold itself: itself, or a printer context's inner context (may be null).
DocPluginContext* DocumentSide(const Context& c) {
  if (c.form == Form::DocPlugin) return c.doc;
  if (c.form == Form::PrinterPlugin) return c.printer->native.inner;
  return nullptr;
}

DWORD HostFlags(const DocPluginContext* doc) {
  return doc && doc->native.oemUipsParam ? doc->native.oemUipsParam->dwFlags : 0;
}

BOOL PluginCoreItemTest(const DocPluginContext* doc) {
  if (!doc) return 0;
  const OEMCUIPPARAM* param = doc->native.oemCuipParam;
  if (!param) return 1;
  POPTITEM item = FindOptItemByName(param->pDrvOptItems, param->cDrvOptItems, kCoreItemRawSpool);
  return item && item->Sel == 1 ? 0 : 1;
}

FullDMode* Working(const PropSheetData* sheet) { return sheet->native.working; }

// The placeholder page and its zeroed sheet context; static storage, so a
// library unloaded after a message reached a page before its set-up leaves
// nothing behind.
PropSheetData* PlaceholderSheet() {
  static PropSheetData sheet{};
  return &sheet;
}
PROPSHEETPAGEW* PlaceholderPage() {
  static PROPSHEETPAGEW page{};
  return &page;
}

}  // namespace

PROPSHEETPAGEW* Sheet_FromWindow(HWND window) {
  LONG_PTR stored = window ? GetWindowLongPtrW(window, DWLP_USER) : 0;
  if (stored) return reinterpret_cast<PROPSHEETPAGEW*>(stored);
  PropSheetData* sheet = PlaceholderSheet();
  std::memset(static_cast<void*>(sheet), 0, sizeof *sheet);
  PROPSHEETPAGEW* page = PlaceholderPage();
  std::memset(page, 0, sizeof *page);
  page->lParam = reinterpret_cast<LPARAM>(sheet);
  return page;
}

BOOL Sheet_IsPlaceholder(const PROPSHEETPAGEW* page) { return page && page == PlaceholderPage(); }

BOOL Sheet_IsPropSheetData(const PROPSHEETPAGEW* page) { return Resolve(page).form == Form::Sheet; }

DWORD Sheet_GetKindValue(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return c.sheet->printerSheet;
    case Form::DocPlugin: return kPluginKindDocument;
    case Form::PrinterPlugin: return kPluginKindPrinter;
    case Form::None: break;
  }
  return 0;
}

DWORD Sheet_GetKind(const PROPSHEETPAGEW* page) { return Sheet_GetKindValue(page) & 0xFF; }

OEMDEV* Sheet_GetPluginOEMDM(const DocPluginContext* context) {
  if (!context || !context->native.oemUipsParam) return nullptr;
  return static_cast<OEMDEV*>(context->native.oemUipsParam->pOEMDM);
}

OEMDEV* Sheet_GetOEMDEV(const PROPSHEETPAGEW* page) {
  return page ? SheetContextOEMDEV(reinterpret_cast<const void*>(page->lParam)) : nullptr;
}

HANDLE Sheet_GetPrinter(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return SheetHandle(c.sheet->hPrinter);
    case Form::DocPlugin:
      if (c.doc->native.oemUipsParam) return c.doc->native.oemUipsParam->hPrinter;
      break;
    case Form::PrinterPlugin: return SheetHandle(c.printer->hPrinter);
    case Form::None: break;
  }
  return INVALID_HANDLE_VALUE;
}

DWORD Sheet_GetFlags(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  return c.form == Form::Sheet ? 0 : HostFlags(DocumentSide(c));
}

BOOL Sheet_IsEditable(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return c.sheet->permission;
  return (Sheet_GetFlags(page) & kSheetFlagNoPermission) ? 0 : 1;
}

BOOL Sheet_IsDeviceEditable(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return c.sheet->permission;
  return (Sheet_GetFlags(page) & kSheetFlagDeviceNoPermission) ? 0 : 1;
}

BOOL Sheet_IsDocumentMode(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return c.sheet->mode == kSheetModeDocument || c.sheet->mode == kSheetModeAdvanced;
  if (c.form == Form::None) return 1;
  DWORD flags = Sheet_GetFlags(page);
  return (flags & kSheetFlagAdvanced) || !(flags & kSheetFlagUserDefault) ? 1 : 0;
}

DEVMODEW* Sheet_GetPublicDevMode(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return Working(c.sheet) ? &Working(c.sheet)->dm : nullptr;
  DocPluginContext* doc = DocumentSide(c);
  return doc && doc->native.oemCuipParam ? doc->native.oemCuipParam->pPublicDM : nullptr;
}

DWORD Sheet_GetContextFlag(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return c.sheet->contextFlag;
    case Form::DocPlugin: return c.doc->contextFlag;
    case Form::PrinterPlugin: return c.printer->contextFlag;
    case Form::None: break;
  }
  return 0;
}

BOOL Sheet_TestCoreOptItem(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return 1;
  return PluginCoreItemTest(DocumentSide(c));
}

UIWorkArea* Sheet_GetWorkArea(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return &c.sheet->work;
    case Form::DocPlugin: return &c.doc->work;
    case Form::PrinterPlugin: return &c.printer->work;
    case Form::None: break;
  }
  return nullptr;
}

UIWorkAreaNative* Sheet_GetWorkAreaNative(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return &c.sheet->native.work;
    case Form::DocPlugin: return &c.doc->native.work;
    case Form::PrinterPlugin: return &c.printer->native.work;
    case Form::None: break;
  }
  return nullptr;
}

OEMDEV* Sheet_GetSavedOEMDEV(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return &c.sheet->savedOEMDEV;
  DocPluginContext* doc = DocumentSide(c);
  return doc ? &doc->savedOEMDEV : nullptr;
}

void Sheet_SetChanged(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: c.sheet->changedFlag = 1; break;
    case Form::DocPlugin: c.doc->changedFlag = 1; break;
    case Form::PrinterPlugin: c.printer->changedFlag = 1; break;
    case Form::None: break;
  }
}

DevOption* Sheet_GetDevOption(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return Working(c.sheet) ? &Working(c.sheet)->devDMode.devOption : nullptr;
    case Form::DocPlugin: return &c.doc->devOption;
    case Form::PrinterPlugin: return &c.printer->devOption;
    case Form::None: break;
  }
  return nullptr;
}

char* Sheet_GetDevUserName(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return Working(c.sheet) ? Working(c.sheet)->devDMode.userName : nullptr;
  if (c.form == Form::PrinterPlugin) return c.printer->devUserName;
  return nullptr;
}

BidiInitResult* Sheet_GetBidiInitResult(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  if (c.form == Form::Sheet) return &c.sheet->bidi;
  DocPluginContext* doc = DocumentSide(c);
  return doc ? &doc->bidi : nullptr;
}

OEMDEV* Sheet_GetOEMDEVBackup(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  switch (c.form) {
    case Form::Sheet: return &c.sheet->backupOEMDEV;
    case Form::DocPlugin: return &c.doc->backupOEMDEV;
    case Form::PrinterPlugin: return &c.printer->backupOEMDEV;
    case Form::None: break;
  }
  return nullptr;
}

namespace {

DWORD* InUpdateFlag(const Context& c) {
  switch (c.form) {
    case Form::Sheet: return &c.sheet->inUpdate;
    case Form::DocPlugin: return &c.doc->inUpdate;
    case Form::PrinterPlugin: return &c.printer->inUpdate;
    case Form::None: break;
  }
  return nullptr;
}

}  // namespace

DWORD Sheet_IsUpdating(const PROPSHEETPAGEW* page) {
  DWORD* flag = InUpdateFlag(Resolve(page));
  return flag ? *flag : 0;
}

void Sheet_SetUpdating(const PROPSHEETPAGEW* page, DWORD flag) {
  DWORD* slot = InUpdateFlag(Resolve(page));
  if (!slot) return;
  *slot = flag;
  if (flag) Sheet_BackupOEMDEV(page);
}

void Sheet_BackupOEMDEV(const PROPSHEETPAGEW* page) {
  OEMDEV* working = Sheet_GetOEMDEV(page);
  OEMDEV* backup = Sheet_GetOEMDEVBackup(page);
  if (working && backup && working != backup) std::memcpy(backup, working, sizeof *backup);
}

DevOption* Sheet_LoadDefaultDevOption(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  DevOption* area = nullptr;
  if (c.form == Form::Sheet) {
    area = &c.sheet->defaultDevOption;
  } else if (DocPluginContext* doc = DocumentSide(c)) {
    area = &doc->defaultDevOption;
  }
  if (!area) return nullptr;
  HANDLE printer = Sheet_GetPrinter(page);
  ReadStoredDefaultDevOption(printer == INVALID_HANDLE_VALUE ? nullptr : printer, area);
  return area;
}

void Sheet_SetStoredRecordCheck(SheetStoredRecordCheck check) { g_storedRecordCheck = check; }

OEMDEV* Sheet_GetDefaultOEMDEV(const PROPSHEETPAGEW* page) {
  Context c = Resolve(page);
  OEMDEV* area = nullptr;
  if (c.form == Form::Sheet) {
    area = &c.sheet->defaultOEMDEV;
  } else if (DocPluginContext* doc = DocumentSide(c)) {
    area = &doc->defaultOEMDEV;
  }
  if (!area) return nullptr;

  WCHAR path[MAX_PATH + 1];
  DataFile* file = BuildUiSiblingPath(nullptr, u"VLMDRVXD.VPD", path, MAX_PATH + 1) ? DataFile_OpenW(path) : nullptr;
  HANDLE printer = Sheet_GetPrinter(page);
  if (printer == INVALID_HANDLE_VALUE) printer = nullptr;
  if (!ReadDefaultOEMDEV(printer, area)) {
    ApplyCountryPaperDefaults(GetDeviceDescription(), nullptr, file);
    std::memcpy(area, GetDocumentTemplate(), sizeof *area);
    ApplyMonoDefaultsForPrinter(area, printer);
  } else if (g_storedRecordCheck) {
    g_storedRecordCheck(area);
  }
  if (file) DataFile_Close(file);
  return area;
}

DocPluginContext* Sheet_GetDocPluginContext(const PROPSHEETPAGEW* page) { return DocumentSide(Resolve(page)); }

PaperListEntry* Sheet_GetPaperSizeList(const PROPSHEETPAGEW* page) {
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<PaperListEntry*>(native->pPaperSizeList) : nullptr;
}

LONG Sheet_GetPaperSizeCount(const PROPSHEETPAGEW* page) {
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  return work ? static_cast<LONG>(work->nPaperSizes) : 0;
}

PaperListEntry* Sheet_GetOutPaperSizeList(const PROPSHEETPAGEW* page) {
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<PaperListEntry*>(native->pOutPaperSizeList) : nullptr;
}

LONG Sheet_GetOutPaperSizeCount(const PROPSHEETPAGEW* page) {
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  return work ? static_cast<LONG>(work->nOutPaperSizes) : 0;
}

PaperList Sheet_PaperList(const PROPSHEETPAGEW* page, BOOL output) {
  PaperList list;
  list.entries = output ? Sheet_GetOutPaperSizeList(page) : Sheet_GetPaperSizeList(page);
  list.count = output ? Sheet_GetOutPaperSizeCount(page) : Sheet_GetPaperSizeCount(page);
  if (!list.entries) list.count = 0;
  return list;
}

void Sheet_LoadDeviceHostName(HWND, const PROPSHEETPAGEW* page) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!work) return;
  HANDLE printer = Sheet_GetPrinter(page);
  GetDeviceHostName(nullptr, printer == INVALID_HANDLE_VALUE ? nullptr : printer, Sheet_GetDevOption(page),
                    work->szDeviceHost, sizeof work->szDeviceHost);
}
