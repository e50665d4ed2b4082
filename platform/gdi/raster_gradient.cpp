// Gradient fills: rectangles shaded along one axis and triangles shaded
// between their three vertex colours.
#include <algorithm>
#include <cstring>

#include "gdi/raster_internal.h"

namespace vlmplat::gdi {
namespace {

// Edge functions of far-off vertices overflow 64 bits; 128 bits hold them exactly.
typedef __int128 Wide;

struct Colour16 {
  int64_t c[3];
};

Colour16 VertexColour(const TRIVERTEX& v) { return Colour16{{v.Red, v.Green, v.Blue}}; }

Wide Edge(const TRIVERTEX& a, const TRIVERTEX& b, int64_t x, int64_t y) {
  return Wide(int64_t(b.x) - a.x) * (y - a.y) - Wide(int64_t(b.y) - a.y) * (x - a.x);
}

// With the vertices ordered so that the interior is positive, an edge is a
// top edge when it runs rightwards horizontally and a left edge when it runs upwards.
bool TopLeft(const TRIVERTEX& a, const TRIVERTEX& b) { return (a.y == b.y && b.x > a.x) || b.y < a.y; }

// Floor division and its remainder (0 <= remainder < divisor, divisor > 0).
void FloorDivide(Wide n, Wide d, Wide* q, Wide* r) {
  *q = n / d;
  *r = n % d;
  if (*r < 0) {
    *r += d;
    *q -= 1;
  }
}

// A linear quantity along a row, n(x) = n(x0) + (x - x0) * step, held as its
// quotient and remainder by a fixed divisor, so that stepping by one pixel
// takes additions only. Inside a triangle n is never negative, so the floor
// quotient equals the truncated one.
struct SteppedQuotient {
  Wide q = 0, r = 0, stepQ = 0, stepR = 0, divisor = 1;
  void Start(Wide n, Wide step, Wide d) {
    divisor = d;
    FloorDivide(n, d, &q, &r);
    FloorDivide(step, d, &stepQ, &stepR);
  }
  void Next() {
    q += stepQ;
    r += stepR;
    if (r >= divisor) {
      r -= divisor;
      q += 1;
    }
  }
};

// Writes one value over a run of pixels of a row.
void FillRun(const Bits& dst, LONG y, LONG left, LONG right, ULONG v) {
  BYTE* row = dst.scan0 + static_cast<ptrdiff_t>(y) * dst.delta;
  if (dst.bpp == 8) {
    std::memset(row + left, int(v & 0xFF), size_t(right - left));
    return;
  }
  for (LONG x = left; x < right; ++x) VlmWritePixel(row, x, dst.bpp, v);
}

// The device value of a 16-bit-per-channel colour; the last colour asked for
// is remembered, as neighbouring pixels of a gradient mostly share theirs.
class PixelOf {
 public:
  PixelOf(const Bits& dst, XLATEOBJ* xlate) : dst_(dst), xlate_(xlate) {}
  ULONG operator()(int64_t red, int64_t green, int64_t blue) {
    const ULONG rgb = (ULONG(red >> 8) & 0xFF) | (ULONG(green >> 8) & 0xFF) << 8 | (ULONG(blue >> 8) & 0xFF) << 16;
    if (rgb != lastRgb_) {
      lastRgb_ = rgb;
      last_ = Convert(rgb);
    }
    return last_;
  }

 private:
  ULONG Convert(ULONG rgb) const {
    if (xlate_ != nullptr) return XLATEOBJ_iXlate(xlate_, rgb) & ValueMask(dst_.bpp);
    const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb >> 16;
    if (dst_.bpp == 1) return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 1 : 0;
    return RgbToDirect(dst_.bpp, rgb);
  }
  const Bits& dst_;
  XLATEOBJ* xlate_;
  ULONG lastRgb_ = 0xFFFFFFFF, last_ = 0;
};

void FillRect(const Bits& dst, const std::vector<RECTL>& clipRects, const TRIVERTEX& a, const TRIVERTEX& b,
              bool horizontal, PixelOf& pixel) {
  RECTL box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  Colour16 ca = VertexColour(a), cb = VertexColour(b);
  // Position along the shading axis: the first vertex's line has its colour.
  const int64_t from = horizontal ? a.x : a.y, span = horizontal ? int64_t(b.x) - a.x : int64_t(b.y) - a.y;
  auto at = [&](LONG coordinate) {
    const int64_t pos = coordinate - from;
    int64_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = ca.c[k] + (cb.c[k] - ca.c[k]) * pos / span;
    return pixel(c[0], c[1], c[2]);
  };
  std::vector<ULONG> columns;
  for (const RECTL& cr : clipRects) {
    RECTL r = Intersect(box, cr);
    if (Empty(r)) continue;
    if (!horizontal) {
      for (LONG y = r.top; y < r.bottom; ++y) FillRun(dst, y, r.left, r.right, at(y));
      continue;
    }
    // Every row of the rectangle is the same: its values once, then runs of equal values.
    columns.resize(size_t(r.right - r.left));
    for (LONG x = r.left; x < r.right; ++x) columns[size_t(x - r.left)] = at(x);
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right;) {
        const ULONG v = columns[size_t(x - r.left)];
        LONG end = x + 1;
        while (end < r.right && columns[size_t(end - r.left)] == v) ++end;
        FillRun(dst, y, x, end, v);
        x = end;
      }
    }
  }
}

void FillTriangle(const Bits& dst, const std::vector<RECTL>& clipRects, TRIVERTEX v0, TRIVERTEX v1, TRIVERTEX v2,
                  PixelOf& pixel) {
  Wide whole = Edge(v0, v1, v2.x, v2.y);
  if (whole == 0) return;  // no interior
  if (whole < 0) {
    std::swap(v1, v2);
    whole = -whole;
  }
  Colour16 c0 = VertexColour(v0), c1 = VertexColour(v1), c2 = VertexColour(v2);
  const bool tl0 = TopLeft(v1, v2), tl1 = TopLeft(v2, v0), tl2 = TopLeft(v0, v1);
  // Each edge function grows along a row by minus its edge's height.
  const Wide step0 = -(Wide(v2.y) - v1.y), step1 = -(Wide(v0.y) - v2.y), step2 = -(Wide(v1.y) - v0.y);
  int64_t minX = std::min({int64_t(v0.x), int64_t(v1.x), int64_t(v2.x)});
  int64_t maxX = std::max({int64_t(v0.x), int64_t(v1.x), int64_t(v2.x)});
  int64_t minY = std::min({int64_t(v0.y), int64_t(v1.y), int64_t(v2.y)});
  int64_t maxY = std::max({int64_t(v0.y), int64_t(v1.y), int64_t(v2.y)});
  SteppedQuotient colour[3];
  for (const RECTL& cr : clipRects) {
    LONG left = LONG(std::max<int64_t>(cr.left, minX)), right = LONG(std::min<int64_t>(cr.right, maxX + 1));
    LONG top = LONG(std::max<int64_t>(cr.top, minY)), bottom = LONG(std::min<int64_t>(cr.bottom, maxY + 1));
    if (left >= right) continue;
    for (LONG y = top; y < bottom; ++y) {
      BYTE* row = dst.scan0 + static_cast<ptrdiff_t>(y) * dst.delta;
      Wide w0 = Edge(v1, v2, left, y), w1 = Edge(v2, v0, left, y), w2 = Edge(v0, v1, left, y);
      bool started = false;
      for (LONG x = left; x < right; ++x, w0 += step0, w1 += step1, w2 += step2) {
        const bool inside = w0 >= 0 && w1 >= 0 && w2 >= 0 && (w0 != 0 || tl0) && (w1 != 0 || tl1) &&
                            (w2 != 0 || tl2);
        if (!inside) {
          // A triangle crosses a row in one run: past it nothing more is inside.
          if (started) break;
          continue;
        }
        if (!started) {
          started = true;
          for (int k = 0; k < 3; ++k)
            colour[k].Start(w0 * c0.c[k] + w1 * c1.c[k] + w2 * c2.c[k],
                            step0 * c0.c[k] + step1 * c1.c[k] + step2 * c2.c[k], whole);
        } else {
          for (SteppedQuotient& c : colour) c.Next();
        }
        VlmWritePixel(row, x, dst.bpp, pixel(int64_t(colour[0].q), int64_t(colour[1].q), int64_t(colour[2].q)));
      }
    }
  }
}

}  // namespace
}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

BOOL EngGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG vertexCount,
                     PVOID mesh, ULONG meshCount, RECTL* extents, POINTL*, ULONG mode) {
  if (target == nullptr || (vertexCount != 0 && vertices == nullptr) || (meshCount != 0 && mesh == nullptr) ||
      mode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every mesh entry must name existing vertices before anything is drawn.
  for (ULONG i = 0; i < meshCount; ++i) {
    bool ok;
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_TRIANGLE& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
      ok = t.Vertex1 < vertexCount && t.Vertex2 < vertexCount && t.Vertex3 < vertexCount;
    } else {
      const GRADIENT_RECT& r = static_cast<const GRADIENT_RECT*>(mesh)[i];
      ok = r.UpperLeft < vertexCount && r.LowerRight < vertexCount;
    }
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  Bits dst;
  if (!GetBits(target, &dst)) return FALSE;
  if (xlate == nullptr && dst.bpp != 1 && dst.bpp < 16) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  PixelOf pixel(dst, xlate);
  RECTL area{0, 0, dst.cx, dst.cy};
  if (extents != nullptr) area = Intersect(area, *extents);
  if (Empty(area)) return TRUE;
  std::vector<RECTL> clipRects = ClipRects(clip, area);

  for (ULONG m = 0; m < meshCount; ++m) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_TRIANGLE& gt = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
      FillTriangle(dst, clipRects, vertices[gt.Vertex1], vertices[gt.Vertex2], vertices[gt.Vertex3], pixel);
    } else {
      const GRADIENT_RECT& gr = static_cast<const GRADIENT_RECT*>(mesh)[m];
      FillRect(dst, clipRects, vertices[gr.UpperLeft], vertices[gr.LowerRight], mode == GRADIENT_FILL_RECT_H, pixel);
    }
  }
  return TRUE;
}
