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
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <vlmplat/gdifont.h>

#include "base/internal.h"
#include "gdi/display_internal.h"
#include "gdi/obj_internal.h"
#include "gdi/printer_dc_internal.h"
#include "spooler/job_table.h"

namespace vlmplat::gdi::printer {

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
  e->surfaceClipUniq = NextObjectUniq();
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

RectList SurfaceRect(const PrinterDc& dc) {
  return RectList{RECTL{0, 0, dc.dev.so->sizlBitmap.cx, dc.dev.so->sizlBitmap.cy}};
}

Clip NewClip(RectList rects) { return std::make_shared<const ClipRegion>(ClipRegion{std::move(rects), NextObjectUniq()}); }

CLIPOBJ* ClipFor(const PrinterDc& dc, const Clip& clip, const RECTL& extent, bool* empty) {
  RectList cut = IntersectRects(SurfaceRect(dc), RectList{extent});
  if (clip && !cut.empty()) cut = IntersectRects(clip->rects, cut);
  *empty = cut.empty();
  if (*empty) return nullptr;
  // Trivial only when neither the surface nor the DC's clip cuts the drawing:
  // a driver draws a trivial clip to the whole page, past the surface's edge.
  CLIPOBJ* obj = cut.size() == 1 && std::memcmp(&cut[0], &extent, sizeof(RECTL)) == 0
                     ? VlmCreateClipTrivial(&cut[0])
                     : VlmCreateClipRects(cut.data(), ULONG(cut.size()));
  // Every call under the same region carries the region's id, as the engine
  // keeps one clip object for a DC until its clip changes.
  if (obj) obj->iUniq = clip ? clip->uniq : dc.dev.surfaceClipUniq;
  return obj;
}

BRUSHOBJ* SolidBrush(const PrinterDc& dc, COLORREF rgb) {
  PFN_DrvRealizeBrush realize = nullptr;
  dc.hooks.Find(INDEX_DrvRealizeBrush, &realize);
  rgb &= 0xFFFFFF;
  BRUSHOBJ* b = VlmCreateSolidBrush(dc.dev.rgbToDevice ? XLATEOBJ_iXlate(dc.dev.rgbToDevice, rgb) : 0, rgb);
  if (b && realize) VlmBindBrush(b, realize, dc.dev.so);
  return b;
}

XLATEOBJ* XlateToDevice(const PrinterDc& dc, const VLM_PALETTE& from) {
  ULONG mode = 0, count = 0;
  FLONG masks[3] = {};
  std::vector<ULONG> colours(256, 0);
  if (!dc.dev.palette || !VlmGdiGetPalette(dc.dev.palette, &mode, masks, colours.data(), 256, &count)) return nullptr;
  VLM_PALETTE device{mode, std::min<ULONG>(count, 256), colours.data(), masks[0], masks[1], masks[2]};
  return VlmCreateXlate(&from, &device);
}

BRUSHOBJ* RealizeBrush(const PrinterDc& dc, const BrushDetail& detail, COLORREF text, COLORREF bk) {
  const LOGBRUSH& lb = detail.brush;
  if (lb.lbStyle == BS_NULL) return nullptr;
  if (lb.lbStyle == BS_SOLID) return SolidBrush(dc, lb.lbColor);
  const PatternPicture* pattern = detail.pattern.get();
  if (lb.lbStyle != BS_HATCHED && !pattern) return nullptr;
  // A hatch's lines are its 1 bits; a monochrome pattern's 0 bits take the
  // text colour.
  ULONG two[2] = {bk & 0xFFFFFF, (lb.lbStyle == BS_HATCHED ? lb.lbColor : bk) & 0xFFFFFF};
  if (lb.lbStyle != BS_HATCHED) two[0] = text & 0xFFFFFF;
  VLM_PALETTE from{PAL_INDEXED, 2, two, 0, 0, 0};
  if (pattern && !pattern->colours.empty())
    from = VLM_PALETTE{PAL_INDEXED, ULONG(pattern->colours.size()), const_cast<ULONG*>(pattern->colours.data()), 0, 0, 0};
  else if (pattern && pattern->format != BMF_1BPP)
    from = VLM_PALETTE{PAL_BGR, 0, nullptr, 0, 0, 0};
  XLATEOBJ* xlate = XlateToDevice(dc, from);
  if (!xlate) return nullptr;
  BRUSHOBJ* brush = nullptr;
  if (lb.lbStyle == BS_HATCHED) {
    brush = VlmCreateHatchBrush(ULONG(lb.lbHatch), xlate);
  } else {
    HBITMAP bitmap = EngCreateBitmap(SIZEL{pattern->width, pattern->height}, pattern->stride, pattern->format,
                                     BMF_TOPDOWN, const_cast<BYTE*>(pattern->bits.data()));
    SURFOBJ* so = bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
    if (so) brush = VlmCreatePatternBrush(so, nullptr, xlate);
    if (so) EngUnlockSurface(so);
    if (bitmap) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  VlmDeleteXlate(xlate);
  PFN_DrvRealizeBrush realize = nullptr;
  dc.hooks.Find(INDEX_DrvRealizeBrush, &realize);
  if (brush && realize) VlmBindBrush(brush, realize, dc.dev.so);
  return brush;
}

// The line attributes the engine hands the driver for a pen: a geometric
// pen's width, end cap, join and miter limit; the dashes of the standard
// styles in style steps (cosmetic) or pen widths (geometric), a user style's
// as given. An old-style pen wider than a pixel is geometric, round and solid.
struct LineOfPen {
  LINEATTRS attrs{};
  std::vector<FLOAT_LONG> style;

  LineOfPen(const PenDetail& pen, FLOAT miterLimit) {
    const LONG width = std::max<LONG>(pen.pen.lopnWidth.x, 1);
    const bool geometric = pen.extended ? (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC : width > 1;
    const DWORD line = pen.extended ? pen.style & PS_STYLE_MASK : pen.pen.lopnStyle;
    std::vector<LONG> lengths;
    switch (line) {
      case PS_DASH: lengths = {3, 1}; break;
      case PS_DOT: case PS_ALTERNATE: lengths = {1, 1}; break;
      case PS_DASHDOT: lengths = {3, 1, 1, 1}; break;
      case PS_DASHDOTDOT: lengths = {3, 1, 1, 1, 1, 1}; break;
      case PS_USERSTYLE: lengths.assign(pen.dashes.begin(), pen.dashes.end()); break;
      default: break;
    }
    if (!pen.extended && geometric) lengths.clear();
    for (LONG len : lengths) {
      FLOAT_LONG entry;
      if (geometric) entry.e = line == PS_USERSTYLE ? FLOAT(len) : FLOAT(len) * FLOAT(width);
      else entry.l = len;
      style.push_back(entry);
    }
    ULONG join = JOIN_ROUND, cap = ENDCAP_ROUND;
    if (geometric && pen.extended) {
      join = (pen.style & PS_JOIN_MASK) == PS_JOIN_MITER ? JOIN_MITER
             : (pen.style & PS_JOIN_MASK) == PS_JOIN_BEVEL ? JOIN_BEVEL
                                                            : JOIN_ROUND;
      cap = (pen.style & PS_ENDCAP_MASK) == PS_ENDCAP_FLAT ? ENDCAP_BUTT
            : (pen.style & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE
                                                               : ENDCAP_ROUND;
    }
    const FLONG flags = (geometric ? LA_GEOMETRIC : 0) | (line == PS_ALTERNATE ? LA_ALTERNATE : 0);
    VlmInitLineAttrs(&attrs, flags, join, cap, FLOAT(geometric ? width : 1), miterLimit,
                     style.empty() ? nullptr : style.data(), ULONG(style.size()));
  }
};

// Plays one drawing call through the driver's path hooks, as the engine does:
// the pen and brush realised for the device, the clip of the call's extent
// on the surface; nothing when it lies wholly outside.
bool PlayPath(const PrinterDc& dc, const PathCall& call) {
  SURFOBJ* so = dc.dev.so;
  CallClip clip(dc, call.clip, call.extent);
  if (clip.empty) return true;
  StrokePathFn stroke = nullptr;
  FillPathFn fill = nullptr;
  StrokeAndFillPathFn both = nullptr;
  dc.hooks.Find(INDEX_DrvStrokePath, &stroke);
  dc.hooks.Find(INDEX_DrvFillPath, &fill);
  dc.hooks.Find(INDEX_DrvStrokeAndFillPath, &both);
  const bool pen = call.pen.pen.lopnStyle != PS_NULL, brush = call.brush.brush.lbStyle != BS_NULL;
  PATHOBJ* path = VlmCreatePath(call.points.data(), call.kinds.data(), ULONG(call.points.size()));
  BRUSHOBJ* penBrush = pen ? SolidBrush(dc, call.pen.pen.lopnColor) : nullptr;
  BRUSHOBJ* fillBrush = brush ? RealizeBrush(dc, call.brush, call.text, call.bk) : nullptr;
  LineOfPen line(call.pen, call.miterLimit);
  POINTL origin{0, 0};
  // The background mix leaves a hatch's gaps alone in the transparent mode.
  const bool hatch = call.brush.brush.lbStyle == BS_HATCHED;
  const MIX mix = MIX(call.rop2) | MIX(hatch && call.transparent ? R2_NOP : call.rop2) << 8;
  bool ok = path && clip.obj && (!pen || penBrush) && (!brush || fillBrush);
  if (ok && pen && brush && both)
    ok = both(so, path, clip.obj, dc.dev.identity, penBrush, &line.attrs, fillBrush, &origin, mix, call.fill);
  else if (ok && pen && stroke)
    ok = stroke(so, path, clip.obj, dc.dev.identity, penBrush, &origin, &line.attrs, MIX(call.rop2) | MIX(call.rop2) << 8);
  else if (ok && brush && fill)
    ok = fill(so, path, clip.obj, fillBrush, &origin, mix, call.fill);
  if (fillBrush) VlmDeleteBrush(fillBrush);
  if (penBrush) VlmDeleteBrush(penBrush);
  if (path) EngDeletePath(path);
  return ok;
}

PenDetail PenOf(const PrinterDc& dc) {
  PenDetail pen;
  if (!dc.s.pen || !PenDetailOf(dc.s.pen, &pen)) pen = PenDetail{LOGPEN{PS_SOLID, POINT{1, 0}, 0}, 0, false, {}};
  return pen;
}

BrushDetail BrushOf(const PrinterDc& dc) {
  BrushDetail brush;
  if (!dc.s.brush || !BrushDetailOf(dc.s.brush, &brush)) brush = BrushDetail{LOGBRUSH{BS_SOLID, 0xFFFFFF, 0}, nullptr};
  return brush;
}

// A path call with the DC's fill mode, colours, mix and miter limit.
PathCall CallOf(const PrinterDc& dc) {
  PathCall call{};
  call.fill = FillModeOf(dc);
  call.text = dc.s.text;
  call.bk = dc.s.bk;
  call.transparent = dc.s.bkMode == TRANSPARENT;
  call.rop2 = dc.s.rop2;
  call.miterLimit = dc.s.miterLimit;
  return call;
}

FLONG FillModeOf(const PrinterDc& dc) { return dc.s.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE; }

bool InDeviceRange(double v) { return v >= -134217727.0 && v <= 134217727.0; }

BOOL Draw(PrinterDc& dc, Drawing drawing) {
  if (dc.dev.banding) {
    dc.journal.push_back(std::move(drawing));
    return TRUE;
  }
  return drawing(dc) ? TRUE : FALSE;
}

// Hands one path call on, its extent taken from its points and widened by
// the pen.
BOOL Emit(PrinterDc& dc, PathCall call) {
  if (call.points.empty()) return TRUE;
  call.extent = RECTL{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
  for (const POINTFIX& p : call.points) {
    const LONG x = p.x >> 4, y = p.y >> 4;
    call.extent.left = std::min(call.extent.left, x);
    call.extent.top = std::min(call.extent.top, y);
    call.extent.right = std::max(call.extent.right, x + 1);
    call.extent.bottom = std::max(call.extent.bottom, y + 1);
  }
  // A miter join may reach the limit's share of the width beyond a corner.
  const bool miter = call.pen.extended && (call.pen.style & PS_TYPE_MASK) == PS_GEOMETRIC &&
                     (call.pen.style & PS_JOIN_MASK) == PS_JOIN_MITER;
  const LONG width = call.pen.pen.lopnWidth.x;
  const LONG half = call.pen.pen.lopnStyle == PS_NULL ? 1
                    : miter ? LONG(std::ceil(width * double(call.miterLimit) / 2)) + 1
                            : width / 2 + 1;
  call.extent = RECTL{call.extent.left - half, call.extent.top - half, call.extent.right + half, call.extent.bottom + half};
  call.clip = dc.s.clip;
  return Draw(dc, [call = std::move(call)](const PrinterDc& d) { return PlayPath(d, call); });
}

bool Drawable(const std::shared_ptr<PrinterDc>& dc) {
  if (!dc) return false;
  if (dc->stage != Stage::InPage) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return false;
  }
  return true;
}

enum class Figure { Open, Closed, Bezier };

// A figure of the application's points through the DC's world transform,
// drawn with the pen alone (open figure, Béziers) or with pen and brush
// (closed); in a path bracket it joins the path instead. `fromCursor`: the
// first point is the current position, where the path's open figure goes on.
BOOL DrawFigure(HDC h, const POINT* points, int count, Figure figure, const BYTE* types = nullptr,
                bool fromCursor = false) {
  const bool closed = figure == Figure::Closed;
  auto dc = Find(h);
  if (!dc || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Drawable(dc)) return FALSE;
  std::vector<POINTFIX> fixed;
  std::vector<BYTE> kinds;
  const XFORM& m = dc->s.world;
  for (int i = 0; i < count; ++i) {
    const double x = points[i].x * double(m.eM11) + points[i].y * double(m.eM21) + m.eDx;
    const double y = points[i].x * double(m.eM12) + points[i].y * double(m.eM22) + m.eDy;
    if (!InDeviceRange(x) || !InDeviceRange(y)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    fixed.push_back(POINTFIX{LTOFX(LONG(std::lround(x))), LTOFX(LONG(std::lround(y)))});
    kinds.push_back(types                        ? types[i]
                    : i == 0                     ? PT_MOVETO
                    : figure == Figure::Bezier   ? PT_BEZIERTO
                    : (closed && i == count - 1) ? (PT_LINETO | PT_CLOSEFIGURE)
                                                 : PT_LINETO);
  }
  if (dc->path.state == OpenPath::State::Open) {
    // A figure drawn on from the current position continues the path's open
    // figure there, as LineTo, PolyBezierTo and PolyDraw do in a path
    // bracket: one figure, one subpath for the device, until it is closed
    // or a move starts another.
    OpenPath& path = dc->path;
    if ((fromCursor || (!types && !closed)) && !path.moved && !path.kinds.empty() &&
        !(path.kinds.back() & PT_CLOSEFIGURE) && path.points.back().x == fixed[0].x &&
        path.points.back().y == fixed[0].y) {
      fixed.erase(fixed.begin());
      kinds.erase(kinds.begin());
    }
    path.points.insert(path.points.end(), fixed.begin(), fixed.end());
    path.kinds.insert(path.kinds.end(), kinds.begin(), kinds.end());
    path.moved = false;
    return TRUE;
  }
  PathCall call = CallOf(*dc);
  call.pen = PenOf(*dc);
  call.brush = closed ? BrushOf(*dc) : BrushDetail{LOGBRUSH{BS_NULL, 0, 0}, nullptr};
  call.points = std::move(fixed);
  call.kinds = std::move(kinds);
  return Emit(*dc, std::move(call));
}

// The selected font without its turn, on a display DC of its own, for the
// metrics, extents and glyph outlines of the printer DC's text.
// The face that characters a font lacks are drawn from, as Windows links its
// fonts: the Japanese face the display links to as well, so that a page
// prints what a preview shows.
constexpr char16_t kLinkedFace[] = u"IPAPGothic";

// Whether characters a font lacks come from the linked face: not for a
// symbol font, nor for the linked face itself.
bool Links(const LOGFONTW& lf) { return lf.lfCharSet != SYMBOL_CHARSET && !EqualsNoCase(lf.lfFaceName, kLinkedFace); }

// The linked face in the place of `lf`'s face.
LOGFONTW LinkedFont(const LOGFONTW& lf) {
  LOGFONTW linked = lf;
  std::memset(linked.lfFaceName, 0, sizeof linked.lfFaceName);
  std::memcpy(linked.lfFaceName, kLinkedFace, sizeof kLinkedFace);
  linked.lfCharSet = SHIFTJIS_CHARSET;
  return linked;
}

class MeasuringDc {
 public:
  explicit MeasuringDc(const PrinterDc& dc) : dc_(CreateCompatibleDC(nullptr)) {
    if (!dc_) return;
    if (dc.s.font && GetObjectW(dc.s.font, sizeof lf_, &lf_) == int(sizeof lf_)) {
      escapement_ = lf_.lfEscapement;
      lf_.lfEscapement = lf_.lfOrientation = 0;
      font_ = CreateFontIndirectW(&lf_);
      if (font_) old_ = SelectObject(dc_, font_);
    }
  }
  ~MeasuringDc() {
    if (font_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
    if (linked_) DeleteObject(linked_);
    if (dc_) DeleteDC(dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  HDC get() const { return dc_; }
  LONG escapement() const { return escapement_; }
  // Selects the linked face (`on`) or the font's own; false when the linked
  // face cannot be made.
  bool UseLinked(bool on) {
    if (!font_) return !on;
    if (on && !linked_) {
      const LOGFONTW linked = LinkedFont(lf_);
      linked_ = CreateFontIndirectW(&linked);
      if (!linked_) return false;
    }
    SelectObject(dc_, on ? linked_ : font_);
    return true;
  }
  // Whether a character comes from the linked face: one beyond ASCII that
  // the font's face has no glyph for.
  bool LinkedChar(WCHAR c) const {
    if (!font_ || c < 0x80 || !Links(lf_)) return false;
    WORD index = 0;
    return GetGlyphIndicesW(dc_, &c, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index == 0xFFFF;
  }

 private:
  HDC dc_;
  LOGFONTW lf_{};
  HFONT font_ = nullptr, linked_ = nullptr;
  HGDIOBJ old_ = nullptr;
  LONG escapement_ = 0;
};

double FixedValue(const FIXED& f) { return f.value + f.fract / 65536.0; }

// Where a text's baseline starts from its reference point under the DC's
// alignment: `along` the turned baseline and `up` from it (logical units),
// with the turn's cosine and sine.
struct Baseline {
  double c, s, along, up;
};

Baseline BaselineOf(const PrinterDc& dc, LONG escapement, LONG width, const TEXTMETRICW& tm) {
  const double angle = escapement / 10.0 * 3.14159265358979323846 / 180.0;
  Baseline b{std::cos(angle), std::sin(angle), 0, 0};
  if ((dc.s.align & TA_CENTER) == TA_CENTER) b.along = -width / 2.0;
  else if (dc.s.align & TA_RIGHT) b.along = -width;
  if ((dc.s.align & TA_BASELINE) == TA_BASELINE) b.up = 0;
  else if (dc.s.align & TA_BOTTOM) b.up = tm.tmDescent;
  else b.up = -tm.tmAscent;
  return b;
}

// The outlines of a text's glyphs as closed figures in device pixels: the
// reference point placed by the alignment, the baseline turned by the font's
// escapement, quadratic splines flattened.
bool TextFigures(const PrinterDc& dc, int x, int y, LPCWSTR text, UINT count, std::vector<POINTFIX>* points,
                 std::vector<BYTE>* kinds) {
  MeasuringDc measure(dc);
  if (!measure.get()) return false;
  TEXTMETRICW tm{};
  SIZE extent{};
  if (!GetTextMetricsW(measure.get(), &tm) || !GetTextExtentPoint32W(measure.get(), text, int(count), &extent))
    return false;
  const Baseline b = BaselineOf(dc, measure.escapement(), extent.cx, tm);
  const double c = b.c, s = b.s;
  double along = b.along;
  const double up = b.up;
  const XFORM& m = dc.s.world;
  const double rx = x * double(m.eM11) + y * double(m.eM21) + m.eDx, ry = x * double(m.eM12) + y * double(m.eM22) + m.eDy;
  bool ok = true;
  auto put = [&](double u, double v, BYTE kind) {
    const double px = rx + u * c - v * s, py = ry - u * s - v * c;
    if (!InDeviceRange(px) || !InDeviceRange(py)) {
      ok = false;
      return;
    }
    points->push_back(POINTFIX{LONG(std::lround(px * 16)), LONG(std::lround(py * 16))});
    kinds->push_back(kind);
  };
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  std::vector<BYTE> buffer;
  for (UINT i = 0; i < count && ok; ++i) {
    GLYPHMETRICS gm{};
    // A character the face lacks is outlined in the linked face, as it is
    // drawn outside a path.
    const bool linked = measure.LinkedChar(text[i]);
    if (linked && !measure.UseLinked(true)) return false;
    DWORD size = GetGlyphOutlineW(measure.get(), text[i], GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size != GDI_ERROR && size > 0) {
      buffer.assign(size, 0);
      size = GetGlyphOutlineW(measure.get(), text[i], GGO_NATIVE, &gm, size, buffer.data(), &identity);
    }
    if (linked) measure.UseLinked(false);
    if (size == GDI_ERROR) return false;
    if (size > 0) {
      size_t at = 0;
      while (at + sizeof(TTPOLYGONHEADER) <= size && ok) {
        TTPOLYGONHEADER head;
        std::memcpy(&head, buffer.data() + at, sizeof head);
        if (head.cb < sizeof head || at + head.cb > size) return false;
        const size_t end = at + head.cb;
        double cx = FixedValue(head.pfxStart.x), cy = FixedValue(head.pfxStart.y);
        put(along + cx, up + cy, PT_MOVETO);
        const size_t first = kinds->size() - 1;
        size_t p = at + sizeof head;
        while (p + 4 <= end && ok) {
          WORD type, n;
          std::memcpy(&type, buffer.data() + p, 2);
          std::memcpy(&n, buffer.data() + p + 2, 2);
          if (p + 4 + size_t(n) * sizeof(POINTFX) > end) return false;
          if (n == 0) {
            p += 4;
            continue;
          }
          std::vector<std::pair<double, double>> q(n);
          for (WORD k = 0; k < n; ++k) {
            POINTFX f;
            std::memcpy(&f, buffer.data() + p + 4 + k * sizeof(POINTFX), sizeof f);
            q[k] = {FixedValue(f.x), FixedValue(f.y)};
          }
          if (type == TT_PRIM_LINE) {
            for (auto& [qx, qy] : q) put(along + qx, up + qy, PT_LINETO), cx = qx, cy = qy;
          } else {
            // Off-curve points with implied on-curve midpoints; the last point is on the curve.
            for (WORD k = 0; k + 1 < n || k == 0; ++k) {
              const auto [ox, oy] = q[k];
              const auto [ex, ey] = k + 2 < n ? std::pair{(ox + q[k + 1].first) / 2, (oy + q[k + 1].second) / 2}
                                               : (n >= 2 ? q[n - 1] : q[0]);
              for (int step = 1; step <= 6; ++step) {
                const double t = step / 6.0, a = (1 - t) * (1 - t), b = 2 * t * (1 - t), d = t * t;
                put(along + a * cx + b * ox + d * ex, up + a * cy + b * oy + d * ey, PT_LINETO);
              }
              cx = ex, cy = ey;
              if (n < 2) break;
            }
          }
          p += 4 + size_t(n) * sizeof(POINTFX);
        }
        if (ok && kinds->size() > first + 1) kinds->back() |= PT_CLOSEFIGURE;
        at = end;
      }
    }
    along += gm.gmCellIncX;
  }
  return ok;
}


using TextOutFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
using DestroyFontFn = void (*)(FONTOBJ*);

std::atomic<ULONG> g_fontUniq{0};

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameXform(const XFORM& a, const XFORM& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

LOGFONTW SelectedFont(const PrinterDc& dc) {
  LOGFONTW lf{};
  if (dc.s.font && GetObjectW(dc.s.font, sizeof lf, &lf) == int(sizeof lf)) return lf;
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  return lf;
}

// The driver hears of each realisation's end before the engine frees it.
void DropFonts(PrinterDc& dc) {
  DestroyFontFn destroy = nullptr;
  dc.hooks.Find(INDEX_DrvDestroyFont, &destroy);
  for (RealizedFont& f : dc.fonts) {
    if (destroy) destroy(f.obj);
    VlmDeleteFontObject(f.obj);
  }
  dc.fonts.clear();
}

// The device's realisation of the selected font: a TrueType font object whose
// transform takes the face's units to device pixels, at the em height of the
// logical font, turned counter-clockwise by its escapement and then through
// the world transform. None with the last error when it cannot be made (no
// descriptor or memory for its file among the causes).
// `mayDrop` false keeps every realisation made so far (one a run in the
// making still holds).
const RealizedFont* RealizeFont(PrinterDc& dc, const LOGFONTW& lf, bool mayDrop) {
  for (const RealizedFont& f : dc.fonts)
    if (SameFont(f.lf, lf) && SameXform(f.world, dc.s.world)) return &f;
  // An application that makes a new font for every line would otherwise
  // keep a realisation of each: the oldest go once the page is played.
  if (mayDrop && dc.fonts.size() >= 64 && dc.journal.empty()) DropFonts(dc);
  std::u16string face;
  LONG em = 0;
  if (!PrinterFontOf(lf, &face, &em)) return nullptr;
  const BOOL bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  VLM_FONTOBJ_DESC d{0, FO_TYPE_TRUETYPE, ++g_fontUniq, nullptr, XFORML{1, 0, 0, 1, 0, 0},
                     reinterpret_cast<const WCHAR*>(face.c_str()), bold, italic};
  FONTOBJ* probe = VlmCreateFontObject(&d);
  if (!probe) return nullptr;
  const IFIMETRICS* ifi = FONTOBJ_pifi(probe);
  const double units = ifi && ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 2048;
  VlmDeleteFontObject(probe);
  if (!ifi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const double angle = lf.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
  const double k = std::max<LONG>(em, 1) / units, c = std::cos(angle) * k, sn = std::sin(angle) * k;
  const XFORM& w = dc.s.world;
  const double f11 = c, f12 = -sn, f21 = sn, f22 = c;
  d.xform = XFORML{FLOAT(f11 * w.eM11 + f12 * w.eM21), FLOAT(f11 * w.eM12 + f12 * w.eM22),
                   FLOAT(f21 * w.eM11 + f22 * w.eM21), FLOAT(f21 * w.eM12 + f22 * w.eM22), 0, 0};
  RealizedFont f;
  f.lf = lf;
  f.world = dc.s.world;
  f.codePage = lf.lfCharSet == SYMBOL_CHARSET ? 42 : lf.lfCharSet == SHIFTJIS_CHARSET ? 932 : 1252;
  f.obj = VlmCreateFontObject(&d);
  if (!f.obj) return nullptr;
  if (IFIMETRICS* own = FONTOBJ_pifi(f.obj))
    if (lf.lfCharSet == SYMBOL_CHARSET || lf.lfCharSet == SHIFTJIS_CHARSET) own->jWinCharSet = lf.lfCharSet;
  dc.fonts.push_back(f);
  return &dc.fonts.back();
}

const RealizedFont* RealizeFont(PrinterDc& dc) { return RealizeFont(dc, SelectedFont(dc), true); }

// A stretch of a text drawn from one face.
struct TextPiece {
  UINT begin, end;
  bool linked;
};

// The stretches of `text` by face: characters beyond ASCII that the face of
// `run` has no glyph for go to the linked face. One unlinked piece when the
// face has every character (or is a symbol or printer font).
std::vector<TextPiece> PiecesByFace(const LOGFONTW& lf, const STROBJ* run, LPCWSTR text, UINT count) {
  const bool links = Links(lf);
  std::vector<TextPiece> pieces;
  for (UINT i = 0; i < count; ++i) {
    const bool linked = links && text[i] >= 0x80 && run->pgp[i].hg == 0;
    if (pieces.empty() || pieces.back().linked != linked)
      pieces.push_back(TextPiece{i, i + 1, linked});
    else
      pieces.back().end = i + 1;
  }
  return pieces;
}


POINT ToDevice(const XFORM& m, double x, double y) {
  return POINT{LONG(std::lround(x * double(m.eM11) + y * double(m.eM21) + m.eDx)),
               LONG(std::lround(x * double(m.eM12) + y * double(m.eM22) + m.eDy))};
}

// A run of glyphs as the engine hands it to DrvTextOut.
struct TextCall {
  std::shared_ptr<STROBJ> run;
  FONTOBJ* font = nullptr;
  RECTL extent{};
  RECTL opaque{};
  bool hasOpaque = false;
  COLORREF fore = 0, back = 0;
  Clip clip;
};

bool PlayText(const PrinterDc& dc, const TextCall& call) {
  CallClip clip(dc, call.clip, call.extent);
  if (clip.empty) return true;
  TextOutFn textOut = nullptr;
  dc.hooks.Find(INDEX_DrvTextOut, &textOut);
  if (!textOut) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  BRUSHOBJ* fore = SolidBrush(dc, call.fore);
  BRUSHOBJ* back = SolidBrush(dc, call.back);
  bool ok = clip.obj && fore && back;
  if (ok) {
    RECTL opaque = call.opaque;
    POINTL origin{0, 0};
    constexpr MIX kCopy = R2_COPYPEN | R2_COPYPEN << 8, kTransparent = R2_COPYPEN | R2_NOP << 8;
    ok = textOut(dc.dev.so, call.run.get(), call.font, clip.obj, nullptr, call.hasOpaque ? &opaque : nullptr, fore,
                 back, &origin, call.hasOpaque ? kCopy : kTransparent);
  }
  if (fore) VlmDeleteBrush(fore);
  if (back) VlmDeleteBrush(back);
  return ok;
}

// Text outside a path bracket: a run of the realised font's glyphs at the
// reference point placed by the alignment, with the background box when the
// background mode is opaque (or the ETO_OPAQUE rectangle), the text colour as
// the foreground brush.
BOOL TextRun(PrinterDc& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  SetLastError(ERROR_SUCCESS);
  const RealizedFont* font = RealizeFont(dc);
  if (!font) return FALSE;
  MeasuringDc measure(dc);
  TEXTMETRICW tm{};
  SIZE extent{};
  if (!measure.get() || !GetTextMetricsW(measure.get(), &tm) ||
      !GetTextExtentPoint32W(measure.get(), text, int(count), &extent)) {
    if (!IsShortageError(GetLastError())) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dx) {
    extent.cx = 0;
    for (UINT i = 0; i < count; ++i) extent.cx += dx[i];
  }
  const Baseline b = BaselineOf(dc, measure.escapement(), extent.cx, tm);
  const double c = b.c, s = b.s, along = b.along, up = b.up;
  // Logical units along the turned baseline (u) and up from it (v).
  auto at = [&](double u, double v) { return ToDevice(dc.s.world, x + u * c - v * s, y - u * s - v * c); };
  const POINT start = at(along, up);
  if (!InDeviceRange(start.x) || !InDeviceRange(start.y)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  STROBJ* made = VlmCreateStrObj(font->obj, text, count, POINTL{start.x, start.y}, font->codePage);
  if (!made) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  TextCall call;
  call.run = std::shared_ptr<STROBJ>(made, VlmDeleteStrObj);
  const std::vector<TextPiece> pieces = PiecesByFace(font->lf, made, text, count);
  if (dx) {
    // The application's advances replace the font's.
    double u = along;
    for (UINT i = 0; i < count; ++i) {
      const POINT p = at(u, up);
      made->pgp[i].ptl = POINTL{p.x, p.y};
      u += dx[i];
    }
    made->flAccel &= ~FLONG(SO_FLAG_DEFAULT_PLACEMENT);
  }
  call.font = font->obj;
  call.fore = dc.s.text;
  call.back = dc.s.bk;
  call.extent = made->rclBkGround;
  if ((options & ETO_OPAQUE) && rect) {
    const POINT a = ToDevice(dc.s.world, rect->left, rect->top), b = ToDevice(dc.s.world, rect->right, rect->bottom);
    call.opaque = RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    call.hasOpaque = true;
  } else if (dc.s.bkMode == OPAQUE) {
    call.opaque = made->rclBkGround;
    call.hasOpaque = true;
  }
  if (call.hasOpaque)
    call.extent = RECTL{std::min(call.extent.left, call.opaque.left), std::min(call.extent.top, call.opaque.top),
                        std::max(call.extent.right, call.opaque.right),
                        std::max(call.extent.bottom, call.opaque.bottom)};
  call.clip = dc.s.clip;
  if ((options & ETO_CLIPPED) && rect) {
    const POINT a = ToDevice(dc.s.world, rect->left, rect->top), b = ToDevice(dc.s.world, rect->right, rect->bottom);
    const RectList box{RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}};
    call.clip = NewClip(IntersectRects(dc.s.clip ? dc.s.clip->rects : SurfaceRect(dc), box));
  }
  if (pieces.size() <= 1 && (pieces.empty() || !pieces[0].linked))
    return Draw(dc, [call = std::move(call)](const PrinterDc& d) { return PlayText(d, call); });
  // Characters the face lacks, however many or few of the run they are: each
  // stretch of one face is a run of its own, drawn in the face that has its
  // characters, at the place the display's measure gives it (or the
  // application's advances put its characters), the first carrying the
  // background box.
  const FONTOBJ* own = font->obj;
  const ULONG ownCodePage = font->codePage;
  const RealizedFont* linkedFont = RealizeFont(dc, LinkedFont(font->lf), false);
  if (!linkedFont) return FALSE;
  const TextCall whole = call;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const TextPiece& piece = pieces[k];
    SIZE before{};
    if (!dx && piece.begin > 0 && !GetTextExtentPoint32W(measure.get(), text, int(piece.begin), &before)) return FALSE;
    const POINT at0 = dx ? POINT{made->pgp[piece.begin].ptl.x, made->pgp[piece.begin].ptl.y} : at(along + before.cx, up);
    FONTOBJ* obj = piece.linked ? linkedFont->obj : const_cast<FONTOBJ*>(own);
    STROBJ* part = VlmCreateStrObj(obj, text + piece.begin, piece.end - piece.begin, POINTL{at0.x, at0.y},
                                   piece.linked ? linkedFont->codePage : ownCodePage);
    if (!part) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    if (dx) {
      for (UINT i = piece.begin; i < piece.end; ++i) part->pgp[i - piece.begin].ptl = made->pgp[i].ptl;
      part->flAccel &= ~FLONG(SO_FLAG_DEFAULT_PLACEMENT);
    }
    TextCall one = whole;
    one.run = std::shared_ptr<STROBJ>(part, VlmDeleteStrObj);
    one.font = obj;
    one.extent = part->rclBkGround;
    one.hasOpaque = whole.hasOpaque && k == 0;
    if (one.hasOpaque)
      one.extent = RECTL{std::min(one.extent.left, one.opaque.left), std::min(one.extent.top, one.opaque.top),
                         std::max(one.extent.right, one.opaque.right), std::max(one.extent.bottom, one.opaque.bottom)};
    if (!Draw(dc, [one = std::move(one)](const PrinterDc& d) { return PlayText(d, one); })) return FALSE;
  }
  return TRUE;
}

}  // namespace vlmplat::gdi::printer

namespace vlmplat::gdi {

using namespace printer;

bool IsPrinterDC(HDC h) { return Dcs().Get(h) != nullptr; }

HGDIOBJ SelectPrinterObject(HDC h, HGDIOBJ object) {
  auto dc = Find(h);
  if (!dc) return nullptr;
  const DWORD type = GetObjectType(object);
  if (type == OBJ_REGION) {
    RectList rects;
    RegionRects(static_cast<HRGN>(object), &rects);
    return reinterpret_cast<HGDIOBJ>(uintptr_t(CombineClip(*dc, &rects, RGN_COPY)));
  }
  HGDIOBJ* slot = type == OBJ_PEN     ? &dc->s.pen
                  : type == OBJ_BRUSH ? &dc->s.brush
                  : type == OBJ_FONT  ? &dc->s.font
                                      : nullptr;
  if (!slot) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ old = *slot ? *slot : GetStockObject(type == OBJ_PEN ? BLACK_PEN : type == OBJ_BRUSH ? WHITE_BRUSH : SYSTEM_FONT);
  *slot = object;
  return old;
}

BOOL PrinterMoveTo(HDC h, int x, int y, LPPOINT previous) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.cursor;
  dc->s.cursor = POINT{x, y};
  if (dc->path.state == OpenPath::State::Open) dc->path.moved = true;
  return TRUE;
}

BOOL PrinterLineTo(HDC h, int x, int y) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  const POINT line[2] = {dc->s.cursor, POINT{x, y}};
  if (!DrawFigure(h, line, 2, Figure::Open, nullptr, true)) return FALSE;
  dc->s.cursor = POINT{x, y};
  return TRUE;
}

BOOL PrinterPolyline(HDC h, const POINT* points, int count) { return DrawFigure(h, points, count, Figure::Open); }
BOOL PrinterPolygon(HDC h, const POINT* points, int count) { return DrawFigure(h, points, count, Figure::Closed); }

BOOL PrinterRectangle(HDC h, int left, int top, int right, int bottom) {
  // GDI draws the rectangle one pixel short of its right and bottom edges.
  const POINT corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  return DrawFigure(h, corners, 4, Figure::Closed);
}

bool PrinterTextState(HDC h, PrinterTextField field, DWORD value, DWORD* previous) {
  auto dc = Find(h);
  if (!dc) return false;
  DWORD* slot = nullptr;
  DWORD scratch = 0;
  switch (field) {
    case PrinterTextField::Colour: slot = reinterpret_cast<DWORD*>(&dc->s.text); value &= 0xFFFFFF; break;
    case PrinterTextField::BkColour: slot = reinterpret_cast<DWORD*>(&dc->s.bk); value &= 0xFFFFFF; break;
    case PrinterTextField::StretchMode:
      if (value < BLACKONWHITE || value > HALFTONE) return false;
      slot = reinterpret_cast<DWORD*>(&dc->s.stretchMode);
      break;
    case PrinterTextField::BkMode:
      if (value != TRANSPARENT && value != OPAQUE) return false;
      slot = reinterpret_cast<DWORD*>(&dc->s.bkMode);
      break;
    case PrinterTextField::Align: slot = reinterpret_cast<DWORD*>(&dc->s.align); break;
    case PrinterTextField::FillMode:
      if (value != ALTERNATE && value != WINDING) return false;
      slot = reinterpret_cast<DWORD*>(&dc->s.fillMode);
      break;
    case PrinterTextField::Rop2:
      if (value < 1 || value > 16) return false;
      slot = reinterpret_cast<DWORD*>(&dc->s.rop2);
      break;
    default: slot = &scratch;
  }
  *previous = *slot;
  *slot = value;
  return true;
}

bool PrinterTextValue(HDC h, PrinterTextField field, DWORD* value) {
  auto dc = Find(h);
  if (!dc) return false;
  switch (field) {
    case PrinterTextField::Colour: *value = dc->s.text; return true;
    case PrinterTextField::BkColour: *value = dc->s.bk; return true;
    case PrinterTextField::StretchMode: *value = DWORD(dc->s.stretchMode); return true;
    case PrinterTextField::BkMode: *value = DWORD(dc->s.bkMode); return true;
    case PrinterTextField::Align: *value = dc->s.align; return true;
    case PrinterTextField::FillMode: *value = DWORD(dc->s.fillMode); return true;
    case PrinterTextField::Rop2: *value = DWORD(dc->s.rop2); return true;
  }
  return false;
}

BOOL PrinterTextMetrics(HDC h, LPTEXTMETRICW metrics) {
  auto dc = Find(h);
  if (!dc || !metrics) return FALSE;
  MeasuringDc measure(*dc);
  return measure.get() && GetTextMetricsW(measure.get(), metrics);
}

BOOL PrinterTextExtent(HDC h, LPCWSTR text, int count, SIZE* size) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  MeasuringDc measure(*dc);
  return measure.get() && GetTextExtentPoint32W(measure.get(), text, count, size);
}

UINT PrinterOutlineMetrics(HDC h, UINT size, OUTLINETEXTMETRICW* metrics) {
  auto dc = Find(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  MeasuringDc measure(*dc);
  return measure.get() ? GetOutlineTextMetricsW(measure.get(), size, metrics) : 0;
}

// Text on a printer DC reaches the driver's DrvTextOut as a run of glyphs;
// in a path bracket its glyph outlines become figures of the path.
BOOL PrinterTextOut(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  auto dc = Find(h);
  if (!dc || (count > 0 && !text) || count > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Drawable(dc)) return FALSE;
  if (dc->path.state != OpenPath::State::Open && count == 0) {
    // No text: an opaque rectangle alone is filled in the background colour.
    if (!(options & ETO_OPAQUE) || !rect) return TRUE;
    BlitCall fill;
    fill.rop3 = 0xF0;
    fill.dest = DeviceBox(*dc, rect->left, rect->top, rect->right, rect->bottom);
    const COLORREF background = dc->s.bk;
    return Blit(*dc, std::move(fill), &background);
  }
  if (dc->path.state != OpenPath::State::Open) return TextRun(*dc, x, y, options, rect, text, count, dx);
  std::vector<POINTFIX> points;
  std::vector<BYTE> kinds;
  if (!TextFigures(*dc, x, y, text, count, &points, &kinds)) {
    if (!IsShortageError(GetLastError())) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->path.points.insert(dc->path.points.end(), points.begin(), points.end());
  dc->path.kinds.insert(dc->path.kinds.end(), kinds.begin(), kinds.end());
  return TRUE;
}

BOOL PrinterPathStep(HDC h, PrinterPathStepKind step) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  OpenPath& path = dc->path;
  switch (step) {
    case PrinterPathStepKind::Begin:
      path = OpenPath{};
      path.state = OpenPath::State::Open;
      return TRUE;
    case PrinterPathStepKind::End:
      if (path.state != OpenPath::State::Open) break;
      path.state = OpenPath::State::Closed;
      return TRUE;
    case PrinterPathStepKind::Abort:
      path = OpenPath{};
      return TRUE;
    case PrinterPathStepKind::Stroke:
    case PrinterPathStepKind::Fill:
    case PrinterPathStepKind::StrokeAndFill: {
      if (path.state != OpenPath::State::Closed) break;
      if (!Drawable(dc)) return FALSE;
      PathCall call = CallOf(*dc);
      call.pen = step == PrinterPathStepKind::Fill ? PenDetail{LOGPEN{PS_NULL, POINT{0, 0}, 0}, 0, false, {}} : PenOf(*dc);
      call.brush = step == PrinterPathStepKind::Stroke ? BrushDetail{LOGBRUSH{BS_NULL, 0, 0}, nullptr} : BrushOf(*dc);
      call.points = std::move(path.points);
      call.kinds = std::move(path.kinds);
      path = OpenPath{};
      return Emit(*dc, std::move(call));
    }
  }
  SetLastError(ERROR_CAN_NOT_COMPLETE);
  return FALSE;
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
  DropFonts(*dc);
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
using namespace vlmplat::gdi::printer;

HDC VlmCreatePlaybackDC(LPCWSTR printerName, DWORD jobId, const DEVMODEW* mode) {
  vlmplat::JobSnapshot job;
  if (!vlmplat::SnapshotJob(jobId, &job) || job.state != VLM_JOB_SPOOLING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC h = CreatePrinterDC(nullptr, printerName, mode);
  if (auto dc = h ? Dcs().Get(h) : nullptr) dc->playback = jobId;
  return h;
}

int StartDocW(HDC h, const DOCINFOW* doc) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (!doc || !doc->lpszDocName) return Fail(ERROR_INVALID_PARAMETER);
  if (dc->stage != Stage::Idle) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (dc->playback) {
    // The application's document: its job is there, and its start was seen.
    if (!vlmplat::JoinJob(dc->printer, dc->playback)) return SP_ERROR;
    std::u16string name = doc->lpszDocName;
    if (!dc->hooks.startDoc(dc->dev.so, name.data(), dc->playback)) {
      const DWORD error = GetLastError();
      AbortPrinter(dc->printer);
      return Fail(error ? error : ERROR_CANCELLED);
    }
    dc->stage = Stage::InDoc;
    dc->jobId = dc->playback;
    return int(dc->playback);
  }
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
      for (const Drawing& drawing : dc->journal)
        if (!drawing(*dc)) return SP_ERROR;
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
  if (!dc->playback) Event(*dc, h, DOCUMENTEVENT_ENDDOC, 0, nullptr);
  const BOOL ended = dc->hooks.endDoc(dc->dev.so, 0);
  DWORD error = ended ? ERROR_SUCCESS : GetLastError();
  // A driver that failed its document without a cause still failed it: the
  // job is deleted below, unprinted.
  if (!ended && error == ERROR_SUCCESS) error = ERROR_PRINT_CANCELLED;
  dc->stage = Stage::Idle;
  if (!ended) {
    AbortPrinter(dc->printer);
  } else if (!EndDocPrinter(dc->printer)) {
    error = GetLastError();
  }
  if (!dc->playback) Event(*dc, h, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
  if (error != ERROR_SUCCESS) return Fail(error);
  return 1;
}

int AbortDoc(HDC h) {
  auto dc = Find(h);
  if (!dc) return SP_ERROR;
  if (dc->stage == Stage::Idle) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (!dc->playback) Event(*dc, h, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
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
  DropFonts(*dc);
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

BOOL PolyBezier(HDC h, const POINT* points, DWORD count) {
  if (!IsPrinterDC(h) || !points || count < 4 || count % 3 != 1 || count > 0x7FFFFFFF) {
    SetLastError(IsPrinterDC(h) ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return DrawFigure(h, points, int(count), Figure::Bezier);
}

BOOL PolyBezierTo(HDC h, const POINT* points, DWORD count) {
  auto dc = IsPrinterDC(h) ? Find(h) : nullptr;
  if (!dc || !points || count < 3 || count % 3 != 0 || count > 0x7FFFFFFE) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<POINT> figure{dc->s.cursor};
  figure.insert(figure.end(), points, points + count);
  if (!DrawFigure(h, figure.data(), int(figure.size()), Figure::Bezier, nullptr, true)) return FALSE;
  dc->s.cursor = points[count - 1];
  return TRUE;
}

// Figures of moves, lines and Béziers from the current position: in a path
// bracket they join the path, else the pen draws them. A line or Bézier after
// a closed figure starts a new one at its start, as Windows does.
BOOL PolyDraw(HDC h, const POINT* points, const BYTE* types, int count) {
  auto dc = IsPrinterDC(h) ? Find(h) : nullptr;
  if (!dc || !points || !types || count <= 0 || count > 0x1000000) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<POINT> figure{dc->s.cursor};
  std::vector<BYTE> kinds{PT_MOVETO};
  POINT start = dc->s.cursor;
  for (int i = 0; i < count; ++i) {
    const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
    const bool bezier = kind == PT_BEZIERTO;
    if (kind == PT_MOVETO) {
      if (types[i] & PT_CLOSEFIGURE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // A move after a move replaces it.
      if (kinds.back() == PT_MOVETO) figure.pop_back(), kinds.pop_back();
      figure.push_back(points[i]);
      kinds.push_back(PT_MOVETO);
      start = points[i];
      continue;
    }
    if ((kind != PT_LINETO && !bezier) ||
        (bezier && (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                    (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO || (types[i] | types[i + 1]) & PT_CLOSEFIGURE))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (kinds.back() & PT_CLOSEFIGURE) {
      figure.push_back(start);
      kinds.push_back(PT_MOVETO);
    }
    const int n = bezier ? 3 : 1;
    for (int k = 0; k < n; ++k, ++i) {
      figure.push_back(points[i]);
      kinds.push_back(BYTE(kind | (types[i] & PT_CLOSEFIGURE)));
    }
    --i;
  }
  // A move at the end draws nothing; it only sets the current position (in
  // a path, where the next figure starts).
  const POINT end = (kinds.back() & PT_CLOSEFIGURE) ? start : figure.back();
  const bool endsWithMove = kinds.back() == PT_MOVETO;
  if (endsWithMove) figure.pop_back(), kinds.pop_back();
  // Without a move of its own the first line or curve goes on from the
  // current position.
  const bool fromCursor = (types[0] & ~PT_CLOSEFIGURE) != PT_MOVETO;
  if (figure.size() >= 2 &&
      !DrawFigure(h, figure.data(), int(figure.size()), Figure::Open, kinds.data(), fromCursor))
    return FALSE;
  if (endsWithMove && dc->path.state == OpenPath::State::Open) dc->path.moved = true;
  dc->s.cursor = end;
  return TRUE;
}

BOOL CloseFigure(HDC h) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  if (dc->path.state != OpenPath::State::Open || dc->path.kinds.empty()) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  dc->path.kinds.back() |= PT_CLOSEFIGURE;
  return TRUE;
}

BOOL SetMiterLimit(HDC h, FLOAT limit, FLOAT* previous) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  if (!(limit >= 1.0f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (previous) *previous = dc->s.miterLimit;
  dc->s.miterLimit = limit;
  return TRUE;
}

BOOL GetMiterLimit(HDC h, FLOAT* limit) {
  auto dc = Find(h);
  if (!dc || !limit) return FALSE;
  *limit = dc->s.miterLimit;
  return TRUE;
}

namespace {

using GradientFillFn = BOOL (*)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG);

// One GradientFill as the engine hands it on: the vertices in device pixels,
// the mesh as given, the bounds of the vertices it names.
struct GradientCall {
  std::vector<TRIVERTEX> vertices;
  std::vector<ULONG> mesh;  // two or three vertex indexes per rectangle or triangle
  ULONG meshCount = 0;
  ULONG mode = 0;
  RECTL bounds{};
  Clip clip;
};

bool PlayGradient(const PrinterDc& dc, const GradientCall& call) {
  CallClip clip(dc, call.clip, call.bounds);
  if (clip.empty) return true;
  GradientFillFn gradient = nullptr;
  dc.hooks.Find(INDEX_DrvGradientFill, &gradient);
  if (!gradient) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  if (!clip.obj || !dc.dev.rgbToDevice) return false;
  std::vector<TRIVERTEX> vertices = call.vertices;
  std::vector<ULONG> mesh = call.mesh;
  RECTL bounds = call.bounds;
  POINTL origin{0, 0};
  return gradient(dc.dev.so, clip.obj, dc.dev.rgbToDevice, vertices.data(), ULONG(vertices.size()), mesh.data(),
                  call.meshCount, &bounds, &origin, call.mode);
}

}  // namespace

BOOL GradientFill(HDC h, TRIVERTEX* vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode) {
  auto dc = Find(h);
  const ULONG corners = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  if (!dc || !vertices || !mesh || vertexCount == 0 || meshCount == 0 || vertexCount > 0x100000 ||
      meshCount > 0x100000 || mode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Drawable(dc)) return FALSE;
  GradientCall call;
  call.mode = mode;
  call.meshCount = meshCount;
  const ULONG* indexes = static_cast<const ULONG*>(mesh);
  call.mesh.assign(indexes, indexes + size_t(meshCount) * corners);
  call.bounds = RECTL{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
  for (ULONG i = 0; i < vertexCount; ++i) {
    const XFORM& m = dc->s.world;
    const double x = vertices[i].x * double(m.eM11) + vertices[i].y * double(m.eM21) + m.eDx;
    const double y = vertices[i].x * double(m.eM12) + vertices[i].y * double(m.eM22) + m.eDy;
    if (!InDeviceRange(x) || !InDeviceRange(y)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    TRIVERTEX v = vertices[i];
    v.x = LONG(std::lround(x));
    v.y = LONG(std::lround(y));
    call.vertices.push_back(v);
  }
  // Every index names a vertex; the bounds cover the vertices named.
  for (ULONG index : call.mesh) {
    if (index >= vertexCount) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const TRIVERTEX& v = call.vertices[index];
    call.bounds = RECTL{std::min(call.bounds.left, v.x), std::min(call.bounds.top, v.y), std::max(call.bounds.right, v.x),
                        std::max(call.bounds.bottom, v.y)};
  }
  if (call.bounds.left >= call.bounds.right || call.bounds.top >= call.bounds.bottom) return TRUE;
  call.clip = dc->s.clip;
  return Draw(*dc, [call = std::move(call)](const PrinterDc& d) { return PlayGradient(d, call); });
}
