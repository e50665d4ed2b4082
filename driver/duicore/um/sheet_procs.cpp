// The sheet procedures: DrvDocumentPropertySheets and DrvDevicePropertySheets
// answer the common property sheet UI's reasons for one sheet each.
#include <cstring>

#include "duicore.h"
#include "records/drv_user_pass.h"
#include "sheets.h"
#include "spool/spool.h"
#include "exports/export_guard.h"

namespace {

constexpr WORD kHeaderIconId = 64062;
constexpr WORD kPrinterTitleString = 64717;
constexpr DWORD kMyTabPageId = 800;
constexpr WORD kMyTabIconId = 920;
void Broadcast(LPCWSTR printerName) {
  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printerName), SMTO_ABORTIFHUNG,
                      5000, nullptr);
}

// The stored driver password stays enciphered in the sheet: its plain text
// exists only while a user types it.
void LoadStoredPassword(PropSheetData* context) {
  DrvUserPassRecord stored{};
  DWORD needed = 0;
  UIWorkArea& work = context->work;
  std::memset(work.szDevInfoPassEnc, 0, sizeof work.szDevInfoPassEnc);
  work.nDevInfoPassEncLen = 0;
  if (!UdcGetPrinterData(SheetHandle(context->hPrinter), context->printerName, kDrvUserPassValueName, &stored,
                         sizeof stored, &needed) ||
      needed != sizeof stored)
    return;
  if (stored.count <= 0 || stored.count > static_cast<SHORT>(kDrvUserPassBytes)) return;
  std::memcpy(work.szDevInfoPassEnc, stored.password, kDrvUserPassBytes);
  work.nDevInfoPassEncLen = static_cast<WORD>(stored.count);
}

QapiComRecord* Session(PropSheetData* context) {
  return static_cast<QapiComRecord*>(context->native.work.pDeviceSession);
}

// The device query of an opening sheet, when the printer acquires its
// options automatically and VLMDRVXU offers the query.
void QueryDevice(PropSheetData* context, bool printerSheet) {
  std::memset(&context->bidi, 0, sizeof context->bidi);
  DevOption& option = context->working.devDMode.devOption;
  if (!option.AutoAcquisition) return;
  if (printerSheet ? !Dui().bidiDeviceSheetsInit : !Dui().bidiDocumentSheetsInit) return;
  DevOption buffer;
  std::memcpy(&buffer, &option, sizeof buffer);
  HANDLE printer = SheetHandle(context->hPrinter);
  LONG result = -1;
  DWORD changed[3] = {};
  if (printerSheet) {
    result = Dui().bidiDeviceSheetsInit(printer, context->printerName, Session(context), &buffer, &context->work,
                                        &context->native.work, &context->working.oemdev, &changed[0], &changed[1],
                                        &changed[2]);
  } else {
    EnterCriticalSection(&Dui().sheetLock);
    result = Dui().bidiDocumentSheetsInit(printer, context->printerName, Session(context), &buffer, &context->work,
                                          &context->native.work, &context->working.oemdev);
    LeaveCriticalSection(&Dui().sheetLock);
  }
  if (result != 0) return;
  BidiInitResult& bidi = context->bidi;
  bidi.valid = 1;
  bidi.optionCount = buffer.OptionCount > DEVOPTION_MAX_OPTIONS ? DEVOPTION_MAX_OPTIONS : buffer.OptionCount;
  std::memcpy(bidi.optionIds, buffer.OptionIndex, bidi.optionCount * sizeof(DWORD));
  std::memcpy(bidi.devOptionHead, &buffer, sizeof bidi.devOptionHead);
  if (printerSheet && !(changed[0] || changed[1] || changed[2])) return;
  std::memcpy(&option, &buffer, sizeof option);
  // What the device reported is the sheet's until OK stores it with the rest
  // of the sheet: a Cancel leaves the printer as it was.
  if (printerSheet) UdcRefreshPublicFields(&context->working, printer, context->printerName);
}

// The pages of the sheet, added as PROPSHEETPAGEW pages; false when the
// common UI refuses one.
bool AddPages(PropSheetData* context, PROPSHEETUI_INFO* info) {
  PropSheetNative& native = context->native;
  native.pfnComPropSheet = info->pfnComPropSheet;
  native.hComPropSheet = info->hComPropSheet;
  context->hComPropSheet = SheetHandleValue(info->hComPropSheet);
  for (LONG i = 0; i < context->pageCount; ++i) {
    const SheetPageRecord& record = context->pages[i];
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    if (record.flags & kPageFlagHelp) psp.dwFlags |= PSP_HASHELP;
    if (record.flags & kPageFlagIconId) psp.dwFlags |= PSP_USEICONID;
    if (record.title[0]) {
      psp.dwFlags |= PSP_USETITLE;
      psp.pszTitle = record.title;
    }
    psp.pszTemplate = MAKEINTRESOURCEW(record.templateId);
    psp.pszIcon = MAKEINTRESOURCEW(record.iconId);
    psp.hInstance = (record.flags & kPageFlagOwnModule) ? static_cast<HINSTANCE>(SheetHandle(record.hModule))
                                                        : native.dialogResLib;
    psp.pfnDlgProc = native.pageProcs[i];
    psp.lParam = reinterpret_cast<LPARAM>(context);
    if (record.templateId == kMyTabPageId && native.dialogResLib) {
      psp.hIcon = LoadIconW(native.dialogResLib, MAKEINTRESOURCEW(kMyTabIconId));
      psp.dwFlags = (psp.dwFlags & ~PSP_USEICONID) | PSP_USEHICON;
    }
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
    LONG_PTR added = page ? native.pfnComPropSheet(native.hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                   reinterpret_cast<LPARAM>(page), 0)
                          : 0;
    if (added == 0) {
      if (page) DestroyPropertySheetPage(page);
      return false;
    }
    native.pageUi[i].hPage = reinterpret_cast<HPROPSHEETPAGE>(added);
  }
  return true;
}

LONG Init(PROPSHEETUI_INFO* info, PropSheetData* context) {
  if (!context) return -1;
  WCHAR path[MAX_PATH];
  HMODULE dialogs = SiblingPath(u"VLMDRVXS.DLL", path) ? UdcLoadDialogResLib(path) : nullptr;
  context->native.dialogResLib = dialogs;
  if (dialogs) {
    for (LONG i = 0; i < context->pageCount; ++i) {
      context->pages[i].hModule = SheetHandleValue(dialogs);
      context->pages[i].flags |= kPageFlagOwnModule;
    }
  }
  LoadStoredPassword(context);
  QueryDevice(context, context->mode == kSheetModePrinter);
  if (!AddPages(context, info)) {
    UdcFreeDialogResLib(dialogs);
    UdcDestroySheetContext(context);
    return -1;
  }
  info->UserData = reinterpret_cast<ULONG_PTR>(context);
  info->Result = 0;
  return 1;
}

LONG InfoHeader(PropSheetData* context, PROPSHEETUI_INFO_HEADER* header) {
  if (!header) return -1;
  header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  header->pTitle = context->mode == kSheetModePrinter ? reinterpret_cast<LPWSTR>(MAKEINTRESOURCEW(kPrinterTitleString))
                                                      : const_cast<LPWSTR>(u"");
  header->hInst = Dui().module;
  header->IconID = kHeaderIconId;
  return 1;
}

// The caller's record filled from the sheet's.
void FillDocumentOutput(PropSheetData* context, const DOCUMENTPROPERTYHEADER* header) {
  if (!header || !header->pdmOut || !(header->fMode & (DM_UPDATE | DM_COPY))) return;
  FullDMode& working = context->working;
  UdcRefreshPublicFields(&working, SheetHandle(context->hPrinter), context->printerName);
  auto* out = reinterpret_cast<FullDMode*>(header->pdmOut);
  std::memcpy(&out->dm, &working.dm, sizeof(DEVMODEW));
  UdcCopyOEMDEV(out, &working);
  UdcCopyDModeSignature(out, &working);
  UdcStoreOemDevChecksum(&out->oemdev);
}

// What a document sheet's OK stores. The printing preferences are the
// user's own settings: their private record, and the record the sheet hands
// back as the user's settings of the printer, stored here with the rest of
// the OK (the host that stores it again after the sheet changes nothing).
bool StoreDocumentOk(PropSheetData* context, const DOCUMENTPROPERTYHEADER* header) {
  if (context->mode != kSheetModePreferences || !context->permission) return true;
  HANDLE printer = SheetHandle(context->hPrinter);
  if ((context->changeFlags & 1) && !UdcWritePrivateDevMode(&context->working, printer, context->printerName))
    return false;
  if (!header || !header->pdmOut || !(header->fMode & (DM_UPDATE | DM_COPY))) return true;
  FillDocumentOutput(context, header);
  PRINTER_INFO_9W own = {header->pdmOut};
  return SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0) != FALSE;
}

bool StorePrinterOk(PropSheetData* context) {
  // A user who may not change the printer changed nothing on its pages.
  if (!context->permission) return true;
  HANDLE printer = SheetHandle(context->hPrinter);
  UdcRefreshPublicFields(&context->working, printer, context->printerName);
  if (!UdcWritePrivateDevMode(&context->working, printer, context->printerName)) return false;
  // The installed options may have changed what the printer can do: the
  // spooler refreshes what it publishes of it.
  PRINTER_INFO_7W publish = {nullptr, DSPRINT_UPDATE};
  SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
  return true;
}

// The result of an OK whose stores were made (see UdcStoreSheetOk): the
// caller's record, and the word to other programs that the settings changed.
void DocumentOk(PropSheetData* context, const DOCUMENTPROPERTYHEADER* header) {
  if (!context->native.okStored) StoreDocumentOk(context, header);
  FillDocumentOutput(context, header);
  if (context->mode == kSheetModePreferences && (context->changeFlags & 1) && context->permission)
    Broadcast(context->printerName);
}

void PrinterOk(PropSheetData* context) {
  if (!context->native.okStored) StorePrinterOk(context);
  if (context->permission) Broadcast(context->printerName);
}

LONG SheetProc(PROPSHEETUI_INFO* info, LPARAM lParam, bool printerSheet) {
  if (!info) return -1;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    PropSheetData* context =
        printerSheet ? (info->lParamInit
                            ? UdcCreateSheetContext(nullptr,
                                                    reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit))
                            : nullptr)
                     : UdcCreateSheetContext(reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit), nullptr);
    if (context && printerSheet) {
      // A printer without a default DEVMODE gets the working record; a
      // printer never initialised is initialised now.
      HANDLE printer = SheetHandle(context->hPrinter);
      DWORD needed = 0;
      GetPrinterW(printer, 8, nullptr, 0, &needed);
      bool hasDefault = false;
      if (needed >= sizeof(PRINTER_INFO_8W) && needed < (1u << 20)) {
        BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
        if (buffer && GetPrinterW(printer, 8, buffer, needed, &needed))
          hasDefault = reinterpret_cast<PRINTER_INFO_8W*>(buffer)->pDevMode != nullptr;
        GlobalFree(buffer);
      }
      if (!hasDefault) {
        PRINTER_INFO_8W info8 = {&context->working.dm};
        SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info8), 0);
      }
      // Its mark is stored with it: one that could not be stored is tried
      // again at the next opening.
      if (UdcGetInitializeData(context->printerName) == 0) _UduPrinterEventInitialize(context->printerName);
    }
    if (context && !printerSheet)
      context->native.documentHeader = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    return Init(info, context);
  }
  auto* context = reinterpret_cast<PropSheetData*>(info->UserData);
  if (!UdcIsValidSheetContext(context)) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return InfoHeader(context, reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam));
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (!result) return -1;
      if (result->Result == CPSUI_OK) {
        if (printerSheet)
          PrinterOk(context);
        else
          DocumentOk(context, reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit));
      }
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (printerSheet) UdcSaveDeviceAddress(context->printerName);
      UdcFreeDialogResLib(context->native.dialogResLib);
      context->native.dialogResLib = nullptr;
      info->UserData = 0;
      UdcDestroySheetContext(context);
      return 1;
    default: return -1;
  }
}

}  // namespace

BOOL UdcStoreSheetOk(PropSheetData* context) {
  if (!UdcIsValidSheetContext(context)) return FALSE;
  return context->printerSheet ? StorePrinterOk(context) : StoreDocumentOk(context, context->native.documentHeader);
}

VLM_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) try {
  if (!info) return UdcDocumentPropertiesNoUI(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam));
  return SheetProc(info, lParam, false);
} catch (...) {
  return ExportFailure(LONG{-1});
}

VLM_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) try {
  return SheetProc(info, lParam, true);
} catch (...) {
  return ExportFailure(LONG{-1});
}
