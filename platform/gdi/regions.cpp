// Region objects and the rectangle arithmetic of clipping.
#include "gdi/regions.h"

#include <algorithm>
#include <memory>

#include "base/internal.h"

namespace vlmplat::gdi {
namespace {

// Holds each region as a list of disjoint rectangles behind a handle and does set arithmetic on
// such lists. Calls that read a region copy its list out of one process-wide table and work on the
// copy. CombineRgn alone writes a result back, into an existing target object. The list functions
// keep the rectangles disjoint themselves: subtraction cuts a rectangle into pieces that do not
// overlap, and union and exclusive-or are built from subtractions.
constexpr HandleKind kRegionKind = static_cast<HandleKind>(0x33);

struct Region {
  RectList rects;
};

// Allocated once and not deleted, so the table stays usable while other static objects are
// destroyed at exit.
HandleTable<Region>& Regions() {
  static auto* t = new HandleTable<Region>(kRegionKind);
  return *t;
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

HRGN Make(RectList rects) {
  auto r = std::make_shared<Region>();
  r->rects = std::move(rects);
  HRGN h = static_cast<HRGN>(Regions().Add(r));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

}  // namespace

// Pairs every rectangle of one list with every one of the other; disjoint inputs give disjoint
// output. Rectangles that only touch give left == right or top == bottom and are dropped.
RectList IntersectRects(const RectList& a, const RectList& b) {
  RectList out;
  for (const RECTL& x : a)
    for (const RECTL& y : b) {
      const RECTL r{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right),
                    std::min(x.bottom, y.bottom)};
      if (!Empty(r)) out.push_back(r);
    }
  return out;
}

// Each cut works on what the earlier cuts left. The pieces above and below take the full width,
// those at the sides only the rows between, so none overlap: {0,0,10,10} minus {3,3,6,6} leaves
// {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
RectList SubtractRects(const RectList& a, const RectList& b) {
  RectList now = a;
  for (const RECTL& cut : b) {
    RectList next;
    for (const RECTL& r : now) {
      if (cut.left >= r.right || cut.right <= r.left || cut.top >= r.bottom || cut.bottom <= r.top) {
        next.push_back(r);
        continue;
      }
      // What lies above, below, left and right of the cut.
      const LONG top = std::max(r.top, cut.top), bottom = std::min(r.bottom, cut.bottom);
      if (r.top < cut.top) next.push_back(RECTL{r.left, r.top, r.right, cut.top});
      if (cut.bottom < r.bottom) next.push_back(RECTL{r.left, cut.bottom, r.right, r.bottom});
      if (r.left < cut.left) next.push_back(RECTL{r.left, top, cut.left, bottom});
      if (cut.right < r.right) next.push_back(RECTL{cut.right, top, r.right, bottom});
    }
    now.swap(next);
  }
  return now;
}

RectList CombineRects(const RectList& a, const RectList& b, int mode) {
  switch (mode) {
    case RGN_AND: return IntersectRects(a, b);
    case RGN_DIFF: return SubtractRects(a, b);
    case RGN_COPY: return a;
    case RGN_OR: {
      RectList out = a;
      // Adding only the part of b outside a keeps shared pixels from being listed twice.
      for (const RECTL& r : SubtractRects(b, a)) out.push_back(r);
      return out;
    }
    case RGN_XOR: {
      RectList out = SubtractRects(a, b);
      for (const RECTL& r : SubtractRects(b, a)) out.push_back(r);
      return out;
    }
  }
  return {};
}

RECTL BoundsOf(const RectList& rects) {
  if (rects.empty()) return RECTL{0, 0, 0, 0};
  RECTL b = rects.front();
  for (const RECTL& r : rects)
    b = RECTL{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
  return b;
}

int ComplexityOf(const RectList& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool RegionRects(HRGN region, RectList* out) {
  auto r = Regions().Get(region);
  if (!r) return false;
  *out = r->rects;
  return true;
}

bool IsRegion(HGDIOBJ object) { return Regions().Get(object) != nullptr; }

bool DeleteRegion(HGDIOBJ object) { return Regions().Remove(object) != nullptr; }

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Windows orders the corners.
  const RECTL r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  // Equal coordinates, such as left == right, make a valid handle to an empty region, not a
  // failure.
  return Make(r.left < r.right && r.top < r.bottom ? RectList{r} : RectList{});
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN target, HRGN a, HRGN b, int mode) {
  RectList x, y;
  auto t = Regions().Get(target);
  // Both sources are copied before the target is written, so the target may also be a source.
  // RGN_COPY does not look b up.
  if (!t || !RegionRects(a, &x) || (mode != RGN_COPY && !RegionRects(b, &y)) || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  t->rects = CombineRects(x, y, mode);
  return ComplexityOf(t->rects);
}

int GetRgnBox(HRGN region, LPRECT box) {
  RectList rects;
  if (!box || !RegionRects(region, &rects)) return ERROR;
  const RECTL b = BoundsOf(rects);
  *box = RECT{b.left, b.top, b.right, b.bottom};
  return ComplexityOf(rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RectList rects;
  if (!RegionRects(region, &rects)) return FALSE;
  for (const RECTL& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
  return FALSE;
}
