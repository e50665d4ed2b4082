// The state of an application's printer DC and the helpers its drawing
// shares: what the DC keeps between calls, and how one drawing call reaches
// the driver (at once, or once per band) with its clip and brushes.
#pragma once

#include <vlmplat/gdifont.h>
#include <vlmplat/spooler.h>
#include <vlmplat/wingdi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/internal.h"
#include "gdi/display_internal.h"
#include "gdi/gdi_internal.h"
#include "gdi/printer_internal.h"
#include "gdi/regions.h"

namespace vlmplat::gdi::printer {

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
  // The clip id of the whole surface, for a DC without a clip region.
  ULONG surfaceClipUniq = 0;
};

// A clip region of a DC in device pixels and the id the engine hands the
// driver with every clip object made of it (CLIPOBJ iUniq): the same id for
// as long as the region stays, a new one with each change, so that a driver
// can tell the clip it sent last. Shared with the calls of a band journal, so
// never changed in place.
struct ClipRegion {
  RectList rects;
  ULONG uniq = 0;
};
using Clip = std::shared_ptr<const ClipRegion>;
// A new region with an id of its own.
Clip NewClip(RectList rects);

struct PrinterState {
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  HGDIOBJ pen = nullptr;    // null: the stock black pen
  HGDIOBJ brush = nullptr;  // null: the stock white brush
  HGDIOBJ font = nullptr;   // null: the stock system font
  POINT cursor{0, 0};
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  int fillMode = ALTERNATE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  FLOAT miterLimit = 10.0f;
  // The clip region; none: the whole surface.
  std::shared_ptr<const ClipRegion> clip;
};

using StrokePathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using FillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using StrokeAndFillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                     POINTL*, MIX, FLONG);

// One drawing call of GDI, as the engine hands it to the driver: a path with
// the pen, brush, colours and mix of the moment.
struct PathCall {
  std::vector<POINTFIX> points;
  std::vector<BYTE> kinds;
  RECTL extent;
  PenDetail pen;      // lopnStyle PS_NULL: no stroke
  BrushDetail brush;  // lbStyle BS_NULL: no fill
  FLONG fill = FP_ALTERNATEMODE;
  COLORREF text = 0, bk = 0xFFFFFF;  // a monochrome pattern's colours, a hatch's gaps
  bool transparent = false;
  int rop2 = R2_COPYPEN;
  FLOAT miterLimit = 10.0f;
  Clip clip;
};

struct PrinterDc;
// One drawing call ready for the driver: played at once, or once per band.
using Drawing = std::function<bool(const PrinterDc&)>;

// A font realised for the device: the logical font under the world transform
// of the moment. It lives as long as the enabled device, as the engine keeps
// a realisation for the driver's downloaded copy.
struct RealizedFont {
  LOGFONTW lf{};
  XFORM world{};
  FONTOBJ* obj = nullptr;
  ULONG codePage = 1252;
};

// The path of a BeginPath bracket: its figures in device pixels.
struct OpenPath {
  enum class State { None, Open, Closed } state = State::None;
  std::vector<POINTFIX> points;
  std::vector<BYTE> kinds;
  // A move set the current position since the last point joined the path:
  // the next line or curve starts a new figure there.
  bool moved = false;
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
  PrinterState s;
  std::vector<PrinterState> saved;
  Stage stage = Stage::Idle;
  DWORD jobId = 0;
  DWORD playback = 0;  // the spooler job a playback DC's document belongs to (VlmCreatePlaybackDC)
  VlmPagePlayer player = nullptr;
  void* playerContext = nullptr;
  std::vector<Drawing> journal;  // the page's drawing, played per band on a banding surface
  OpenPath path;
  std::vector<RealizedFont> fonts;

  ~PrinterDc() {
    if (core) FreeLibrary(core);
    if (config) FreeLibrary(config);
    if (printer) ClosePrinter(printer);
  }
};

std::shared_ptr<PrinterDc> Find(HDC h);
// True inside a page; else false with ERROR_INVALID_PRINTER_STATE.
bool Drawable(const std::shared_ptr<PrinterDc>& dc);
// Hands one drawing call to the driver, or to the band journal on a banding
// surface.
BOOL Draw(PrinterDc& dc, Drawing drawing);

RectList SurfaceRect(const PrinterDc& dc);
// The clip the engine hands the driver with one drawing call over `extent`:
// a trivial one when neither the surface nor the clip region cuts the
// drawing, else the drawing's visible part as the surface and the region leave
// it (DC_RECT or DC_COMPLEX), with the region's id (the surface's without a
// region). None, with `empty`, when nothing of the drawing can show.
CLIPOBJ* ClipFor(const PrinterDc& dc, const Clip& clip, const RECTL& extent, bool* empty);
// A clip made for one call, freed after it.
struct CallClip {
  bool empty = false;  // before obj: set while obj is made
  CLIPOBJ* obj = nullptr;
  CallClip(const PrinterDc& dc, const Clip& clip, const RECTL& extent) : obj(ClipFor(dc, clip, extent, &empty)) {}
  ~CallClip() {
    if (obj) EngDeleteClip(obj);
  }
  CallClip(const CallClip&) = delete;
  CallClip& operator=(const CallClip&) = delete;
};

// A solid brush of an RGB colour, realised for the device.
BRUSHOBJ* SolidBrush(const PrinterDc& dc, COLORREF rgb);
// A brush object of the DC's for the driver (none for BS_NULL): hatches and
// pattern brushes carry their picture and colours, the driver's
// DrvRealizeBrush bound for when it asks.
BRUSHOBJ* RealizeBrush(const PrinterDc& dc, const BrushDetail& brush, COLORREF text, COLORREF bk);
// A translation of colours of `from` into the device palette.
XLATEOBJ* XlateToDevice(const PrinterDc& dc, const VLM_PALETTE& from);
BrushDetail BrushOf(const PrinterDc& dc);
FLONG FillModeOf(const PrinterDc& dc);
bool InDeviceRange(double v);
// A point of logical units in device pixels.
POINT ToDevice(const XFORM& m, double x, double y);
// A rectangle of logical units in device pixels (the box of its turned
// corners under a turning world transform).
RECTL DeviceBox(const PrinterDc& dc, int left, int top, int right, int bottom);

// One blit as the engine hands it on: the destination as GDI passes it
// (reversed when mirrored), the source rectangle in the picture's rows from
// the top, the ternary raster operation and the DC's brush and stretch mode.
struct SourceImage;
struct BlitCall {
  std::shared_ptr<const SourceImage> source;  // none: a pattern blit
  RECTL dest{};
  RECTL from{};
  ULONG rop3 = 0xCC;
  BrushDetail brush;
  COLORREF text = 0, bk = 0xFFFFFF;
  bool hasBrush = false;
  int stretchMode = BLACKONWHITE;
  FLOAT miterLimit = 10.0f;
  Clip clip;
};
// A blit with the DC's brush, or a solid brush of `colour` when given.
BOOL Blit(PrinterDc& dc, BlitCall call, const COLORREF* colour = nullptr);
// The DC's clip combined with `region` (none with RGN_COPY: no clip).
int CombineClip(PrinterDc& dc, const RectList* region, int mode);

}  // namespace vlmplat::gdi::printer
