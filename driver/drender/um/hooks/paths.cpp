// Vector drawing: paths stroked, filled or both, single lines, painted
// regions, and the realisation of brushes. Each call sets its clip, brush,
// pen, raster operation and fill mode (unchanged state is not written again),
// writes the path with absolute or relative line and Bezier operators and
// paints it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "pdev/corepdev.h"
#include "hooks/clip.h"
#include "hooks/geometry.h"
#include "hooks/hooks.h"
#include "hooks/images.h"
#include "coremodel/model.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

constexpr BYTE kFillWinding = XL_FILL_NONZERO;
constexpr BYTE kFillEvenOdd = XL_FILL_EVENODD;
constexpr DWORD kCapLineTo = 0x20000;
constexpr DWORD kCapPaths = 0x40000;
constexpr ULONG kNoColour = 0xFFFFFFFF;
constexpr DWORD kMaxPointsPerOperator = 65535;  // a multiple of 3: Bezier triples never split

// One enumerated record of a path: its flags and points (28.4), copied out of
// the enumeration, which reuses its buffer.
struct PathRecord {
  FLONG flags;
  std::vector<POINTFIX> points;
};
using PathList = std::vector<PathRecord>;

bool EnumeratePath(PATHOBJ* path, PathList* out) {
  try {
    PATHOBJ_vEnumStart(path);
    PATHDATA data{};
    BOOL more;
    do {
      more = PATHOBJ_bEnum(path, &data);
      if (data.count == 0 || data.pptfx == nullptr) continue;
      out->push_back(PathRecord{data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
    } while (more);
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

struct DevPoint {
  LONG x, y;
};

// Device coordinates of 28.4 values: arithmetic shift, no narrowing.
void Gfx_PointsToDevice(const POINTFIX* points, DevPoint* out, DWORD count) {
  for (DWORD i = 0; i < count; ++i) out[i] = DevPoint{points[i].x >> 4, points[i].y >> 4};
}
// During UI-side drawing the values are kept within the 16-bit range.
void Gfx_PointsToDeviceClamped(const POINTFIX* points, DevPoint* out, DWORD count) {
  auto clamp = [](FIX v) -> LONG {
    if (v < -0x7FFF0) return -32767;
    if (v >= 0x80000) return 32767;
    return v >> 4;
  };
  for (DWORD i = 0; i < count; ++i) out[i] = DevPoint{clamp(points[i].x), clamp(points[i].y)};
}

inline bool FitsS16(LONG v) { return v >= -32768 && v <= 32767; }
inline bool FitsS8(LONG v) { return v >= -128 && v <= 127; }

// The deltas a relative operator writes for `points` after `start`: lines
// from the previous point, Beziers from the end point of the previous segment.
// false when one does not fit 16 bits.
bool Deltas(const DevPoint* points, DWORD count, DevPoint start, bool bezier, std::vector<XLPoint>* out,
            BYTE* pointType) {
  out->resize(count);
  bool bytes = true;
  DevPoint base = start;
  for (DWORD i = 0; i < count; ++i) {
    const LONG dx = points[i].x - base.x, dy = points[i].y - base.y;
    if (!FitsS16(dx) || !FitsS16(dy)) return false;
    bytes = bytes && FitsS8(dx) && FitsS8(dy);
    (*out)[i] = XLPoint{static_cast<SHORT>(dx), static_cast<SHORT>(dy)};
    if (!bezier || i % 3 == 2) base = points[i];
  }
  *pointType = bytes ? XL_POINT_SBYTE : XL_POINT_SINT16;
  return true;
}
bool Gfx_LineDeltas(const DevPoint* points, DWORD count, DevPoint start, std::vector<XLPoint>* out, BYTE* pointType) {
  return Deltas(points, count, start, false, out, pointType);
}
bool Gfx_BezierDeltas(const DevPoint* points, DWORD count, DevPoint start, std::vector<XLPoint>* out,
                      BYTE* pointType) {
  return Deltas(points, count, start, true, out, pointType);
}

// The points a record writes and the point its deltas start from.
void RecordPoints(const PathRecord& r, bool clamp, std::vector<DevPoint>* pts) {
  pts->resize(r.points.size());
  const DWORD n = static_cast<DWORD>(r.points.size());
  if (clamp) Gfx_PointsToDeviceClamped(r.points.data(), pts->data(), n);
  else Gfx_PointsToDevice(r.points.data(), pts->data(), n);
}

// Walks a path's records as the relative operators see them: `start` gets
// the first point of each subpath (reached by SetCursor), `draw` each record
// with the points it draws and the point their deltas start from. The walk
// stops, false, when `draw` returns false.
template <typename Start, typename Draw>
bool WalkRecords(const PathList& list, bool clamp, Start start, Draw draw) {
  std::vector<DevPoint> pts;
  DevPoint end{0, 0};
  for (const PathRecord& r : list) {
    RecordPoints(r, clamp, &pts);
    const DevPoint* first = pts.data();
    DWORD count = static_cast<DWORD>(pts.size());
    if (r.flags & PD_BEGINSUBPATH) {
      start(pts[0]);
      end = pts[0];
      ++first;
      --count;
    }
    if (!draw(r, first, count, end)) return false;
    end = pts.back();
  }
  return true;
}

// 1 when every delta the relative operators would write fits 16 bits (the
// first point of a subpath is reached by SetCursor and is not tested).
bool Gfx_PathFitsRelative(const PathList& list) {
  std::vector<XLPoint> deltas;
  return WalkRecords(
      list, false, [](const DevPoint&) {},
      [&](const PathRecord& r, const DevPoint* first, DWORD count, DevPoint end) {
        BYTE type;
        if (!count) return true;
        return (r.flags & PD_BEZIERS) ? Gfx_BezierDeltas(first, count, end, &deltas, &type)
                                      : Gfx_LineDeltas(first, count, end, &deltas, &type);
      });
}

XLPoint Clamp16(const DevPoint& p) {
  auto c = [](LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
  return XLPoint{c(p.x), c(p.y)};
}

// Writes `count` points of one record after `start`.
BOOL WritePoints(XLGfx* g, const DevPoint* points, DWORD count, DevPoint start, bool bezier, bool absolute) {
  BOOL ok = TRUE;
  std::vector<XLPoint> out;
  while (count) {
    const DWORD n = std::min(count, kMaxPointsPerOperator);
    BYTE type = XL_POINT_SINT16;
    if (!absolute && (bezier ? Gfx_BezierDeltas(points, n, start, &out, &type)
                              : Gfx_LineDeltas(points, n, start, &out, &type))) {
      ok = (bezier ? XL_BezierRelPath(g, out.data(), n, type) : XL_LineRelPath(g, out.data(), n, type)) && ok;
    } else {
      // Absolute points, each within the operator's range.
      out.resize(n);
      for (DWORD i = 0; i < n; ++i) out[i] = Clamp16(points[i]);
      ok = (bezier ? XL_BezierPath(g, out.data(), n) : XL_LinePath(g, out.data(), n)) && ok;
    }
    start = points[n - 1];
    points += n;
    count -= n;
  }
  return ok;
}

// The path's records in the form the clip-path cache keeps and compares.
std::vector<BYTE> Serialise(const PathList& list) {
  std::vector<BYTE> bytes;
  for (const PathRecord& r : list) {
    const DWORD head[2] = {static_cast<DWORD>(r.flags), static_cast<DWORD>(r.points.size())};
    const BYTE* h = reinterpret_cast<const BYTE*>(head);
    bytes.insert(bytes.end(), h, h + sizeof head);
    const BYTE* p = reinterpret_cast<const BYTE*>(r.points.data());
    bytes.insert(bytes.end(), p, p + r.points.size() * sizeof(POINTFIX));
  }
  return bytes;
}

// ---- hook helpers -----------------------------------------------------------------------------

const OEMDEV& Oem(CorePDEV* p) { return CoreOemDev(p); }

// The common entry of the drawing hooks: the page has marks; an inactive
// band or suppressed output draws nothing.
bool SkipsDrawing(CorePDEV* p) {
  p->pageHasMarks = 1;
  if (p->suppress) return true;
  return p->currentBand <= kMaxBands && p->bandCount > 0 && !(p->bands[p->currentBand].flags & 1);
}

BOOL SelectNullBrush(CorePDEV* p) { return XL_SetBrushSource(Core_Gfx(p), nullptr, 0, 0, 0, TRUE); }

// The pen colour of a brush (0x00BBGGRR): a solid colour, else the
// foreground of its realisation.
COLORREF PenColour(CorePDEV* p, BRUSHOBJ* brush) {
  if (!brush) return 0;
  if (brush->iSolidColor != kNoColour) return BRUSHOBJ_ulGetBrushColor(brush) & 0xFFFFFF;
  if (!Gfx_EnsureBrushRealized(p, brush)) return 0;
  const auto* r = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  return r ? r->foreground & 0xFFFFFF : 0;
}

// The engine's line attributes in the form the pen conversion reads.
struct LineAdapter {
  LineAttrsRecord attrs{};
  LineFloatLong style[PEN_MAX_DASHES]{};
  LineTransform transform{};
  bool hasTransform = false;

  LineAdapter(const LINEATTRS* la, XFORMOBJ* xo) {
    attrs.fl = la->fl & LA_GEOMETRIC ? LINE_GEOMETRIC : 0;
    attrs.iJoin = la->iJoin;
    attrs.iEndCap = la->iEndCap;
    attrs.elWidth.l = la->elWidth.l;
    attrs.eMiterLimit = la->eMiterLimit;
    attrs.cstyle = la->pstyle ? std::min<ULONG>(la->cstyle, PEN_MAX_DASHES) : 0;
    for (ULONG i = 0; i < attrs.cstyle; ++i) style[i].l = la->pstyle[i].l;
    attrs.pstyle = attrs.cstyle ? style : nullptr;
    attrs.elStyleState.l = la->elStyleState.l;
    if (xo) {
      XFORML m{};
      transform.iClass = XFORMOBJ_iGetXform(xo, &m);
      transform.eM11 = m.eM11;
      hasTransform = true;
    }
  }
  const LineTransform* Transform() const { return hasTransform ? &transform : nullptr; }
};

BOOL SelectPen(CorePDEV* p, BRUSHOBJ* brush, const LINEATTRS* la, XFORMOBJ* xo) {
  if (!la) return Gfx_SelectPen(Core_Gfx(p), nullptr, 0, nullptr, 0);
  LineAdapter line(la, xo);
  return Gfx_SelectPen(Core_Gfx(p), &line.attrs, PenColour(p, brush), line.Transform(), GFX_PEN_BLACK_ALLOWED);
}

// The operations of a mix: the foreground from the low byte, the
// background from the next. The mapping answers the published 32-bit code;
// the ternary operation is its third byte. An unknown mix mode copies the pen.
struct Rops {
  BYTE fore, back;
};
Rops MixRops(MIX mix) {
  LONG f = Gfx_MapRop2Rop3(mix & 0xFF, 1);
  LONG b = Gfx_MapRop2Rop3((mix >> 8) & 0xFF, 1);
  const BYTE fore = f < 0 ? BYTE(0xF0) : static_cast<BYTE>(DWORD(f) >> 16);
  const BYTE back = b < 0 ? fore : static_cast<BYTE>(DWORD(b) >> 16);
  return Rops{fore, back};
}

// A transparent hatch sets the paint transfer mode transparent for the
// call; the guard puts it back to opaque. It is made after the raster
// operation is selected, which itself makes the transfer modes opaque.
struct TransparencyGuard {
  XLGfx* g;
  bool on;
  TransparencyGuard(CorePDEV* p, Rops rops, BRUSHOBJ* brush) : g(Core_Gfx(p)), on(false) {
    if (brush && Gfx_IsTransparentHatch(rops.fore, rops.back, Gfx_GetBrushKind(brush))) {
      XL_SetPaintTxMode(g, XL_TX_TRANSPARENT);
      on = true;
    }
  }
  ~TransparencyGuard() {
    if (on) XL_SetPaintTxMode(g, XL_TX_OPAQUE);
  }
};

bool PaintedListFor(CorePDEV* p, bool pathHook) {
  if (!Page_PaintedListActive(p)) return false;
  return !pathHook || Oem(p).nOverlay_Switch_op != 4;
}

void AddPathBounds(CorePDEV* p, PATHOBJ* path, CLIPOBJ* clip) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  RECTL r{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4};
  Page_AddPaintedRect(p, &r, clip ? &clip->rclBounds : nullptr);
}

bool PenLeavesMark(XLGfx* g) {
  return g->cache.pen.kind != GFX_UNSET && g->cache.pen.kind != GFX_PEN_NULL && !g->cache.penInvisible;
}

BYTE FillModeOf(FLONG options) { return options & FP_ALTERNATEMODE ? kFillEvenOdd : kFillWinding; }

// ---- cutting paths to the page -----------------------------------------------------------------

constexpr LONG kAreaMargin = 16;  // pixels around the page that a fill's cut edges run in

// The box a path is cut to: the page with `margin` pixels around it, and
// beyond the sheet's unprintable edges too, so that the edges the cut adds
// never show on the sheet.
GeoBox PageBox(CorePDEV* p, LONG margin) {
  const LONG overhang = std::max<LONG>({0, p->geometry[kGeoPaperWDots] - p->geometry[kGeoPrintWDots],
                                  p->geometry[kGeoPaperLDots] - p->geometry[kGeoPrintLDots]});
  return Geo_SurfaceBox(static_cast<LONG>(p->pageRecord[0]), static_cast<LONG>(p->pageRecord[1]),
                        margin + std::min<LONG>(overhang, 4096));
}

bool ListInside(const PathList& list, const GeoBox& box) {
  for (const PathRecord& r : list)
    for (const POINTFIX& pt : r.points)
      if (pt.x < box.left || pt.x > box.right || pt.y < box.top || pt.y > box.bottom) return false;
  return true;
}

std::vector<GeoFigure> Figures(const PathList& list) {
  std::vector<GeoFigure> figures;
  for (const PathRecord& r : list) {
    size_t from = 0;
    if ((r.flags & PD_BEGINSUBPATH) || figures.empty()) {
      figures.emplace_back();
      figures.back().points.push_back(r.points[0]);
      figures.back().bezier.push_back(0);
      from = 1;
    }
    GeoFigure& f = figures.back();
    const BYTE bezier = (r.flags & PD_BEZIERS) ? 1 : 0;
    for (size_t i = from; i < r.points.size(); ++i) {
      f.points.push_back(r.points[i]);
      f.bezier.push_back(bezier);
    }
    if ((r.flags & PD_ENDSUBPATH) && (r.flags & PD_CLOSEFIGURE)) f.closed = true;
  }
  return figures;
}

// The figures back as enumeration records: one record per run of lines or
// Beziers, the first with the start point.
PathList Records(const std::vector<GeoFigure>& figures) {
  PathList list;
  for (const GeoFigure& f : figures) {
    const size_t first = list.size();
    for (size_t i = 1; i < f.points.size();) {
      size_t end = i;
      while (end < f.points.size() && f.bezier[end] == f.bezier[i]) ++end;
      PathRecord r{f.bezier[i] ? FLONG(PD_BEZIERS) : FLONG(0), {}};
      if (i == 1) {
        r.flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        r.points.push_back(f.points[0]);
      }
      r.points.insert(r.points.end(), f.points.begin() + static_cast<ptrdiff_t>(i),
                      f.points.begin() + static_cast<ptrdiff_t>(end));
      list.push_back(std::move(r));
      i = end;
    }
    if (list.size() > first) list.back().flags |= PD_ENDSUBPATH | (f.closed ? FLONG(PD_CLOSEFIGURE) : FLONG(0));
  }
  return list;
}

// The path cut to the page: unchanged when it lies within `box`.
PathList CutToPage(PathList list, const GeoBox& box, bool asArea) {
  if (ListInside(list, box)) return list;
  return Records(Geo_ClipFigures(Figures(list), box, asArea));
}

bool HasOpenFigure(const PathList& list) {
  for (const PathRecord& r : list)
    if ((r.flags & PD_ENDSUBPATH) && !(r.flags & PD_CLOSEFIGURE)) return true;
  return false;
}

// The margin a stroke needs beyond the page.
LONG StrokeMargin(const LINEATTRS* la, XFORMOBJ* xo) {
  if (!la || !(la->fl & LA_GEOMETRIC)) return Geo_PenMargin(1, 1.0f, false);
  double width = la->elWidth.e;
  if (xo) {
    XFORML m{};
    XFORMOBJ_iGetXform(xo, &m);
    width *= std::max(1.0, std::fabs(double(m.eM11)));
  }
  width = std::clamp(width, 1.0, 65535.0);
  return Geo_PenMargin(static_cast<LONG>(std::ceil(width)), la->eMiterLimit, la->iJoin == JOIN_MITER);
}

// How a path hook cuts its path: fills as areas, strokes as lines with the
// pen's reach.
struct PathCut {
  bool area;
  LONG margin;
};

// The path of a hook, enumerated and cut to the page; false when it cannot
// be drawn (no capability, no path, no memory, steps beyond 16 bits).
bool PreparePath(CorePDEV* p, PATHOBJ* path, PathCut cut, PathList* out, bool* wasCut = nullptr) {
  if (!(p->gfxCaps & kCapPaths) || !path) return false;
  PathList list;
  if (!EnumeratePath(path, &list)) return false;
  try {
    const GeoBox box = PageBox(p, cut.margin);
    if (wasCut) *wasCut = !ListInside(list, box);
    *out = CutToPage(std::move(list), box, cut.area);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return Gfx_PathFitsRelative(*out);
}

BOOL WriteList(CorePDEV* p, const PathList& list, int mode);

BOOL DrawPath(CorePDEV* p, const PathList& list, BYTE fillMode) {
  XLGfx* g = Core_Gfx(p);
  BOOL ok = XL_SelectFillMode(g, fillMode);
  ok = XL_NewPath(g) && ok;
  ok = WriteList(p, list, GFX_PATH_DRAW) && ok;
  return XL_PaintPath(g) && ok;
}

// A pattern brush: the record, the pattern's rows (1, 4, 8 bits as they
// are; 16 and 32 bits as 24-bit rows; in grey output anything above 8 bits
// first as an 8-bit grey or binary bitmap) and the colour table behind it.
BOOL RealizePattern(CorePDEV* p, BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* xlo, const ULONG* table,
                    ULONG entries) {
  const LONG cx = pattern->sizlBitmap.cx, cy = pattern->sizlBitmap.cy;
  UINT bits = VlmBitsOfFormat(pattern->iBitmapFormat);
  if (cx <= 0 || cy <= 0 || cx > 0x4000 || cy > 0x4000 || bits == 0 || !pattern->pvScan0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SURFOBJ* source = pattern;
  HBITMAP grey = nullptr;
  SURFOBJ* greySurface = nullptr;
  const OEMDEV& oem = Oem(p);
  if (oem.nColorMode == oemval::kColorModeGrey && bits > 8) {
    grey = EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    greySurface = grey ? EngLockSurface(reinterpret_cast<HSURF>(grey)) : nullptr;
    const bool blackOnly = oem.bPrintBlack && oem.nPrintBlack == 1 && p->InWatermark == 0;
    if (greySurface && (blackOnly ? Gfx_ConvertToBinary8(pattern, cx, cy, POINTL{0, 0}, xlo, greySurface)
                                  : Gfx_ConvertToGrey8(pattern, cx, cy, POINTL{0, 0}, xlo, greySurface))) {
      source = greySurface;
      bits = 8;
      table = nullptr;
      entries = 0;
    }
  }
  const UINT storedBits = bits == 16 || bits == 32 ? 24 : bits;
  const LONG rowBytes = static_cast<LONG>(((DWORD(cx) * storedBits + 31) / 32) * 4);
  const DWORD bitsSize = DWORD(rowBytes) * DWORD(cy);
  // A grey copy is a top-down 8-bit bitmap; its palette is the grey ramp.
  ULONG ramp[256];
  if (source == greySurface) {
    for (ULONG i = 0; i < 256; ++i) ramp[i] = i | (i << 8) | (i << 16);
    table = ramp;
    entries = 256;
  }
  auto* rec = static_cast<RealizedBrush*>(
      BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush) + bitsSize + entries * 4));
  BOOL ok = rec != nullptr;
  if (!ok) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  } else {
    LogicalBrush lb{};
    lb.style = GFX_BS_PATTERN;
    lb.colour = 0;
    lb.background = 0xFFFFFF;
    lb.patternId = pattern->iUniq ? static_cast<SHORT>(pattern->iUniq) : SHORT(-2);
    lb.sourceUniq = pattern->iUniq;
    Gfx_RealizeBrushRecord(&p->native.brushCache, &lb, rec);
    rec->format = storedBits == 1 ? BMF_1BPP : storedBits == 4 ? BMF_4BPP : storedBits == 8 ? BMF_8BPP : BMF_24BPP;
    rec->cx = cx;
    rec->cy = cy;
    rec->rowBytes = rowBytes;
    rec->flags = 0;  // rows are stored top-down
    rec->colours = static_cast<WORD>(entries);
    rec->bitsSize = bitsSize;
    BYTE* out = reinterpret_cast<BYTE*>(rec + 1);
    const DWORD srcRowBytes = (DWORD(cx) * bits + 7) / 8;
    for (LONG y = 0; y < cy; ++y) {
      const BYTE* row = static_cast<const BYTE*>(source->pvScan0) + LONGLONG(y) * source->lDelta;
      BYTE* dst = out + DWORD(y) * DWORD(rowBytes);
      if (storedBits != bits)
        Gfx_ConvertRowToRgb24(row, dst, xlo, Gfx_ClassifyTranslation(xlo, bits, FALSE), bits, DWORD(cx));
      else
        std::memcpy(dst, row, srcRowBytes);
    }
    if (entries) std::memcpy(out + bitsSize, table, entries * 4);
  }
  if (greySurface) EngUnlockSurface(greySurface);
  if (grey) EngDeleteSurface(reinterpret_cast<HSURF>(grey));
  return ok;
}

}  // namespace

// ---- path writer ------------------------------------------------------------------------------

BOOL Gfx_WritePath(CorePDEV* p, PATHOBJ* path, int mode) {
  PathList list;
  if (!path || !EnumeratePath(path, &list)) return FALSE;
  try {
    list = CutToPage(std::move(list), PageBox(p, kAreaMargin), true);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return WriteList(p, list, mode);
}

namespace {

BOOL WriteList(CorePDEV* p, const PathList& list, int mode) {
  XLGfx* g = Core_Gfx(p);
  if (mode == GFX_PATH_CLIP) {
    CoreClipState& c = p->native.clip;
    std::vector<BYTE> bytes;
    try {
      bytes = Serialise(list);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    DWORD subpaths = 0;
    for (const PathRecord& r : list) subpaths += (r.flags & PD_BEGINSUBPATH) ? 1 : 0;
    const bool same = c.path && c.subpathCount == subpaths && c.pathBytes == bytes.size() &&
                      std::memcmp(c.path, bytes.data(), bytes.size()) == 0;
    if (same) return TRUE;
    Gfx_ForgetClipPath(p);
    if (!bytes.empty()) {
      c.path = static_cast<BYTE*>(std::malloc(bytes.size()));
      if (c.path) {
        std::memcpy(c.path, bytes.data(), bytes.size());
        c.pathBytes = static_cast<DWORD>(bytes.size());
        c.subpathCount = subpaths;
        p->clipSubpathCount = subpaths;
      }
    }
    Gfx_ClipToPage(p);
    XL_SelectClipMode(g, XL_FILL_EVENODD);
    XL_NewPath(g);
  }

  // Clip paths reach any coordinate the region has: they are clamped as in
  // UI-side drawing, and written absolute where a delta would not fit.
  const bool ui = p->InWatermark != 0;
  const bool clamp = ui || mode == GFX_PATH_CLIP;
  BOOL ok = TRUE;
  WalkRecords(
      list, clamp, [&](const DevPoint& at) { ok = XL_SetCursor(g, at.x, at.y) && ok; },
      [&](const PathRecord& r, const DevPoint* first, DWORD count, DevPoint end) {
        if (count) ok = WritePoints(g, first, count, end, (r.flags & PD_BEZIERS) != 0, ui) && ok;
        if ((r.flags & PD_ENDSUBPATH) && (r.flags & PD_CLOSEFIGURE)) ok = XL_CloseSubPath(g) && ok;
        return true;
      });
  if (mode == GFX_PATH_CLIP) ok = Gfx_ClipReplace(p, 0) && ok;
  (void)ok;  // the stream's faults are the writer's; the path was written
  return TRUE;
}

}  // namespace

// ---- brushes --------------------------------------------------------------------------------

void FillImageContext(CorePDEV* p, DrawImageContext* c) {
  const OEMDEV& oem = CoreOemDev(p);
  c->g = Core_Gfx(p);
  c->grey = oem.nColorMode == oemval::kColorModeGrey;
  c->blackOnly = oem.bPrintBlack && oem.nPrintBlack == 1 && p->InWatermark == 0;
  c->pdev = Page_PaintedListActive(p) ? p : nullptr;
  c->raster.compressKind = p->compressMode;
  if (p->native.desc) {
    c->raster.pdlClass = p->native.desc->PDLClass;
    c->raster.pdlRevision = p->native.desc->PDLRevision;
  }
}

// Realises (when needed) and selects a fill brush, black-only output allowed.
BOOL Gfx_SelectFillBrush(CorePDEV* p, BRUSHOBJ* brush, POINTL* origin) {
  Gfx_EnsureBrushRealized(p, brush);
  DrawImageContext c;
  FillImageContext(p, &c);
  return Gfx_SelectBrush(&c, &p->native.brushCache, brush, origin, c.blackOnly);
}


BOOL Gfx_EnsureBrushRealized(CorePDEV*, BRUSHOBJ* brush) {
  if (!brush) return FALSE;
  if (brush->iSolidColor != kNoColour) return TRUE;
  const auto* r = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  if (!r) return FALSE;
  return r->kind == GFX_BRUSH_DARK_SOLID || r->kind == GFX_BRUSH_SOLID || r->kind == GFX_BRUSH_HATCH ||
         r->kind == GFX_BRUSH_PATTERN_BITS;
}

VLM_EXPORT BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo,
                                ULONG hatch) try {
  CorePDEV* p = HookRecord(target);
  if (!Core_IsValidPDEV(p) || !brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool hasTable = xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate && xlo->cEntries;
  const ULONG entries = hasTable ? std::min<ULONG>(xlo->cEntries, 256) : 0;
  if (hatch < HS_DDI_MAX) {
    auto* rec = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush) + entries * 4));
    if (!rec) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    LogicalBrush lb{};
    lb.style = GFX_BS_HATCHED;
    // The hatch's lines take the colour of entry 1, the gaps that of entry 0.
    lb.colour = entries > 1 ? xlo->pulXlate[1] : 0;
    lb.background = entries > 0 ? xlo->pulXlate[0] : 0xFFFFFF;
    lb.hatch = static_cast<LONG>(hatch);
    const ULONG id = pattern ? pattern->iUniq : 0;
    lb.patternId = id ? static_cast<SHORT>(id) : SHORT(-2);
    lb.sourceUniq = id;
    Gfx_RealizeBrushRecord(&p->native.brushCache, &lb, rec);
    rec->colours = static_cast<WORD>(entries);
    if (entries) std::memcpy(rec + 1, xlo->pulXlate, entries * 4);
    return TRUE;
  }
  if (!pattern) {
    auto* rec = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush)));
    if (!rec) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    LogicalBrush lb{};
    lb.style = GFX_BS_SOLID;
    lb.colour = BRUSHOBJ_ulGetBrushColor(brush) & 0xFFFFFF;
    lb.background = 0xFFFFFF;
    Gfx_RealizeBrushRecord(&p->native.brushCache, &lb, rec);
    return TRUE;
  }
  return RealizePattern(p, brush, pattern, xlo, hasTable ? xlo->pulXlate : nullptr, entries);
} catch (...) {
  return ExportFailure(FALSE);
}

// ---- drawing hooks --------------------------------------------------------------------------

VLM_EXPORT BOOL DrvFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                            FLONG options) try {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return FALSE;
  if (Hook_OutputFailed(p)) return FALSE;
  if (SkipsDrawing(p)) return TRUE;
  PathList list;
  if (!PreparePath(p, path, PathCut{true, kAreaMargin}, &list)) return FALSE;
  if (list.empty()) return TRUE;  // nothing of it on the page
  if (!Gfx_SetClip(p, clip)) return FALSE;
  XLGfx* g = Core_Gfx(p);
  Rops rops = MixRops(mix);
  Gfx_SelectFillBrush(p, brush, origin);
  BYTE rop = rops.fore;
  if (p->InWatermark && Oem(p).WmkInfo.bBkGrnd && p->native.desc && p->native.desc->Watermark_DrawType == 2) rop = 0xA8;
  XL_SelectROP(g, rop);
  TransparencyGuard transparency(p, rops, brush);
  Gfx_SelectPen(g, nullptr, 0, nullptr, 0);
  DrawPath(p, list, FillModeOf(options));
  if (PaintedListFor(p, true) && Gfx_IsVisibleMark(g)) AddPathBounds(p, path, clip);
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* brush,
                              POINTL*, LINEATTRS* la, MIX mix) try {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return FALSE;
  if (Hook_OutputFailed(p)) return FALSE;
  if (SkipsDrawing(p)) return TRUE;
  PathList list;
  if (!PreparePath(p, path, PathCut{false, StrokeMargin(la, xo)}, &list)) return FALSE;
  if (list.empty()) return TRUE;
  if (!Gfx_SetClip(p, clip)) return FALSE;
  XLGfx* g = Core_Gfx(p);
  Rops rops = MixRops(mix);
  SelectNullBrush(p);
  XL_SelectROP(g, rops.fore);
  TransparencyGuard transparency(p, rops, brush);
  SelectPen(p, brush, la, xo);
  DrawPath(p, list, kFillWinding);
  if (PaintedListFor(p, true) && PenLeavesMark(g)) AddPathBounds(p, path, clip);
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                                     LINEATTRS* la, BRUSHOBJ* fill, POINTL* origin, MIX mix, FLONG options) try {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p) || !(p->gfxCaps & kCapPaths))
    return EngStrokeAndFillPath(so, path, clip, xo, stroke, la, fill, origin, mix, options);
  if (Hook_OutputFailed(p)) return FALSE;
  if (SkipsDrawing(p)) return TRUE;
  const LONG margin = StrokeMargin(la, xo);
  PathList list, outline;
  bool cut = false;
  if (!PreparePath(p, path, PathCut{true, margin}, &list, &cut)) return FALSE;
  if (list.empty()) return TRUE;
  // An open figure cut as an area gains the cut closing edge, which its
  // outline must not show: the outline is then cut as lines and painted apart.
  const bool apart = cut && HasOpenFigure(list);
  if (apart && !PreparePath(p, path, PathCut{false, margin}, &outline)) return FALSE;
  if (!Gfx_SetClip(p, clip)) return FALSE;
  XLGfx* g = Core_Gfx(p);
  Rops rops = MixRops(mix);
  Gfx_EnsureBrushRealized(p, stroke);
  if (apart) {
    Gfx_SelectPen(g, nullptr, 0, nullptr, 0);
  } else {
    SelectPen(p, stroke, la, xo);
  }
  Gfx_SelectFillBrush(p, fill, origin);
  XL_SelectROP(g, rops.fore);
  {
    TransparencyGuard transparency(p, rops, fill);
    DrawPath(p, list, FillModeOf(options));
  }
  bool marked = Gfx_IsVisibleMark(g);
  if (apart) {
    SelectNullBrush(p);
    SelectPen(p, stroke, la, xo);
    DrawPath(p, outline, FillModeOf(options));
    marked = marked || PenLeavesMark(g);
  }
  if (PaintedListFor(p, true) && marked) AddPathBounds(p, path, clip);
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvLineTo(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
                          RECTL* bounds, MIX mix) try {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return FALSE;
  if (Hook_OutputFailed(p)) return FALSE;
  if (SkipsDrawing(p)) return TRUE;
  if (!(p->gfxCaps & kCapLineTo)) return FALSE;
  // The part of the line on the page (with room for its one-pixel width).
  const GeoBox box = PageBox(p, Geo_PenMargin(1, 1.0f, false));
  LONG ax = x1, ay = y1, bx = x2, by = y2;
  if (!Geo_ClipSegment(&ax, &ay, &bx, &by, RECTL{box.left >> 4, box.top >> 4, box.right >> 4, box.bottom >> 4}))
    return TRUE;
  if (!Gfx_SetClip(p, clip)) return FALSE;
  XLGfx* g = Core_Gfx(p);
  Rops rops = MixRops(mix);
  SelectNullBrush(p);
  XL_SelectROP(g, rops.fore);
  TransparencyGuard transparency(p, rops, brush);
  LINEATTRS la{};
  la.fl = LA_ALTERNATE;
  la.iJoin = JOIN_BEVEL;
  la.iEndCap = ENDCAP_BUTT;
  la.elWidth.l = 1;
  SelectPen(p, brush, &la, nullptr);
  XL_SelectFillMode(g, kFillWinding);
  XL_NewPath(g);
  XL_SetCursor(g, ax, ay);
  const XLPoint to = Clamp16(DevPoint{bx, by});
  XL_LinePath(g, &to, 1);
  XL_PaintPath(g);
  if (PaintedListFor(p, true) && PenLeavesMark(g)) {
    const RECTL* c = clip ? &clip->rclBounds : nullptr;
    if (x1 == x2 || y1 == y2) {
      // A zero-width box would vanish: the rectangle the line lies in stands for it.
      const RECTL* area = c ? c : bounds;
      if (area) Page_AddPaintedRect(p, area, c && bounds ? bounds : nullptr);
    } else {
      RECTL r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
      if (bounds) Page_AddPaintedRect(p, &r, bounds);
      else Page_AddPaintedRect(p, &r, c);
    }
  }
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvPaint(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, MIX mix) try {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return FALSE;
  if (Hook_OutputFailed(p)) return FALSE;
  if (SkipsDrawing(p)) return TRUE;
  if (!Gfx_SetClip(p, clip)) return FALSE;
  XLGfx* g = Core_Gfx(p);
  Rops rops = MixRops(mix);
  Gfx_SelectFillBrush(p, brush, origin);
  XL_SelectROP(g, rops.fore);
  TransparencyGuard transparency(p, rops, brush);
  Gfx_SelectPen(g, nullptr, 0, nullptr, 0);
  XL_SelectFillMode(g, kFillWinding);
  if (!clip) return TRUE;
  if (clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT || clip->iDComplexity == DC_COMPLEX) {
    const RECTL& r = clip->rclBounds;
    // A trivial clip may reach far past the page; only the page is painted.
    const RECTL page{0, 0, static_cast<LONG>(p->pageRecord[0]), static_cast<LONG>(p->pageRecord[1])};
    RECTL on;
    if (Geo_IntersectRect(r, page, &on))
      XL_Rectangle(g, XLBox{on.left, on.top, on.right, on.bottom});
    if (clip->iDComplexity == DC_COMPLEX && PaintedListFor(p, false) && Gfx_IsVisibleMark(g))
      Page_AddPaintedRect(p, &r, nullptr);
  }
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}
