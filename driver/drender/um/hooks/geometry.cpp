// Cutting figures to a box: Beziers kept, split or replaced by lines, then
// one Sutherland-Hodgman pass per side of the box. Every pass keeps the
// figure's start where it lies inside, so the edge from a figure's last point
// back to its first stays the cut closing edge (or runs along the box).
#include "hooks/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LONG kMaxSpan = 32767;        // the largest step of the relative operators
constexpr double kFlatness = 4.0;       // a quarter pixel, in 28.4 units
// Bounds the recursion of AddCurve: a piece still unresolved after 32 halvings is replaced by its
// chord.
constexpr int kMaxDepth = 32;

// Coordinates are 28.4 units held as doubles, so the halves made by repeated splitting are not
// rounded until Geo_ClipFigures writes the result.
struct Item {
  double x, y;
  BYTE bezier;  // part of a Bezier triple
};

bool Inside(const GeoBox& b, double x, double y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

// The four control points lie beyond one side of the box: so does the curve.
bool Outside(const GeoBox& b, const Item* p) {
  // All four points must be beyond the same side. A curve with points beyond different sides may
  // still pass through the box, so it is left to be split.
  auto all = [&](auto test) { return test(p[0]) && test(p[1]) && test(p[2]) && test(p[3]); };
  return all([&](const Item& q) { return q.x < b.left; }) || all([&](const Item& q) { return q.x > b.right; }) ||
         all([&](const Item& q) { return q.y < b.top; }) || all([&](const Item& q) { return q.y > b.bottom; });
}

double DistanceToChord(const Item& a, const Item& b, const Item& p) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  // A curve that ends where it began has no chord direction. Measuring from the shared end keeps a
  // loop from passing as flat.
  if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Appends the curve p[0]..p[3] after p[0]: as a Bezier where it lies inside,
// as its chord where it lies outside or is flat, else split in two.
void AddCurve(const GeoBox& box, const Item* p, int depth, std::vector<Item>* out) {
  // A Bezier stays within the hull of its control points, so four points inside prove the whole
  // curve inside.
  if (Inside(box, p[0].x, p[0].y) && Inside(box, p[1].x, p[1].y) && Inside(box, p[2].x, p[2].y) &&
      Inside(box, p[3].x, p[3].y)) {
    for (int i = 1; i < 4; ++i) out->push_back(Item{p[i].x, p[i].y, 1});
    return;
  }
  if (depth >= kMaxDepth || Outside(box, p) ||
      std::max(DistanceToChord(p[0], p[3], p[1]), DistanceToChord(p[0], p[3], p[2])) <= kFlatness) {
    out->push_back(Item{p[3].x, p[3].y, 0});
    return;
  }
  // Halving at t = 1/2 by repeated midpoints. For x values 0, 8, 24, 32 the midpoints are 4, 16,
  // 28, then 10 and 22, then 16: the halves are 0, 4, 10, 16 and 16, 22, 28, 32. Both share m, so
  // no gap opens between them.
  auto mid = [](const Item& a, const Item& b) { return Item{(a.x + b.x) / 2, (a.y + b.y) / 2, 0}; };
  const Item ab = mid(p[0], p[1]), bc = mid(p[1], p[2]), cd = mid(p[2], p[3]);
  const Item abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  const Item first[4] = {p[0], ab, abc, m}, second[4] = {m, bcd, cd, p[3]};
  AddCurve(box, first, depth + 1, out);
  AddCurve(box, second, depth + 1, out);
}

std::vector<Item> Items(const GeoFigure& f, const GeoBox& box) {
  std::vector<Item> items;
  items.reserve(f.points.size());
  const size_t n = f.points.size();
  auto at = [&](size_t i) { return Item{double(f.points[i].x), double(f.points[i].y), 0}; };
  items.push_back(at(0));
  for (size_t i = 1; i < n;) {
    // A triple starts from the point before it, so i - 1 is its first control point. A flagged
    // point without two more after it is taken as a line end, which keeps the reads within the
    // array.
    if (f.bezier[i] && i + 2 < n) {
      const Item curve[4] = {at(i - 1), at(i), at(i + 1), at(i + 2)};
      AddCurve(box, curve, 0, &items);
      i += 3;
    } else {
      items.push_back(at(i));
      ++i;
    }
  }
  return items;
}

// One side of the box: 0 left, 1 right, 2 top, 3 bottom.
struct Side {
  int which;
  double bound;
  bool In(const Item& p) const {
    switch (which) {
      case 0: return p.x >= bound;
      case 1: return p.x <= bound;
      case 2: return p.y >= bound;
      default: return p.y <= bound;
    }
  }
  // Called only when a and b lie on different sides of the bound, so the divisor cannot be zero.
  // The clipped coordinate is set to the bound itself, not computed, so rounding cannot push it
  // out. With bound 0, a = (-16, 0) and b = (16, 32), t is 0.5 and the result is (0, 16).
  Item Cross(const Item& a, const Item& b) const {
    if (which < 2) {
      const double t = (bound - a.x) / (b.x - a.x);
      return Item{bound, std::round(a.y + t * (b.y - a.y)), 0};
    }
    const double t = (bound - a.y) / (b.y - a.y);
    return Item{std::round(a.x + t * (b.x - a.x)), bound, 0};
  }
};

// Beziers reaching this pass lie inside the box, so inside every side.
std::vector<Item> Pass(const std::vector<Item>& in, const Side& side, bool closing) {
  std::vector<Item> out;
  const size_t n = in.size();
  if (n == 0) return out;
  out.reserve(n + 4);
  // A start outside is not emitted; the first crossing into the side then becomes the figure's
  // start.
  if (side.In(in[0])) out.push_back(Item{in[0].x, in[0].y, 0});
  for (size_t i = 0; i + 1 < n;) {
    // A Bezier triple is one step from its start to its end point, so j skips the two control
    // points, and the copy below takes all three together.
    const size_t j = in[i + 1].bezier && i + 3 < n ? i + 3 : i + 1;
    const Item& a = in[i];
    const Item& b = in[j];
    const bool ai = side.In(a), bi = side.In(b);
    if (ai && bi) {
      for (size_t k = i + 1; k <= j; ++k) out.push_back(in[k]);
    } else if (ai) {
      out.push_back(side.Cross(a, b));
    } else if (bi) {
      // Coming back in needs two points: the crossing, then the end point. Leaving needs just the
      // crossing, and a step wholly outside adds nothing.
      out.push_back(side.Cross(a, b));
      out.push_back(Item{b.x, b.y, 0});
    }
    i = j;
  }
  // The edge from last point to first is implied, so the loop above never sees it. If it crosses
  // the side, its crossing is appended here; an open stroke has no such edge.
  if (closing && n > 1 && side.In(in[n - 1]) != side.In(in[0])) out.push_back(side.Cross(in[n - 1], in[0]));
  if (!out.empty()) out[0].bezier = 0;
  return out;
}

}  // namespace

GeoBox Geo_SurfaceBox(LONG cx, LONG cy, LONG margin) {
  // The margin shrinks until the extent plus both margins fits the span. For an extent of 4800 and
  // a margin of 20000 it becomes (32767 - 4800) / 2 = 13983, giving 32766 in total. An extent of
  // 32767 or more leaves none.
  auto reach = [&](LONG extent) { return std::clamp<LONG>(margin, 0, std::max<LONG>(0, (kMaxSpan - extent) / 2)); };
  const LONG mx = reach(cx), my = reach(cy);
  return GeoBox{-mx * 16, -my * 16, (cx + mx) * 16, (cy + my) * 16};
}

LONG Geo_PenMargin(LONG width, FLOATL miterLimit, bool miterJoin) {
  const double w = std::max<LONG>(width, 1);
  // The miter limit is the ratio of miter length to pen width, so half of it times the width is
  // the reach. Width 10 with limit 10 gives 50, returned as 66 with the extra 16; without a miter
  // join it is 5, returned as 21. Width 0 counts as 1.
  const double reach = miterJoin ? w * std::max<double>(miterLimit, 1.0) / 2 : w / 2;
  return static_cast<LONG>(std::min(reach, double(kMaxSpan))) + 16;
}

bool Geo_FiguresInside(const std::vector<GeoFigure>& figures, const GeoBox& box) {
  for (const GeoFigure& f : figures)
    for (const POINTFIX& p : f.points)
      if (!Inside(box, p.x, p.y)) return false;
  return true;
}

std::vector<GeoFigure> Geo_ClipFigures(const std::vector<GeoFigure>& figures, const GeoBox& box, bool asArea) {
  std::vector<GeoFigure> result;
  const Side sides[4] = {{0, double(box.left)}, {1, double(box.right)}, {2, double(box.top)}, {3, double(box.bottom)}};
  for (const GeoFigure& f : figures) {
    if (f.points.empty()) continue;
    std::vector<Item> items = Items(f, box);
    const bool closing = asArea || f.closed;
    // Each pass works on the previous one's output, so a figure that leaves over a corner is cut
    // by both sides in turn.
    for (const Side& side : sides) items = Pass(items, side, closing);
    if (items.size() < 2) continue;
    GeoFigure out;
    out.closed = f.closed;
    out.points.reserve(items.size());
    out.bezier.reserve(items.size());
    for (const Item& it : items) {
      out.points.push_back(POINTFIX{static_cast<FIX>(std::lround(it.x)), static_cast<FIX>(std::lround(it.y))});
      out.bezier.push_back(it.bezier);
    }
    result.push_back(std::move(out));
  }
  return result;
}

bool Geo_ClipSegment(LONG* x1, LONG* y1, LONG* x2, LONG* y2, const RECTL& box) {
  const double dx = double(*x2) - *x1, dy = double(*y2) - *y1;
  // The visible part is kept as the parameter range t0 to t1, which each side can only narrow. For
  // x from -10 to 30 in a box from 0 to 20, left raises t0 to 0.25 and right lowers t1 to 0.75,
  // giving 0 to 20.
  double t0 = 0, t1 = 1;
  auto edge = [&](double p, double q) {
    // The segment runs parallel to this side: it has no crossing, and is either wholly within the
    // side or wholly beyond it.
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, double(*x1) - box.left) || !edge(dx, double(box.right) - *x1) || !edge(-dy, double(*y1) - box.top) ||
      !edge(dy, double(box.bottom) - *y1))
    return false;
  // The start is copied because *x1 and *y1 are overwritten before the end point is computed from
  // them.
  const double ax = *x1, ay = *y1;
  *x1 = static_cast<LONG>(std::lround(ax + t0 * dx));
  *y1 = static_cast<LONG>(std::lround(ay + t0 * dy));
  *x2 = static_cast<LONG>(std::lround(ax + t1 * dx));
  *y2 = static_cast<LONG>(std::lround(ay + t1 * dy));
  return true;
}

bool Geo_IntersectRect(const RECTL& r, const RECTL& box, RECTL* out) {
  *out = RECTL{std::max(std::min(r.left, r.right), box.left), std::max(std::min(r.top, r.bottom), box.top),
               std::min(std::max(r.left, r.right), box.right), std::min(std::max(r.top, r.bottom), box.bottom)};
  // Strict comparison: rectangles that only share an edge count as empty. `out` has been written
  // even then, possibly with its sides reversed.
  return out->left < out->right && out->top < out->bottom;
}
