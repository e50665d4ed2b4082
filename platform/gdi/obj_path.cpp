// Paths: building (engine services and the host's constructor from GDI's
// point list), enumeration in records as the engine hands them to drivers,
// bounds, and flattening for the clip regions made from a path.
#include <algorithm>
#include <cmath>
#include <new>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

// Builds paths from moves, lines and Beziers in 28.4 fixed point and gives them back as driver
// records, bounds or flattened polygons. Each subpath holds its points and a parallel Bezier flag
// per point, so code that adds to one must add to the other. The building calls also keep running
// counts, from which the public flags and curve count are refreshed. The enumeration position
// lives in the path, so a path supports one enumeration at a time. Public pointers are cast back
// to the private record, which needs obj to stay its first member.
PathImpl* AsPath(PATHOBJ* path) {
  if (path == nullptr) return nullptr;
  PathImpl* p = reinterpret_cast<PathImpl*>(path);
  return p->magic == kPathMagic ? p : nullptr;
}

void PathImpl::Refresh() {
  // fractional counts the points that are off the pixel grid, so PO_ALL_INTEGERS holds exactly
  // while it is zero.
  obj.fl = (fractional ? 0 : FLONG(PO_ALL_INTEGERS)) | (beziers ? FLONG(PO_BEZIERS) : 0);
  obj.cCurves = curves;
}

// The low four bits are the fraction: 24 is 1.5 and counts, 32 is 2 and does not. A sign of -1
// takes back a point that is being replaced.
void PathImpl::Counted(const POINTFIX& p, int sign) {
  if ((p.x & 15) != 0 || (p.y & 15) != 0) fractional += sign;
}

namespace {

// Points along a cubic Bezier (excluding its start), enough that no chord
// strays visibly from the curve at device resolution.
void FlattenBezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                   std::vector<std::pair<double, double>>* out) {
  // Length of the control polygon in pixels, which is never shorter than the curve.
  double span = std::fabs(x1 - x0) + std::fabs(y1 - y0) + std::fabs(x2 - x1) + std::fabs(y2 - y1) +
                std::fabs(x3 - x2) + std::fabs(y3 - y2);
  // The step count grows with the square root of the length: 100 pixels give 20 steps, and the cap
  // of 512 is reached at 65536 pixels. The lower bound of 1 keeps the end point even when all four
  // points coincide.
  int steps = static_cast<int>(std::ceil(std::sqrt(span) * 2));
  steps = std::clamp(steps, 1, 512);
  for (int i = 1; i <= steps; ++i) {
    // At the last step t is 1 and u is 0, so the curve ends exactly on its end point and the next
    // segment joins without a gap.
    double t = double(i) / steps, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out->emplace_back(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
  }
}

// Returns the subpath to append to, starting one if needed. The pointer is into subs and is good
// only until another subpath is added.
SubPath* OpenSub(PathImpl* p) {
  if (p->subs.empty() || p->subs.back().closed) {
    // A segment without a move starts where the closed figure began (or at 0, 0).
    POINTFIX start{0, 0};
    // The start is copied out before emplace_back, which may move the subpaths in memory.
    if (!p->subs.empty()) start = p->subs.back().points.front();
    p->subs.emplace_back();
    p->subs.back().points.push_back(start);
    // The start point gets a flag too, so that bezier and points share the same indexes.
    p->subs.back().bezier.push_back(0);
    p->Counted(start, 1);
  }
  return &p->subs.back();
}

}  // namespace

std::vector<std::vector<std::pair<double, double>>> FlattenPath(const PathImpl& path) {
  std::vector<std::vector<std::pair<double, double>>> polys;
  for (const SubPath& s : path.subs) {
    std::vector<std::pair<double, double>> poly;
    auto px = [](FIX v) { return v / 16.0; };
    // Subpaths are created with a start point, so points[0] exists.
    poly.emplace_back(px(s.points[0].x), px(s.points[0].y));
    for (size_t i = 1; i < s.points.size();) {
      // Bezier points are added in threes, so i is at the first control point of a triple and the
      // point before it is the curve's start.
      if (s.bezier[i] && i + 2 < s.points.size()) {
        const POINTFIX& a = s.points[i - 1];
        FlattenBezier(px(a.x), px(a.y), px(s.points[i].x), px(s.points[i].y), px(s.points[i + 1].x),
                      px(s.points[i + 1].y), px(s.points[i + 2].x), px(s.points[i + 2].y), &poly);
        i += 3;
      } else {
        poly.emplace_back(px(s.points[i].x), px(s.points[i].y));
        ++i;
      }
    }
    polys.push_back(std::move(poly));
  }
  return polys;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

PATHOBJ* EngCreatePath() {
  PathImpl* p = new (std::nothrow) PathImpl;
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  p->Refresh();
  return &p->obj;
}

void EngDeletePath(PATHOBJ* path) {
  if (PathImpl* p = AsPath(path)) {
    p->magic = 0;
    delete p;
  }
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point) {
  PathImpl* p = AsPath(path);
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A move right after a move replaces the lone point.
  if (!p->subs.empty() && !p->subs.back().closed && p->subs.back().points.size() == 1) {
    // The old point must leave the fractional count before it is overwritten, or PO_ALL_INTEGERS
    // could stay off for good.
    p->Counted(p->subs.back().points[0], -1);
    p->subs.back().points[0] = point;
  } else {
    p->subs.emplace_back();
    p->subs.back().points.push_back(point);
    p->subs.back().bezier.push_back(0);
  }
  p->Counted(point, 1);
  p->Refresh();
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  PathImpl* p = AsPath(path);
  if (p == nullptr || (points == nullptr && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Returning before OpenSub keeps an empty call from creating a subpath.
  if (count == 0) return TRUE;
  SubPath* s = OpenSub(p);
  for (ULONG i = 0; i < count; ++i) {
    s->points.push_back(points[i]);
    s->bezier.push_back(0);
    p->Counted(points[i], 1);
  }
  // One curve per line; neither the start point nor the closing side is counted.
  p->curves += count;
  p->Refresh();
  return TRUE;
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  PathImpl* p = AsPath(path);
  // Each Bezier needs two control points and an end point, so the count must be a multiple of
  // three.
  if (p == nullptr || (points == nullptr && count != 0) || count % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  SubPath* s = OpenSub(p);
  for (ULONG i = 0; i < count; ++i) {
    s->points.push_back(points[i]);
    s->bezier.push_back(1);
    p->Counted(points[i], 1);
  }
  p->curves += count / 3;
  p->beziers = true;
  p->Refresh();
  return TRUE;
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ* path) {
  PathImpl* p = AsPath(path);
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only marks the figure; the next line or Bezier sees the flag in OpenSub and begins a new
  // subpath.
  if (!p->subs.empty()) p->subs.back().closed = true;
  return TRUE;
}

void PATHOBJ_vEnumStart(PATHOBJ* path) {
  if (PathImpl* p = AsPath(path)) {
    p->enumSub = 0;
    p->enumPoint = 0;
  }
}

// Returns one run of equal segments per call. For a start, one line, one Bezier and one more line,
// the records hold 2, 3 and 1 points. The last record comes with FALSE, so callers must use the
// data before testing the result.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data) {
  PathImpl* p = AsPath(path);
  if (data == nullptr) return FALSE;
  *data = PATHDATA{};
  if (p == nullptr || p->enumSub >= p->subs.size()) return FALSE;
  SubPath& s = p->subs[p->enumSub];
  size_t first = p->enumPoint;
  FLONG flags = 0;
  size_t runStart = first;
  if (first == 0) {
    flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
    runStart = 1;  // the start point rides with the first run
  }
  size_t end = runStart;
  // A subpath with only its start point skips this and gives a record of one point.
  if (runStart < s.points.size()) {
    BYTE kind = s.bezier[runStart];
    while (end < s.points.size() && s.bezier[end] == kind) ++end;
    if (kind) flags |= PD_BEZIERS;
  }
  if (end >= s.points.size()) {
    flags |= PD_ENDSUBPATH;
    if (s.closed) flags |= PD_CLOSEFIGURE;
    ++p->enumSub;
    p->enumPoint = 0;
  } else {
    p->enumPoint = end;
  }
  data->flags = flags;
  data->count = static_cast<ULONG>(end - first);
  // Points into the path's own storage, so the record is valid only until the path is changed or
  // deleted.
  data->pptfx = s.points.data() + first;
  return p->enumSub < p->subs.size() ? TRUE : FALSE;
}

// Bezier control points are included, so the box may be larger than the curve itself. An empty
// path gives all zeros.
void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds) {
  if (bounds == nullptr) return;
  *bounds = RECTFX{0, 0, 0, 0};
  PathImpl* p = AsPath(path);
  if (p == nullptr) return;
  bool any = false;
  for (const SubPath& s : p->subs) {
    for (const POINTFIX& pt : s.points) {
      // The first point seeds the box; otherwise the origin would always be inside it.
      if (!any) {
        *bounds = RECTFX{pt.x, pt.y, pt.x, pt.y};
        any = true;
      }
      bounds->xLeft = std::min(bounds->xLeft, pt.x);
      bounds->yTop = std::min(bounds->yTop, pt.y);
      bounds->xRight = std::max(bounds->xRight, pt.x);
      bounds->yBottom = std::max(bounds->yBottom, pt.y);
    }
  }
}

PATHOBJ* VlmCreatePath(const POINTFIX* points, const BYTE* kinds, ULONG count) {
  if (count != 0 && (points == nullptr || kinds == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Check the whole list before building anything.
  for (ULONG i = 0; i < count; ++i) {
    BYTE k = kinds[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
    bool ok = k == PT_MOVETO || k == PT_LINETO || k == PT_BEZIERTO;
    if (k == PT_MOVETO && (kinds[i] & PT_CLOSEFIGURE)) ok = false;
    if (k == PT_BEZIERTO) {
      // Three in a row; only the last of a triple may close the figure.
      ok = i + 2 < count && (kinds[i + 1] & ~PT_CLOSEFIGURE) == PT_BEZIERTO &&
           (kinds[i + 2] & ~PT_CLOSEFIGURE) == PT_BEZIERTO && !(kinds[i] & PT_CLOSEFIGURE) &&
           !(kinds[i + 1] & PT_CLOSEFIGURE);
      // Steps over the rest of the triple, so its second and third points are not checked as the
      // start of another.
      if (ok) i += 2;
    }
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  PATHOBJ* path = EngCreatePath();
  if (path == nullptr) return nullptr;
  for (ULONG i = 0; i < count; ++i) {
    BYTE k = kinds[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
    // The building calls take non-const pointers but only read the points.
    POINTFIX* pt = const_cast<POINTFIX*>(points + i);
    if (k == PT_MOVETO) {
      PATHOBJ_bMoveTo(path, *pt);
    } else if (k == PT_LINETO) {
      PATHOBJ_bPolyLineTo(path, pt, 1);
    } else {
      PATHOBJ_bPolyBezierTo(path, pt, 3);
      i += 2;
    }
    // After a Bezier, i is already at the third point, the only one of the triple allowed to carry
    // the close flag.
    if (kinds[i] & PT_CLOSEFIGURE) PATHOBJ_bCloseFigure(path);
  }
  return path;
}
