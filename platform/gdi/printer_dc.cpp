// Printer DCs: what an application's CreateDC, StartDoc, StartPage, EndPage,
// EndDoc, AbortDoc, ResetDC and ExtEscape become on the driver's side. The
// rendering core (the driver file of the printer's driver record) is enabled
// for the DC and driven through its hook table in the order the graphics
// engine calls it; the configuration library's DrvDocumentEvent sees every
// stage first, as the spooler's client side shows it to the driver.
//
// A DC belongs to the thread that made it; events run on that thread and may
// call back into the DC (ExtEscape, SaveDC), so nothing here holds a lock
// while the driver runs.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/internal.h"
#include "gdi/gdi_internal.h"
#include "gdi/printer_internal.h"

namespace vlmplat::gdi {
namespace {

constexpr HandleKind kPrinterDcKind = static_cast<HandleKind>(0x32);

using EnablePDEVFn = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                HANDLE);
using CompletePDEVFn = void (*)(DHPDEV, HDEV);
using ResetPDEVFn = BOOL (*)(DHPDEV, DHPDEV);
using DisablePDEVFn = void (*)(DHPDEV);
using EnableSurfaceFn = HSURF (*)(DHPDEV);
using DisableSurfaceFn = void (*)(DHPDEV);
using StartDocFn = BOOL (*)(SURFOBJ*, LPWSTR, DWORD);
using EndDocFn = BOOL (*)(SURFOBJ*, FLONG);
using PageFn = BOOL (*)(SURFOBJ*);
using BandFn = BOOL (*)(SURFOBJ*, POINTL*);
using EscapeFn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
using QueryTableFn = ULONG (*)(DRVFN*, ULONG);

struct CoreHooks {
  EnablePDEVFn enablePDEV = nullptr;
  CompletePDEVFn completePDEV = nullptr;
  ResetPDEVFn resetPDEV = nullptr;
  DisablePDEVFn disablePDEV = nullptr;
  EnableSurfaceFn enableSurface = nullptr;
  DisableSurfaceFn disableSurface = nullptr;
  StartDocFn startDoc = nullptr;
  EndDocFn endDoc = nullptr;
  PageFn startPage = nullptr, sendPage = nullptr;
  BandFn startBanding = nullptr, nextBand = nullptr;
  EscapeFn escape = nullptr;
  std::vector<DRVFN> table;

  template <typename Fn>
  void Find(ULONG index, Fn* out) const {
    for (const DRVFN& f : table)
      if (f.iFunc == index) *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(f.pfn));
  }
  bool Load(HMODULE core) {
    auto query = reinterpret_cast<QueryTableFn>(reinterpret_cast<void*>(GetProcAddress(core, "QueryFunctionTblPtr")));
    if (!query) return false;
    const ULONG count = query(nullptr, 0);
    if (count == 0 || count > 256) return false;
    table.resize(count);
    if (query(table.data(), count) != count) return false;
    Find(INDEX_DrvEnablePDEV, &enablePDEV);
    Find(INDEX_DrvCompletePDEV, &completePDEV);
    Find(INDEX_DrvResetPDEV, &resetPDEV);
    Find(INDEX_DrvDisablePDEV, &disablePDEV);
    Find(INDEX_DrvEnableSurface, &enableSurface);
    Find(INDEX_DrvDisableSurface, &disableSurface);
    Find(INDEX_DrvStartDoc, &startDoc);
    Find(INDEX_DrvEndDoc, &endDoc);
    Find(INDEX_DrvStartPage, &startPage);
    Find(INDEX_DrvSendPage, &sendPage);
    Find(INDEX_DrvStartBanding, &startBanding);
    Find(INDEX_DrvNextBand, &nextBand);
    Find(INDEX_DrvEscape, &escape);
    return enablePDEV && completePDEV && resetPDEV && disablePDEV && enableSurface && disableSurface && startDoc &&
           endDoc && startPage && sendPage && startBanding && nextBand;
  }
};

// One enabled device of the core: the engine's device, the driver's record and
// its surface.
struct Enabled {
  HDEV hdev = nullptr;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  HPALETTE palette = nullptr;
  GDIINFO gdi{};
  BOOL banding = FALSE;
};

struct DcState {
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
};

enum class Stage { Idle, InDoc, InPage };

struct PrinterDc {
  HANDLE printer = nullptr;
  std::u16string name;
  HMODULE core = nullptr, config = nullptr;
  PFN_DrvDocumentEventFn event = nullptr;
  CoreHooks hooks;
  Enabled dev;
  std::vector<BYTE> devmode;  // what the device was enabled with
  DcState s;
  std::vector<DcState> saved;
  Stage stage = Stage::Idle;
  DWORD jobId = 0;
  VlmPagePlayer player = nullptr;
  void* playerContext = nullptr;

  ~PrinterDc() {
    if (core) FreeLibrary(core);
    if (config) FreeLibrary(config);
    if (printer) ClosePrinter(printer);
  }
};

HandleTable<PrinterDc>& Dcs() {
  static auto* t = new HandleTable<PrinterDc>(kPrinterDcKind);
  return *t;
}

std::shared_ptr<PrinterDc> Find(HDC h) {
  auto dc = Dcs().Get(h);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

int Event(PrinterDc& dc, HDC h, int event, ULONG inSize, PVOID in, ULONG outSize = 0, PVOID out = nullptr) {
  if (!dc.event) return DOCUMENTEVENT_UNSUPPORTED;
  return dc.event(dc.printer, h, event, inSize, in, outSize, out);
}

std::vector<BYTE> CopyDevMode(const DEVMODEW* mode) {
  const size_t size = size_t(mode->dmSize) + mode->dmDriverExtra;
  const auto* b = reinterpret_cast<const BYTE*>(mode);
  return std::vector<BYTE>(b, b + size);
}

// The printer's own settings, as DocumentProperties gives them.
bool DefaultDevMode(PrinterDc& dc, std::vector<BYTE>* out) {
  LPWSTR name = const_cast<LPWSTR>(dc.name.c_str());
  const LONG size = DocumentPropertiesW(nullptr, dc.printer, name, nullptr, nullptr, 0);
  if (size <= 0) return false;
  out->assign(size_t(size), 0);
  return DocumentPropertiesW(nullptr, dc.printer, name, reinterpret_cast<DEVMODEW*>(out->data()), nullptr,
                             DM_OUT_BUFFER) >= 0;
}

bool Enable(PrinterDc& dc, std::vector<BYTE>& devmode, Enabled* e) {
  e->hdev = VlmGdiCreateDevice();
  if (!e->hdev) return false;
  DEVINFO info{};
  WCHAR logical[1] = {0};
  e->pdev = dc.hooks.enablePDEV(reinterpret_cast<DEVMODEW*>(devmode.data()), logical, 0, nullptr, sizeof e->gdi,
                                reinterpret_cast<ULONG*>(&e->gdi), sizeof info, &info, e->hdev,
                                const_cast<LPWSTR>(dc.name.c_str()), dc.printer);
  if (!e->pdev) {
    const DWORD error = GetLastError();
    VlmGdiDeleteDevice(e->hdev);
    *e = Enabled();
    SetLastError(error);
    return false;
  }
  e->palette = info.hpalDefault;
  VlmGdiBindDevice(e->hdev, e->pdev);
  dc.hooks.completePDEV(e->pdev, e->hdev);
  return true;
}

bool EnableSurface(PrinterDc& dc, Enabled* e) {
  e->surface = dc.hooks.enableSurface(e->pdev);
  if (!e->surface) return false;
  e->so = EngLockSurface(e->surface);
  if (!e->so) return false;
  VlmGdiSurfaceInfo info{};
  e->banding = VlmGdiGetSurfaceInfo(e->surface, &info) && info.banding;
  return true;
}

void Disable(PrinterDc& dc, Enabled* e) {
  if (e->so) EngUnlockSurface(e->so);
  if (e->surface) dc.hooks.disableSurface(e->pdev);
  if (e->pdev) dc.hooks.disablePDEV(e->pdev);
  if (e->hdev) VlmGdiDeleteDevice(e->hdev);
  *e = Enabled();
}

int Fail(DWORD error) {
  SetLastError(error);
  return SP_ERROR;
}

// The spooler's side of a failed or cancelled document: the core is told the
// document ends aborted, the job's bytes are discarded.
void Abandon(PrinterDc& dc) {
  if (dc.stage == Stage::Idle) return;
  dc.hooks.endDoc(dc.dev.so, ED_ABORTDOC);
  AbortPrinter(dc.printer);
  dc.stage = Stage::Idle;
  dc.player = nullptr;
}

}  // namespace

bool IsPrinterDC(HDC h) { return Dcs().Get(h) != nullptr; }

HDC CreatePrinterDC(LPCWSTR driver, LPCWSTR device, const DEVMODEW* mode) {
  if (!device || !device[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<PrinterDc>();
  dc->name = device;
  if (!OpenPrinterW(const_cast<LPWSTR>(device), &dc->printer, nullptr)) {
    dc->printer = nullptr;
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  DWORD needed = 0;
  GetPrinterDriverW(dc->printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(dc->printer, nullptr, 2, info.data(), needed, &needed)) return nullptr;
  const auto* record = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  if (driver && driver[0] && !EqualsNoCase(driver, u"WINSPOOL") && !EqualsNoCase(driver, record->pName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dc->config = LoadLibraryW(record->pConfigFile);
  if (dc->config)
    dc->event = reinterpret_cast<PFN_DrvDocumentEventFn>(
        reinterpret_cast<void*>(GetProcAddress(dc->config, "DrvDocumentEvent")));

  // The configuration library may hand back settings of its own.
  DEVMODEW* replaced = nullptr;
  DOCEVENT_CREATEDCPRE pre{record->pName, const_cast<LPWSTR>(device), const_cast<DEVMODEW*>(mode), FALSE};
  if (Event(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replaced, &replaced) ==
      DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  if (replaced) mode = replaced;
  if (mode) {
    dc->devmode = CopyDevMode(mode);
  } else if (!DefaultDevMode(*dc, &dc->devmode)) {
    return nullptr;
  }

  dc->core = LoadLibraryW(record->pDriverPath);
  if (!dc->core) return nullptr;
  if (!dc->hooks.Load(dc->core)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!Enable(*dc, dc->devmode, &dc->dev)) return nullptr;
  if (!EnableSurface(*dc, &dc->dev)) {
    const DWORD error = GetLastError();
    Disable(*dc, &dc->dev);
    SetLastError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HDC h = static_cast<HDC>(Dcs().Add(dc));
  if (!h) {
    Disable(*dc, &dc->dev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DEVMODEW* used = reinterpret_cast<DEVMODEW*>(dc->devmode.data());
  Event(*dc, h, DOCUMENTEVENT_CREATEDCPOST, sizeof used, &used);
  return h;
}

BOOL DeletePrinterDC(HDC h) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  Abandon(*dc);
  Event(*dc, h, DOCUMENTEVENT_DELETEDC, 0, nullptr);
  Disable(*dc, &dc->dev);
  Dcs().Remove(h);
  return TRUE;
}

int SavePrinterDC(HDC h) {
  auto dc = Find(h);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return int(dc->saved.size());
}

BOOL RestorePrinterDC(HDC h, int saved) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  const int n = int(dc->saved.size());
  const int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  dc->s = dc->saved[size_t(index)];
  dc->saved.resize(size_t(index));
  return TRUE;
}

int PrinterDeviceCaps(HDC h, int index) {
  auto dc = Find(h);
  if (!dc) return 0;
  const GDIINFO& g = dc->dev.gdi;
  switch (index) {
    case HORZRES: return int(g.ulHorzRes);
    case VERTRES: return int(g.ulVertRes);
    case BITSPIXEL: return int(g.cBitsPixel);
    case PLANES: return int(g.cPlanes);
    case NUMCOLORS: return int(g.ulNumColors);
    case RASTERCAPS: return int(g.flRaster);
    case LOGPIXELSX: return int(g.ulLogPixelsX);
    case LOGPIXELSY: return int(g.ulLogPixelsY);
    default: return 0;
  }
}

int SetPrinterMapMode(HDC h, int mode) {
  auto dc = Find(h);
  if (!dc || mode != MM_TEXT) return 0;
  const int previous = dc->s.mapMode;
  dc->s.mapMode = mode;
  return previous;
}

int GetPrinterMapMode(HDC h) {
  auto dc = Find(h);
  return dc ? dc->s.mapMode : 0;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

int StartDocW(HDC h, const DOCINFOW* doc) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (!doc || !doc->lpszDocName) return Fail(ERROR_INVALID_PARAMETER);
  if (dc->stage != Stage::Idle) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (Event(*dc, h, DOCUMENTEVENT_STARTDOC, sizeof(DOCINFOW*), const_cast<DOCINFOW**>(&doc)) ==
      DOCUMENTEVENT_FAILURE)
    return Fail(ERROR_CANCELLED);
  std::u16string name = doc->lpszDocName;
  DOC_INFO_1W info = {name.data(), const_cast<LPWSTR>(doc->lpszOutput),
                      const_cast<LPWSTR>(doc->lpszDatatype ? doc->lpszDatatype : u"RAW")};
  const DWORD jobId = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&info));
  if (jobId == 0) return SP_ERROR;
  if (!dc->hooks.startDoc(dc->dev.so, name.data(), jobId)) {
    const DWORD error = GetLastError();
    AbortPrinter(dc->printer);
    return Fail(error ? error : ERROR_CANCELLED);
  }
  dc->stage = Stage::InDoc;
  dc->jobId = jobId;
  LONG job = LONG(jobId);
  Event(*dc, h, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
  return int(jobId);
}

int StartPage(HDC h) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (dc->stage != Stage::InDoc) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (Event(*dc, h, DOCUMENTEVENT_STARTPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE) return Fail(ERROR_CANCELLED);
  StartPagePrinter(dc->printer);
  if (!dc->hooks.startPage(dc->dev.so)) return SP_ERROR;
  dc->stage = Stage::InPage;
  dc->player = nullptr;
  return 1;
}

int EndPage(HDC h) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (dc->stage != Stage::InPage) return Fail(ERROR_INVALID_PRINTER_STATE);
  // What the configuration library draws at the page's end belongs to it.
  Event(*dc, h, DOCUMENTEVENT_ENDPAGE, 0, nullptr);
  dc->stage = Stage::InDoc;
  const VlmPagePlayer player = dc->player;
  void* context = dc->playerContext;
  dc->player = nullptr;
  SURFOBJ* so = dc->dev.so;
  if (!dc->dev.banding) {
    if (!dc->hooks.sendPage(so)) return SP_ERROR;
  } else {
    POINTL origin{};
    if (!dc->hooks.startBanding(so, &origin)) return SP_ERROR;
    // A page has at most 128 bands; a driver that never ends them is a fault.
    int band = 0;
    for (;; ++band) {
      if (band > 129) return Fail(ERROR_INVALID_FUNCTION);
      if (player && !player(context)) return SP_ERROR;
      if (!dc->hooks.nextBand(so, &origin)) return SP_ERROR;
      if (origin.x == -1 && origin.y == -1) break;
    }
  }
  EndPagePrinter(dc->printer);
  return 1;
}

int EndDoc(HDC h) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (dc->stage == Stage::Idle) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (dc->stage == Stage::InPage) EndPage(h);
  Event(*dc, h, DOCUMENTEVENT_ENDDOC, 0, nullptr);
  const BOOL ended = dc->hooks.endDoc(dc->dev.so, 0);
  DWORD error = ended ? ERROR_SUCCESS : GetLastError();
  dc->stage = Stage::Idle;
  if (!ended) {
    AbortPrinter(dc->printer);
  } else if (!EndDocPrinter(dc->printer)) {
    error = GetLastError();
  }
  Event(*dc, h, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
  if (error != ERROR_SUCCESS) return Fail(error);
  return 1;
}

int AbortDoc(HDC h) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (dc->stage == Stage::Idle) return Fail(ERROR_INVALID_PRINTER_STATE);
  Event(*dc, h, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
  Abandon(*dc);
  return 1;
}

HDC ResetDCW(HDC h, const DEVMODEW* mode) {
  auto dc = Find(h);
  if (!dc) return nullptr;
  if (!mode || dc->stage == Stage::InPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DEVMODEW* replaced = nullptr;
  DOCEVENT_CREATEDCPRE pre{nullptr, dc->name.data(), const_cast<DEVMODEW*>(mode), FALSE};
  if (Event(*dc, h, DOCUMENTEVENT_RESETDCPRE, sizeof pre, &pre, sizeof replaced, &replaced) == DOCUMENTEVENT_FAILURE)
    return nullptr;
  std::vector<BYTE> next = CopyDevMode(replaced ? replaced : mode);
  Enabled fresh;
  if (!Enable(*dc, next, &fresh)) return nullptr;
  if (!dc->hooks.resetPDEV(dc->dev.pdev, fresh.pdev)) {
    const DWORD error = GetLastError();
    Disable(*dc, &fresh);
    SetLastError(error);
    return nullptr;
  }
  Disable(*dc, &dc->dev);
  dc->dev = fresh;
  dc->devmode.swap(next);
  if (!EnableSurface(*dc, &dc->dev)) {
    // The DC has no surface left to draw on: its document cannot go on.
    dc->stage = Stage::Idle;
    AbortPrinter(dc->printer);
    return nullptr;
  }
  DEVMODEW* used = reinterpret_cast<DEVMODEW*>(dc->devmode.data());
  Event(*dc, h, DOCUMENTEVENT_RESETDCPOST, sizeof used, &used);
  return h;
}

int ExtEscape(HDC h, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (inputSize < 0 || outputSize < 0 || (inputSize > 0 && !input) || (outputSize > 0 && !output)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  DOCEVENT_ESCAPE seen{escape, inputSize, input};
  Event(*dc, h, DOCUMENTEVENT_ESCAPE, sizeof seen, &seen);
  if (!dc->hooks.escape) return 0;
  return int(dc->hooks.escape(dc->dev.so, ULONG(escape), ULONG(inputSize), const_cast<LPSTR>(input),
                              ULONG(outputSize), output));
}

int SetGraphicsMode(HDC h, int mode) {
  auto dc = Find(h);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  const int previous = dc->s.graphicsMode;
  dc->s.graphicsMode = mode;
  return previous;
}

int GetGraphicsMode(HDC h) {
  auto dc = Find(h);
  return dc ? dc->s.graphicsMode : 0;
}

BOOL SetWorldTransform(HDC h, const XFORM* transform) {
  auto dc = Find(h);
  // As Windows: only in the advanced mode, and never a singular transform.
  if (!dc || !transform || dc->s.graphicsMode != GM_ADVANCED ||
      transform->eM11 * transform->eM22 - transform->eM12 * transform->eM21 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->s.world = *transform;
  return TRUE;
}

BOOL GetWorldTransform(HDC h, XFORM* transform) {
  auto dc = Find(h);
  if (!dc || !transform) return FALSE;
  *transform = dc->s.world;
  return TRUE;
}

BOOL VlmGdiGetPrinterSurface(HDC h, VlmPrinterSurface* out) {
  auto dc = Find(h);
  if (!dc || !out) return FALSE;
  *out = VlmPrinterSurface{dc->dev.so,
                           dc->dev.palette,
                           dc->hooks.table.data(),
                           ULONG(dc->hooks.table.size()),
                           dc->dev.banding,
                           LONG(dc->dev.gdi.ulHorzRes),
                           LONG(dc->dev.gdi.ulVertRes)};
  return TRUE;
}

BOOL VlmGdiSetPagePlayer(HDC h, VlmPagePlayer player, void* context) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  if (dc->stage != Stage::InPage) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  dc->player = player;
  dc->playerContext = context;
  return TRUE;
}
