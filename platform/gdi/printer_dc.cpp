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
#include <algorithm>
#include <cmath>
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
  XLATEOBJ* rgbToDevice = nullptr;
  XFORMOBJ* identity = nullptr;
};

struct DcState {
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  HGDIOBJ pen = nullptr;    // null: the stock black pen
  HGDIOBJ brush = nullptr;  // null: the stock white brush
  POINT cursor{0, 0};
};

using StrokePathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using FillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using StrokeAndFillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                     POINTL*, MIX, FLONG);

// One drawing call of GDI, as the engine hands it to the driver: a path with
// the pen and brush of the moment.
struct PathCall {
  std::vector<POINTFIX> points;
  std::vector<BYTE> kinds;
  RECTL extent;
  LOGPEN pen;    // lopnStyle PS_NULL: no stroke
  LOGBRUSH brush;  // lbStyle BS_NULL: no fill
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
  std::vector<PathCall> journal;  // the page's drawing, played per band on a banding surface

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
  ULONG mode = 0, count = 0;
  FLONG masks[3] = {};
  std::vector<ULONG> colors(256, 0);
  if (e->palette && VlmGdiGetPalette(e->palette, &mode, masks, colors.data(), 256, &count)) {
    VLM_PALETTE device{mode, count < 256 ? count : 256, colors.data(), masks[0], masks[1], masks[2]};
    VLM_PALETTE rgb{PAL_RGB, 0, nullptr, 0, 0, 0};
    e->rgbToDevice = VlmCreateXlate(&rgb, &device);
  }
  const XFORML identity{1, 0, 0, 1, 0, 0};
  e->identity = VlmCreateXform(&identity);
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
  if (e->rgbToDevice) VlmDeleteXlate(e->rgbToDevice);
  if (e->identity) VlmDeleteXform(e->identity);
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

// Plays one drawing call through the driver's path hooks, as the engine does:
// the pen and brush realised for the device, the clip of the call's extent
// on the surface; nothing when it lies wholly outside.
bool PlayPath(const PrinterDc& dc, const PathCall& call) {
  SURFOBJ* so = dc.dev.so;
  RECTL visible{std::max<LONG>(call.extent.left, 0), std::max<LONG>(call.extent.top, 0),
                std::min<LONG>(call.extent.right, so->sizlBitmap.cx), std::min<LONG>(call.extent.bottom, so->sizlBitmap.cy)};
  if (visible.left >= visible.right || visible.top >= visible.bottom) return true;
  StrokePathFn stroke = nullptr;
  FillPathFn fill = nullptr;
  StrokeAndFillPathFn both = nullptr;
  PFN_DrvRealizeBrush realize = nullptr;
  dc.hooks.Find(INDEX_DrvStrokePath, &stroke);
  dc.hooks.Find(INDEX_DrvFillPath, &fill);
  dc.hooks.Find(INDEX_DrvStrokeAndFillPath, &both);
  dc.hooks.Find(INDEX_DrvRealizeBrush, &realize);
  const bool pen = call.pen.lopnStyle != PS_NULL, brush = call.brush.lbStyle != BS_NULL;
  auto solid = [&](COLORREF rgb) {
    BRUSHOBJ* b = VlmCreateSolidBrush(dc.dev.rgbToDevice ? XLATEOBJ_iXlate(dc.dev.rgbToDevice, rgb) : 0, rgb);
    if (b && realize) VlmBindBrush(b, realize, so);
    return b;
  };
  PATHOBJ* path = VlmCreatePath(call.points.data(), call.kinds.data(), ULONG(call.points.size()));
  CLIPOBJ* clip = VlmCreateClipTrivial(&visible);
  BRUSHOBJ* penBrush = pen ? solid(call.pen.lopnColor & 0xFFFFFF) : nullptr;
  BRUSHOBJ* fillBrush = brush ? solid(call.brush.lbColor & 0xFFFFFF) : nullptr;
  LINEATTRS line{};
  const LONG width = call.pen.lopnWidth.x;
  VlmInitLineAttrs(&line, width > 1 ? LA_GEOMETRIC : 0, JOIN_ROUND, ENDCAP_ROUND, FLOAT(width > 1 ? width : 1), 10.0f,
                   nullptr, 0);
  POINTL origin{0, 0};
  constexpr MIX kCopyPen = 0x0D0D;
  bool ok = path && clip && (!pen || penBrush) && (!brush || fillBrush);
  if (ok && pen && brush && both)
    ok = both(so, path, clip, dc.dev.identity, penBrush, &line, fillBrush, &origin, kCopyPen, FP_ALTERNATEMODE);
  else if (ok && pen && stroke)
    ok = stroke(so, path, clip, dc.dev.identity, penBrush, &origin, &line, kCopyPen);
  else if (ok && brush && fill)
    ok = fill(so, path, clip, fillBrush, &origin, kCopyPen, FP_ALTERNATEMODE);
  if (fillBrush) VlmDeleteBrush(fillBrush);
  if (penBrush) VlmDeleteBrush(penBrush);
  if (clip) EngDeleteClip(clip);
  if (path) EngDeletePath(path);
  return ok;
}

// A figure of the application's points through the DC's world transform,
// drawn with the pen alone (open figure) or with pen and brush (closed).
BOOL DrawFigure(HDC h, const POINT* points, int count, bool closed) {
  auto dc = Find(h);
  if (!dc || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dc->stage != Stage::InPage) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  PathCall call{};
  if (!dc->s.pen || GetObjectW(dc->s.pen, sizeof call.pen, &call.pen) != int(sizeof call.pen))
    call.pen = LOGPEN{PS_SOLID, POINT{1, 0}, 0};
  if (!closed) {
    call.brush.lbStyle = BS_NULL;
  } else if (!dc->s.brush || GetObjectW(dc->s.brush, sizeof call.brush, &call.brush) != int(sizeof call.brush)) {
    call.brush = LOGBRUSH{BS_SOLID, 0xFFFFFF, 0};
  }
  const XFORM& m = dc->s.world;
  call.extent = RECTL{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
  for (int i = 0; i < count; ++i) {
    const double x = points[i].x * double(m.eM11) + points[i].y * double(m.eM21) + m.eDx;
    const double y = points[i].x * double(m.eM12) + points[i].y * double(m.eM22) + m.eDy;
    if (x < -134217727.0 || x > 134217727.0 || y < -134217727.0 || y > 134217727.0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const LONG px = LONG(std::lround(x)), py = LONG(std::lround(y));
    call.points.push_back(POINTFIX{LTOFX(px), LTOFX(py)});
    call.kinds.push_back(i == 0 ? PT_MOVETO : (closed && i == count - 1) ? (PT_LINETO | PT_CLOSEFIGURE) : PT_LINETO);
    call.extent.left = std::min(call.extent.left, px);
    call.extent.top = std::min(call.extent.top, py);
    call.extent.right = std::max(call.extent.right, px + 1);
    call.extent.bottom = std::max(call.extent.bottom, py + 1);
  }
  // The pen's width reaches past the points.
  const LONG half = call.pen.lopnWidth.x / 2 + 1;
  call.extent = RECTL{call.extent.left - half, call.extent.top - half, call.extent.right + half, call.extent.bottom + half};
  if (dc->dev.banding) {
    dc->journal.push_back(std::move(call));
    return TRUE;
  }
  return PlayPath(*dc, call) ? TRUE : FALSE;
}

}  // namespace

bool IsPrinterDC(HDC h) { return Dcs().Get(h) != nullptr; }

HGDIOBJ SelectPrinterObject(HDC h, HGDIOBJ object) {
  auto dc = Find(h);
  if (!dc) return nullptr;
  const DWORD type = GetObjectType(object);
  HGDIOBJ* slot = type == OBJ_PEN ? &dc->s.pen : type == OBJ_BRUSH ? &dc->s.brush : nullptr;
  if (!slot) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ old = *slot ? *slot : GetStockObject(type == OBJ_PEN ? BLACK_PEN : WHITE_BRUSH);
  *slot = object;
  return old;
}

BOOL PrinterMoveTo(HDC h, int x, int y, LPPOINT previous) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.cursor;
  dc->s.cursor = POINT{x, y};
  return TRUE;
}

BOOL PrinterLineTo(HDC h, int x, int y) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  const POINT line[2] = {dc->s.cursor, POINT{x, y}};
  if (!DrawFigure(h, line, 2, false)) return FALSE;
  dc->s.cursor = POINT{x, y};
  return TRUE;
}

BOOL PrinterPolyline(HDC h, const POINT* points, int count) { return DrawFigure(h, points, count, false); }
BOOL PrinterPolygon(HDC h, const POINT* points, int count) { return DrawFigure(h, points, count, true); }

BOOL PrinterRectangle(HDC h, int left, int top, int right, int bottom) {
  // GDI draws the rectangle one pixel short of its right and bottom edges.
  const POINT corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  return DrawFigure(h, corners, 4, true);
}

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
  dc->journal.clear();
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
      for (const PathCall& call : dc->journal)
        if (!PlayPath(*dc, call)) return SP_ERROR;
      if (player && !player(context)) return SP_ERROR;
      if (!dc->hooks.nextBand(so, &origin)) return SP_ERROR;
      if (origin.x == -1 && origin.y == -1) break;
    }
  }
  dc->journal.clear();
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

BOOL Polyline(HDC h, const POINT* points, int count) {
  if (IsPrinterDC(h)) return PrinterPolyline(h, points, count);
  if (!points || count < 2) return FALSE;
  POINT cursor{};
  if (!MoveToEx(h, points[0].x, points[0].y, &cursor)) return FALSE;
  BOOL ok = TRUE;
  for (int i = 1; i < count; ++i) ok = LineTo(h, points[i].x, points[i].y) && ok;
  MoveToEx(h, cursor.x, cursor.y, nullptr);
  return ok;
}
