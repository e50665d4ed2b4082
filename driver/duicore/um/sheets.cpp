// The sheet context of the document and printer property sheets, its page
// table and titles, and the two sheet procedures the common property sheet
// UI drives through the reasons INIT, GET_INFO_HEADER, SET_RESULT and DESTROY.
#include "sheets.h"

#include <cstring>

#include "datafile/datafile.h"
#include "duicore.h"
#include "spool/spool.h"

namespace {

// The id serves twice: as the page's dialog template and as the key by which its trampoline and
// title are found.
struct PageEntry {
  DWORD id;
  const char* proc;
};
// Kept apart from kDocumentPages because it goes in front of them or stands alone.
constexpr PageEntry kMyTabPage = {800, "Prc_DocMyTabProc"};
// Row order is page order: UdcChoosePages copies the ids from top to bottom.
constexpr PageEntry kDocumentPages[] = {
    {100, "Prc_DocPaper1Proc"}, {101, "Prc_DocPaper2Proc"},         {110, "Prc_DocFinishingProc_T2"},
    {112, "Prc_DocCoverPageProc"}, {190, "Prc_DocWOProc"},          {2531, "Prc_DocQualityPrnMonoProc"},
    {187, "Prc_DocOtherProc"},
};
// Row 102 is a placeholder that UdcChoosePages replaces with the result of UdcConfigureTemplate;
// 107 is taken as it stands.
constexpr PageEntry kPrinterPages[] = {{102, "Prc_PrnDeviceOptionProc"}, {107, "Prc_PrnSettingsProc"}};
// The larger Configure templates: one procedure serves all three.
constexpr PageEntry kConfigureVariants[] = {{156, "Prc_PrnDeviceOptionProc"}, {207, "Prc_PrnDeviceOptionProc"}};

// Up to four templates share one title. Unused id slots are zero, so 0 cannot serve as a page id.
struct TitleEntry {
  DWORD ids[4];
  const char* section;
  const char* key;
};
constexpr TitleEntry kTitles[] = {
    {{100, 200}, "Property_1", "Prop_Basic"},
    {{101, 201}, "Property_2", "Prop_Layout"},
    {{102, 156, 207}, "Property_10", "Prop_Configure"},
    {{104, 190, 204}, "Property_4", "Prop_WatermarksForms"},
    {{105, 196, 205, 2531}, "Property_6", "Prop_Quality"},
    {{107, 157, 208}, "Property_11", "Prop_Settings"},
    {{109, 110, 202}, "Property_12", "Prop_Finisher"},
    {{112, 113, 203, 2288}, "Property_3", "Prop_CoverPage"},
    {{161}, "Property_13", "Prop_Initialize"},
    {{187, 206}, "Property_Other", "Prop_Other"},
    {{800}, "Property_MT1", "Prop_MyTab1"},
};

// Byte offsets into DevOption, read through DevOptionByte; a change to that record's layout must
// keep them in step.
constexpr DWORD kDevOptionMyTabOpenMode = 972;
constexpr DWORD kDevOptionMyTabSameForAll = 973;

// The offset is not checked, so callers must keep it below sizeof(DevOption).
BYTE DevOptionByte(const DevOption& option, DWORD offset) {
  return reinterpret_cast<const BYTE*>(&option)[offset];
}

// Takes the caller's name when it has one, else asks the spooler. On failure the name is left as
// it was, which is empty in a new context because its memory starts zeroed.
void CopyPrinterName(PropSheetData* context, HANDLE printer, LPCWSTR given) {
  if (given && given[0]) {
    lstrcpynW(context->printerName, given, 260);
    return;
  }
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  // The sizing call is expected to fail and only report the bytes needed. Zero means it gave no
  // size, and anything above 65536 bytes is refused.
  if (needed < sizeof(PRINTER_INFO_1W) || needed > (1u << 16)) return;
  BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!buffer) return;
  if (GetPrinterW(printer, 1, buffer, needed, &needed)) {
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer);
    // pName points into the buffer, so it must be copied before the buffer is freed.
    if (info->pName) lstrcpynW(context->printerName, info->pName, 260);
  }
  GlobalFree(buffer);
}

// Titles from the model's display texts through VLMDRVXU, loaded separately
// from this library's folder; without it or its export no title is set.
void UdcSetPageTitles(PropSheetData* context) {
  WCHAR path[MAX_PATH];
  if (!SiblingPath(u"VLMDRVXU.DLL", path)) return;
  HMODULE ui = LoadLibraryW(path);
  if (!ui) return;
  if (auto set = BindExport(ui, vlmdrvxu::kSetDispStringSingle)) {
    for (LONG i = 0; i < context->pageCount; ++i) {
      const char* section = nullptr;
      const char* key = nullptr;
      if (!UdcPageTitleKey(context->pages[i].templateId, &section, &key)) continue;
      // Declared inside the loop so that each page starts with an empty text and cannot inherit
      // the title of the page before.
      WCHAR text[DATAFILE_WSTRING_BUFFER + 1] = {};
      if (set(Dui().module, section, key, text, reinterpret_cast<LPVOID>(4)))
        UdcCopyPageTitle(context->pages[i].title, text);
    }
  }
  FreeLibrary(ui);
}

// Windows 2000's printers folder asks for the printing preferences as a
// plain document sheet, with one DEVMODE for input and output and no output
// size.
bool IsExplorerPreferences(const DOCUMENTPROPERTYHEADER* document) {
  if (UdcOsVersion() != 103 || document->pdmIn != document->pdmOut || document->cbOut != 0) return false;
  WCHAR host[MAX_PATH] = {}, windows[MAX_PATH] = {}, explorer[MAX_PATH + 16] = {};
  const DWORD hostLength = GetModuleFileNameW(nullptr, host, MAX_PATH);
  const UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH);
  // Both calls signal a path that does not fit by returning at least the buffer size, so such a
  // result is no usable path.
  if (hostLength == 0 || hostLength >= MAX_PATH || windowsLength == 0 || windowsLength >= MAX_PATH) return false;
  wsprintfW(explorer, u"%s\\explorer.exe", windows);
  return lstrcmpiW(host, explorer) == 0;
}

enum class ResetKind { Create, Destroy };

// Clears the per-sheet state; Destroy first frees what the work area owns, Create afterwards
// allocates it. Create expects a work area that owns nothing, since the memset would drop its
// pointers unfreed. The mode must be set before, as preferencesOrPrinter is derived from it.
void UdcResetSheetState(PropSheetData* context, ResetKind kind) {
  UIWorkAreaNative& work = context->native.work;
  if (kind == ResetKind::Destroy) {
    if (work.pDevHeaderFooter) GlobalFree(work.pDevHeaderFooter);
    if (work.pDevOverlay) GlobalFree(work.pDevOverlay);
    if (work.pStampLists) GlobalFree(work.pStampLists);
    work.pDevHeaderFooter = nullptr;
    work.pDevOverlay = nullptr;
    context->work.nDevHeaderFooterSize = 0;
    context->work.nDevOverlaySize = 0;
    if (work.pDeviceSession && Dui().qapiComDelete)
      Dui().qapiComDelete(static_cast<QapiComRecord*>(work.pDeviceSession));
    work.pDeviceSession = nullptr;
  }
  // UdcBuildPageTable sets these two flags before the Create reset, so they are carried over the
  // memset of the work area.
  const BOOL myTabShown = context->work.bMyTabEnabled;
  const BOOL myTabOnly = context->work.bMyTabOnly;
  context->pageState = 0;
  std::memset(&context->defaultOEMDEV, 0, sizeof context->defaultOEMDEV);
  std::memset(&context->savedOEMDEV, 0, sizeof context->savedOEMDEV);
  context->contextFlag = 0;
  context->changedFlag = 0;
  context->preferencesOrPrinter =
      context->mode == kSheetModePreferences || context->mode == kSheetModePrinter ? 1 : 0;
  context->pageTrack[0] = context->pageTrack[1] = 0;
  std::memset(context->pageStateTail, 0, sizeof context->pageStateTail);
  std::memset(&context->work, 0, sizeof context->work);
  std::memset(static_cast<void*>(&work), 0, sizeof work);
  context->work.bMyTabEnabled = myTabShown;
  context->work.bMyTabOnly = myTabOnly;
  if (kind == ResetKind::Create) {
    // The device lists and the device session come from the device-API
    // side of VLMDRVXU; each is skipped while that side is missing.
    const auto allocate = [](DWORD size) -> BYTE* {
      return size ? static_cast<BYTE*>(GlobalAlloc(GPTR, size)) : nullptr;
    };
    if (auto size = UiProc(vlmdrvxu::kQAPI_Sizeof_HeaderFooter)) {
      const DWORD bytes = size();
      work.pDevHeaderFooter = allocate(bytes);
      // The size is recorded only with a block behind it, so a null pointer goes with size 0.
      context->work.nDevHeaderFooterSize = work.pDevHeaderFooter ? bytes : 0;
    }
    if (auto size = UiProc(vlmdrvxu::kQAPI_Sizeof_OverlayList)) {
      const DWORD bytes = size();
      work.pDevOverlay = allocate(bytes);
      context->work.nDevOverlaySize = work.pDevOverlay ? bytes : 0;
    }
    if (Dui().qapiComCreate) work.pDeviceSession = Dui().qapiComCreate();
  }
}

// The COMPROPSHEETUI and DLGPAGE of page `pageIndex`, over the OPTITEMs added
// since the previous page; the next page's items start after them.
BOOL UdcFillComPropSheetUI(PropSheetData* context, LONG pageIndex) {
  auto* tables = static_cast<TreeTables*>(context->native.treeTables);
  auto& ui = context->native.pageUi[pageIndex];
  PCOMPROPSHEETUI c = &ui.ui;
  std::memset(c, 0, sizeof *c);
  c->cbSize = sizeof(COMPROPSHEETUI);
  c->Flags = context->permission ? CPSUIF_UPDATE_PERMISSION : 0;
  c->hInstCaller = Dui().module;
  c->pCallerName = const_cast<LPWSTR>(u"");
  c->UserData = reinterpret_cast<ULONG_PTR>(context);
  c->pHelpFile = context->helpFilePath;
  // The page's items are the run from firstItemOfPage up to used. If each page adds one item, page
  // 0 gets item 0 with count 1, firstItemOfPage becomes 1, and page 1 gets item 1, again with
  // count 1.
  c->pOptItem = reinterpret_cast<POPTITEM>(tables->items.base) + tables->firstItemOfPage;
  c->pDlgPage = &ui.dlgPage;
  c->cOptItem = static_cast<WORD>(tables->items.used - tables->firstItemOfPage);
  c->cDlgPage = 1;
  c->pOptItemName = const_cast<LPWSTR>(u"");
  c->CallerVersion = UdcDriverVersion();
  ui.dlgPage = DLGPAGE{};
  ui.dlgPage.cbSize = 20;
  ui.dlgPage.DlgProc = context->native.pageProcs[pageIndex];
  ui.dlgPage.DlgTemplateID = static_cast<WORD>(context->pages[pageIndex].templateId);
  // Must come after the pointer and count above, which still need the old start.
  tables->firstItemOfPage = tables->items.used;
  return TRUE;
}

// Adds and fills page by page in ascending order, because UdcFillComPropSheetUI claims whatever
// items were added since its last call. The error check comes before the fill, so a failed add
// ends the build; the caller then destroys the context.
BOOL AddRootItems(PropSheetData* context) {
  auto* tables = static_cast<TreeTables*>(context->native.treeTables);
  for (LONG i = 0; i < context->pageCount; ++i) {
    UdcAddRootOptItem(tables, i);
    if (!UdcTreeTableReportError(tables)) return FALSE;
    UdcFillComPropSheetUI(context, i);
  }
  return TRUE;
}

}  // namespace

void UdcCopyPageTitle(WCHAR (&title)[kSheetTitleUnits], LPCWSTR text) {
  lstrcpynW(title, text ? text : u"", kSheetTitleUnits);
}

bool UdcPageTitleKey(DWORD pageId, const char** section, const char** key) {
  for (const TitleEntry& t : kTitles) {
    for (DWORD id : t.ids) {
      // Skips the zero filler slots. Id 207, for example, matches the third entry and yields
      // Property_10 and Prop_Configure. The outputs are written only on a match.
      if (id != 0 && id == pageId) {
        *section = t.section;
        *key = t.key;
        return true;
      }
    }
  }
  return false;
}

// No id appears in two tables, so the search order does not affect the result. A new template
// returned by UdcConfigureTemplate needs a row in kConfigureVariants to be found here.
const char* UdcPageProcName(DWORD pageId) {
  if (pageId == kMyTabPage.id) return kMyTabPage.proc;
  for (const PageEntry& p : kDocumentPages)
    if (p.id == pageId) return p.proc;
  for (const PageEntry& p : kPrinterPages)
    if (p.id == pageId) return p.proc;
  for (const PageEntry& p : kConfigureVariants)
    if (p.id == pageId) return p.proc;
  return nullptr;
}

DWORD UdcConfigureTemplate(const DeviceDescription* desc) {
  if (!desc || !desc->Dlg_MediaType_DevStatus) return 102;
  return desc->Dlg_MediaType == 1 ? 207 : 156;
}

PageSet UdcChoosePages(LONG mode, LONG callerClass, BYTE openMode, BYTE sameForAll, const DeviceDescription* desc) {
  PageSet set{};
  if (mode == kSheetModePrinter) {
    // With tray status reported and Dlg_MediaType 1, the result is 207 then 107.
    for (const PageEntry& p : kPrinterPages) set.pageIds[set.count++] = p.id == 102 ? UdcConfigureTemplate(desc) : p.id;
    return set;
  }
  // The My Tab mode: 0 hides the page, 2 shows it alone, any other value shows it before the
  // document pages. It stays 0 without a model description or for a class outside 0 to 2.
  LONG m = 0;
  if (desc) {
    // Both arrays are indexed by caller class, so their order must match SheetCallerClass.
    const BYTE rights[3] = {desc->MyTab_Open, desc->MyTab_Open_User, desc->MyTab_Open_Client};
    const BYTE asRead[3] = {desc->MyTab_OpenAsRead, desc->MyTab_Open_UserAsRead, desc->MyTab_Open_ClientAsRead};
    if (callerClass >= 0 && callerClass <= 2) {
      m = rights[callerClass];
      if (desc->MyTab_Management && asRead[callerClass] == 1) m = openMode;
      // Applied last and independent of MyTab_Management. A user whose model right is 0 gets mode
      // 2 when openMode is 2 and sameForAll is set; an administrator is not affected by this line.
      if (sameForAll && callerClass != kCallerAdministrator) m = openMode;
    }
  }
  set.myTabShown = m != 0;
  set.myTabOnly = m == 2;
  if (set.myTabShown) set.pageIds[set.count++] = kMyTabPage.id;
  // Gives seven pages in mode 0, eight in mode 1 and one in mode 2. The appends are unchecked, so
  // the tables together must stay within kSheetMaxPages.
  if (!set.myTabOnly)
    for (const PageEntry& p : kDocumentPages) set.pageIds[set.count++] = p.id;
  return set;
}

// The connection test comes first, so someone who may administer the printer still counts as a
// client over a connection. Otherwise the class is found by trying to open the printer with
// administer access; without a name the answer is user.
LONG UdcCallerClass(HANDLE printer, LPCWSTR printerName) {
  if (UdcIsPrinterConnection(printer)) return kCallerClient;
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  if (printerName && OpenPrinterW(const_cast<LPWSTR>(printerName), &admin, &defaults)) {
    ClosePrinter(admin);
    return kCallerAdministrator;
  }
  return kCallerUser;
}

// Needs the printer handle and, for a document sheet, the working settings, whose DevOption bytes
// steer the choice of pages.
void UdcBuildPageTable(PropSheetData* context, LPCWSTR printerName, LONG mode) {
  PageSet set;
  if (mode == kSheetModePrinter) {
    set = UdcChoosePages(mode, 0, 0, 0, Dui().desc);
  } else {
    const LONG callerClass = UdcCallerClass(SheetHandle(context->hPrinter), printerName);
    if (Dui().desc) Dui().desc->MyTabCallerClass = static_cast<BYTE>(callerClass);
    const DevOption& option = context->working.devDMode.devOption;
    set = UdcChoosePages(mode, callerClass, DevOptionByte(option, kDevOptionMyTabOpenMode),
                         DevOptionByte(option, kDevOptionMyTabSameForAll), Dui().desc);
  }
  context->pageCount = set.count > static_cast<LONG>(kSheetMaxPages) ? kSheetMaxPages : set.count;
  for (LONG i = 0; i < context->pageCount; ++i) {
    SheetPageRecord& record = context->pages[i];
    record = SheetPageRecord{};
    record.templateId = set.pageIds[i];
    record.flags = kPageFlagHelp;
    context->native.pageProcs[i] = UdcPageTrampoline(set.pageIds[i]);
  }
  // Looks up titles by template id, so it must follow the loop that fills the records and resets
  // their old titles.
  UdcSetPageTitles(context);
  lstrcpynW(context->helpFileName, u"VLMDRVX_.HLP", 260);
  context->changeFlags = 0;
  context->work.bMyTabEnabled = set.myTabShown;
  context->work.bMyTabOnly = set.myTabOnly;
}

// The self pointer fails for a byte copy at another address. The check reads the context, so a
// pointer to freed memory must not be passed.
BOOL UdcIsValidSheetContext(const PropSheetData* context) {
  return context && context->native.self == context && context->size == kPropSheetDataSize;
}

// Builds the context in steps that depend on each other: name and mode, settings, page table, tree
// tables, work area, root items. If both headers are given, the document one wins. Returns null on
// failure, with the heap destroyed.
PropSheetData* UdcCreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device) {
  if (!document && !device) return nullptr;
  // A growable private heap holds the context and its tree table record, so destroying it releases
  // both at once.
  HANDLE heap = HeapCreate(0, sizeof(PropSheetData), 0);
  if (!heap) return nullptr;
  auto* context = static_cast<PropSheetData*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PropSheetData)));
  if (!context) {
    HeapDestroy(heap);
    return nullptr;
  }
  context->native.self = context;
  context->size = kPropSheetDataSize;
  context->native.heap = heap;
  // These point into the context itself, so it must never be moved or copied as bytes.
  context->native.working = &context->working;
  context->native.reference = &context->reference;

  HANDLE printer = nullptr;
  if (document) {
    printer = document->hPrinter;
    CopyPrinterName(context, printer, document->pszPrinterName);
    // DM_ADVANCED is tested first, so a call that also sets DM_USER_DEFAULT opens as advanced.
    context->mode = (document->fMode & DM_ADVANCED)       ? kSheetModeAdvanced
                    : (document->fMode & DM_USER_DEFAULT) ? kSheetModePreferences
                                                          : kSheetModeDocument;
    if (context->mode == kSheetModeDocument && IsExplorerPreferences(document))
      context->mode = kSheetModePreferences;
    context->permission = (document->fMode & DM_NOPERMISSION) ? 0 : 1;
    context->documentModeFlags = document->fMode;
  } else {
    printer = device->hPrinter;
    CopyPrinterName(context, printer, device->pszPrinterName);
    context->mode = kSheetModePrinter;
    context->permission = (device->Flags & DPS_NOPERMISSION) ? 0 : 1;
    context->documentModeFlags = 0;
  }
  context->hPrinter = SheetHandleValue(printer);
  context->printerSheet = context->mode == kSheetModePrinter ? 1 : 0;

  const DEVMODEW* input = document ? document->pdmIn : nullptr;
  UdcGetSettings(&context->working, input, printer, context->printerName,
                 DM_FULL_RECORD | (input ? DM_IN_BUFFER : 0));
  // Both records start out equal; the copy must follow UdcGetSettings.
  std::memcpy(&context->reference, &context->working, sizeof(FullDMode));

  UdcBuildPageTable(context, context->printerName, context->mode);

  auto* tables = static_cast<TreeTables*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(TreeTables)));
  const TreeTableExtras extras{};
  // Sized by pageCount, so the page table has to be built first.
  if (!tables || !UdcTreeTableAlloc(tables, static_cast<DWORD>(context->pageCount), extras)) {
    UdcDestroySheetContext(context);
    return nullptr;
  }
  context->native.treeTables = tables;
  context->native.treeHeap = tables->heap;
  // Must run before nExcelJobCtrl is stored, because it zeroes the whole work area.
  UdcResetSheetState(context, ResetKind::Create);

  // The spreadsheet value of the user, else the model's default (and the
  // user's printer key made for it).
  context->work.nExcelJobCtrl = static_cast<DWORD>(UserExcelJobCtrl(printer, context->printerName));

  // The help file beside the driver (its name is always set here).
  WCHAR folder[MAX_PATH] = {};
  // If the folder cannot be found, helpFilePath stays empty and construction goes on.
  if (UdcGetPrinterInfo(printer, context->printerName, folder, sizeof folder, kInfoDriverDirVersioned100) &&
      folder[0]) {
    WCHAR path[2 * MAX_PATH];
    wsprintfW(path, u"%s\\%s", folder, context->helpFileName);
    lstrcpynW(context->helpFilePath, path, 260);
  }

  if (!AddRootItems(context)) {
    UdcDestroySheetContext(context);
    return nullptr;
  }
  // Set last, so a context whose construction failed never carries this mark.
  context->constructed = kConstructionFinished;
  tables->error = kConstructionFinished;
  return context;
}

// Accepts null and unfinished contexts. The reset comes first because its blocks come from
// GlobalAlloc and would outlive the heap. HeapDestroy comes last, as it frees the context itself;
// the pointer is invalid afterwards.
void UdcDestroySheetContext(PropSheetData* context) {
  if (!context) return;
  UdcResetSheetState(context, ResetKind::Destroy);
  if (auto* tables = static_cast<TreeTables*>(context->native.treeTables)) UdcTreeTableFree(tables);
  HeapDestroy(context->native.heap);
}

LONG UdcCallCommonPropertySheetUI(HWND window, PFNPROPSHEETUI proc, LPARAM lParam, LPDWORD result) {
  return CommonPropertySheetUIW(window, proc, lParam, result);
}
