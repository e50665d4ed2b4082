// Clip objects: regions kept as disjoint rectangles in horizontal bands (as the
// engine keeps them), made from rectangles or from the pixels a path covers,
// enumerated in the four directions, and handed out as a path.
#include <algorithm>
#include <cmath>
#include <new>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

// Turns rectangle lists and paths into clip objects and lets engine drawing and drivers walk the
// resulting area. Input is cut into horizontal bands, the spans of each band are merged, and equal
// bands that touch are joined, so the stored rectangles do not overlap; the complexity is then set
// from how many remain. Engine drawing asks for the rectangles within an area, while a driver
// starts an enumeration and fetches it in batches, with its order and position kept in the clip.
// Public pointers are cast back to the private record, so obj must stay the first member of
// ClipImpl.
ClipImpl* AsClip(CLIPOBJ* clip) {
  if (clip == nullptr) return nullptr;
  ClipImpl* c = reinterpret_cast<ClipImpl*>(clip);
  return c->magic == kClipMagic ? c : nullptr;
}

std::vector<RECTL> ClipRects(CLIPOBJ* clip, const RECTL& area) {
  std::vector<RECTL> out;
  if (Empty(area)) return out;
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) {
    out.push_back(area);
    return out;
  }
  ClipImpl* c = AsClip(clip);
  if (clip->iDComplexity != DC_COMPLEX || c == nullptr) {
    // A single rectangle, or a region we cannot see into: its bounds.
    RECTL r = Intersect(area, clip->rclBounds);
    if (!Empty(r)) out.push_back(r);
    return out;
  }
  // Cutting by rclBounds as well as the area means bounds narrowed after creation also apply to a
  // complex clip.
  RECTL limit = Intersect(area, clip->rclBounds);
  for (const RECTL& rc : c->rects) {
    RECTL r = Intersect(rc, limit);
    if (!Empty(r)) out.push_back(r);
  }
  return out;
}

namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;  // [left, right) sorted, disjoint

// Replaces the spans by their union. Sorting by left edge means each span need only be compared
// with the last one kept. Touching spans join too: [0, 4) and [4, 8) become [0, 8), which lets
// AddBand compare bands by plain equality.
void MergeSpans(Spans* s) {
  std::sort(s->begin(), s->end());
  Spans out;
  for (const auto& sp : *s) {
    if (sp.first >= sp.second) continue;
    if (!out.empty() && sp.first <= out.back().second) out.back().second = std::max(out.back().second, sp.second);
    else out.push_back(sp);
  }
  *s = std::move(out);
}

// Adds band [top, bottom) with its spans, merging it into the band above when
// that one touches it and has the same spans.
void AddBand(std::vector<RECTL>* rects, LONG top, LONG bottom, const Spans& spans, LONG* lastBottom,
             Spans* lastSpans, size_t* lastFirst) {
  // An empty band leaves lastBottom unchanged, so the next band's top no longer matches it and no
  // merge happens across the gap.
  if (spans.empty() || top >= bottom) return;
  if (*lastBottom == top && *lastSpans == spans) {
    // lastFirst is the index of the previous band's first rectangle; extending all from there
    // makes the band taller without adding rectangles.
    for (size_t i = *lastFirst; i < rects->size(); ++i) (*rects)[i].bottom = bottom;
  } else {
    *lastFirst = rects->size();
    for (const auto& sp : spans) rects->push_back(RECTL{sp.first, top, sp.second, bottom});
    *lastSpans = spans;
  }
  *lastBottom = bottom;
}

// Uses every distinct top and bottom as a band boundary, so a rectangle covers a band fully or not
// at all. For (0,0)-(10,10) and (5,5)-(15,15) the boundaries are 0, 5, 10, 15, and the bands hold
// [0, 10), [0, 15) and [5, 15).
std::vector<RECTL> RegionFromRects(const RECTL* in, ULONG count) {
  std::vector<LONG> ys;
  for (ULONG i = 0; i < count; ++i) {
    if (Empty(in[i])) continue;
    ys.push_back(in[i].top);
    ys.push_back(in[i].bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECTL> rects;
  LONG lastBottom = 0;
  Spans lastSpans;
  size_t lastFirst = 0;
  // Written as b + 1 < size because size - 1 would wrap around when there are no boundaries.
  for (size_t b = 0; b + 1 < ys.size(); ++b) {
    Spans spans;
    for (ULONG i = 0; i < count; ++i) {
      if (!Empty(in[i]) && in[i].top <= ys[b] && in[i].bottom >= ys[b + 1]) spans.emplace_back(in[i].left, in[i].right);
    }
    MergeSpans(&spans);
    AddBand(&rects, ys[b], ys[b + 1], spans, &lastBottom, &lastSpans, &lastFirst);
  }
  return rects;
}

// Scan converts the path: for each pixel row it finds where the edges cross the row's centre line,
// turns the inside stretches into spans and adds them as a one-row band.
std::vector<RECTL> RegionFromPath(const PathImpl& path, ULONG fillMode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double minY = 1e300, maxY = -1e300;
  for (const auto& poly : FlattenPath(path)) {
    for (size_t i = 0; i < poly.size(); ++i) {
      // The modulo joins the last point to the first, so open subpaths are filled as if closed.
      auto a = poly[i], b = poly[(i + 1) % poly.size()];
      minY = std::min(minY, a.second);
      maxY = std::max(maxY, a.second);
      // Horizontal edges never cross a centre line, and keeping them would divide by zero in the
      // slope below.
      if (a.second == b.second) continue;
      // Edges are stored top to bottom; dir remembers the original direction for the winding
      // count.
      if (a.second < b.second) edges.push_back({a.first, a.second, b.first, b.second, 1});
      else edges.push_back({b.first, b.second, a.first, a.second, -1});
    }
  }
  std::vector<RECTL> rects;
  if (edges.empty()) return rects;
  // Pixel rows whose centre lies within the path's vertical extent, kept to
  // what any engine surface can hold so a far-flung path cannot run away.
  constexpr double kLimit = 0x40000;
  // Gives the first pixel whose centre is at or after v. An extent from 1.5 to 3.5 gives 1 and 3,
  // so pixels 1 and 2 are covered and two shapes sharing an edge do not both claim a pixel.
  auto toPixel = [&](double v) { return static_cast<LONG>(std::ceil(std::clamp(v, -kLimit, kLimit) - 0.5)); };
  LONG y0 = toPixel(minY), y1 = toPixel(maxY);
  LONG lastBottom = 0;
  Spans lastSpans;
  size_t lastFirst = 0;
  std::vector<std::pair<double, int>> xs;
  for (LONG y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (const Edge& e : edges) {
      // The top end counts and the bottom end does not, so a vertex shared by two stacked edges
      // gives one crossing, not two.
      if (yc >= e.y0 && yc < e.y1) xs.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    }
    std::sort(xs.begin(), xs.end());
    Spans spans;
    int winding = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      // With crossings at 0, 2, 6, 8 and directions 1, 1, -1, -1, winding mode gives the single
      // span 0 to 8, while alternate mode gives 0 to 2 and 6 to 8.
      bool insideBefore = fillMode == FP_WINDINGMODE ? winding != 0 : (i % 2) == 1;
      winding += xs[i].second;
      bool insideAfter = fillMode == FP_WINDINGMODE ? winding != 0 : (i % 2) == 0;
      // The right edge is a placeholder until the crossing that leaves the shape fills it in.
      if (!insideBefore && insideAfter) spans.emplace_back(toPixel(xs[i].first), 0);
      if (insideBefore && !insideAfter && !spans.empty())
        spans.back().second = toPixel(xs[i].first);
    }
    MergeSpans(&spans);
    AddBand(&rects, y, y + 1, spans, &lastBottom, &lastSpans, &lastFirst);
  }
  return rects;
}

ClipImpl* NewClip(BYTE complexity, const RECTL& bounds) {
  ClipImpl* c = new (std::nothrow) ClipImpl;
  if (c == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  c->obj.iUniq = NextObjectUniq();
  c->obj.rclBounds = bounds;
  c->obj.iDComplexity = complexity;
  c->obj.iFComplexity = FC_RECT;
  c->obj.iMode = TC_RECTANGLES;
  return c;
}

// An empty region becomes DC_RECT with empty bounds, which lets nothing through; DC_TRIVIAL would
// mean no clipping at all.
CLIPOBJ* ClipFromRegion(std::vector<RECTL> rects) {
  RECTL bounds{0, 0, 0, 0};
  for (size_t i = 0; i < rects.size(); ++i) {
    if (i == 0) bounds = rects[0];
    bounds.left = std::min(bounds.left, rects[i].left);
    bounds.top = std::min(bounds.top, rects[i].top);
    bounds.right = std::max(bounds.right, rects[i].right);
    bounds.bottom = std::max(bounds.bottom, rects[i].bottom);
  }
  ClipImpl* c = NewClip(rects.size() > 1 ? DC_COMPLEX : DC_RECT, bounds);
  if (c == nullptr) return nullptr;
  c->obj.iFComplexity = rects.size() <= 1 ? FC_RECT : rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  c->rects = std::move(rects);
  return &c->obj;
}

}  // namespace
}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL, ULONG type, ULONG direction, ULONG limit) {
  ClipImpl* c = AsClip(clip);
  if (c == nullptr || type != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Starting again discards any enumeration in progress on this clip.
  c->order.clear();
  c->next = 0;
  if (clip->iDComplexity != DC_COMPLEX) {
    // The driver may have narrowed a rectangle clip itself.
    if (!Empty(clip->rclBounds)) c->order.push_back(clip->rclBounds);
  } else {
    c->order = c->rects;
    // Directions other than these go down and to the right. Rectangles of one band share their
    // top, so sorting by top and then left keeps bands whole.
    bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    std::stable_sort(c->order.begin(), c->order.end(), [&](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
      return left ? a.left > b.left : a.left < b.left;
    });
  }
  ULONG n = static_cast<ULONG>(c->order.size());
  // Going over the limit changes only the returned count; the enumeration is still ready for
  // CLIPOBJ_bEnum.
  return (limit != 0 && n > limit) ? 0xFFFFFFFF : n;
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* out) {
  ClipImpl* c = AsClip(clip);
  if (c == nullptr || out == nullptr || size < sizeof(ULONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ENUMRECTS* e = reinterpret_cast<ENUMRECTS*>(out);
  // The size check above keeps this subtraction from wrapping. With a 4-byte count and 16-byte
  // rectangles, a 36-byte buffer has room for two.
  size_t room = (size - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  ULONG n = 0;
  while (n < room && c->next < c->order.size()) e->arcl[n++] = c->order[c->next++];
  e->c = n;
  // TRUE means more rectangles remain. The last batch comes with FALSE, so a caller must use it
  // before acting on the result.
  return c->next < c->order.size() ? TRUE : FALSE;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip) {
  if (clip == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A trivial clip has no outline, so null here is an answer and no error is set.
  if (clip->iDComplexity == DC_TRIVIAL) return nullptr;
  std::vector<RECTL> rects;
  ClipImpl* c = AsClip(clip);
  if (clip->iDComplexity == DC_COMPLEX && c != nullptr) rects = c->rects;
  else if (!Empty(clip->rclBounds)) rects.push_back(clip->rclBounds);
  PATHOBJ* path = EngCreatePath();
  if (path == nullptr) return nullptr;
  // Each rectangle becomes its own closed figure: a move to the top left, three lines, and the
  // closing side. The caller owns the returned path.
  for (const RECTL& r : rects) {
    POINTFIX corners[3] = {{LTOFX(r.right), LTOFX(r.top)}, {LTOFX(r.right), LTOFX(r.bottom)},
                           {LTOFX(r.left), LTOFX(r.bottom)}};
    PATHOBJ_bMoveTo(path, POINTFIX{LTOFX(r.left), LTOFX(r.top)});
    PATHOBJ_bPolyLineTo(path, corners, 3);
    PATHOBJ_bCloseFigure(path);
  }
  return path;
}

CLIPOBJ* EngCreateClip() {
  ClipImpl* c = NewClip(DC_TRIVIAL, RECTL{0, 0, 0, 0});
  return c == nullptr ? nullptr : &c->obj;
}

void EngDeleteClip(CLIPOBJ* clip) {
  if (ClipImpl* c = AsClip(clip)) {
    c->magic = 0;
    delete c;
  }
}

CLIPOBJ* VlmCreateClipTrivial(const RECTL* extent) {
  ClipImpl* c = NewClip(DC_TRIVIAL, extent != nullptr ? *extent : RECTL{0, 0, 0, 0});
  return c == nullptr ? nullptr : &c->obj;
}

// A count of zero is valid and gives a clip that excludes everything.
CLIPOBJ* VlmCreateClipRects(const RECTL* rects, ULONG count) {
  if (count != 0 && rects == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The region code grows vectors, which throw when memory runs out; the exception is turned into
  // an error code here.
  try {
    return ClipFromRegion(RegionFromRects(rects, count));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

CLIPOBJ* VlmCreateClipPath(PATHOBJ* path, ULONG fillMode) {
  PathImpl* p = AsPath(path);
  if (p == nullptr || (fillMode != FP_ALTERNATEMODE && fillMode != FP_WINDINGMODE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    // The clip keeps only the resulting rectangles, so the path is not needed afterwards.
    return ClipFromRegion(RegionFromPath(*p, fillMode));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
