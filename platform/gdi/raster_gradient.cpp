// Gradient fills: rectangles shaded along one axis and triangles shaded
// between their three vertex colours.
#include <algorithm>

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
  auto toPixel = [&](const int64_t c[3]) -> ULONG {
    ULONG r = ULONG(c[0] >> 8) & 0xFF, g = ULONG(c[1] >> 8) & 0xFF, b = ULONG(c[2] >> 8) & 0xFF;
    ULONG rgb = r | g << 8 | b << 16;
    if (xlate != nullptr) return XLATEOBJ_iXlate(xlate, rgb) & ValueMask(dst.bpp);
    if (dst.bpp == 1) return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 1 : 0;
    return RgbToDirect(dst.bpp, rgb);
  };
  RECTL area{0, 0, dst.cx, dst.cy};
  if (extents != nullptr) area = Intersect(area, *extents);
  if (Empty(area)) return TRUE;
  std::vector<RECTL> clipRects = ClipRects(clip, area);

  for (ULONG m = 0; m < meshCount; ++m) {
    if (mode != GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_RECT& gr = static_cast<const GRADIENT_RECT*>(mesh)[m];
      const TRIVERTEX& a = vertices[gr.UpperLeft];
      const TRIVERTEX& b = vertices[gr.LowerRight];
      RECTL box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      Colour16 ca = VertexColour(a), cb = VertexColour(b);
      // Position along the shading axis: the first vertex's line has its colour.
      const bool horizontal = mode == GRADIENT_FILL_RECT_H;
      const int64_t from = horizontal ? a.x : a.y, span = horizontal ? int64_t(b.x) - a.x : int64_t(b.y) - a.y;
      for (const RECTL& cr : clipRects) {
        RECTL r = Intersect(box, cr);
        for (LONG y = r.top; y < r.bottom; ++y) {
          for (LONG x = r.left; x < r.right; ++x) {
            int64_t pos = (horizontal ? x : y) - from;
            int64_t c[3];
            for (int k = 0; k < 3; ++k) c[k] = ca.c[k] + (cb.c[k] - ca.c[k]) * pos / span;
            WritePixel(dst, x, y, toPixel(c));
          }
        }
      }
      continue;
    }
    const GRADIENT_TRIANGLE& gt = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
    TRIVERTEX v0 = vertices[gt.Vertex1], v1 = vertices[gt.Vertex2], v2 = vertices[gt.Vertex3];
    Wide whole = Edge(v0, v1, v2.x, v2.y);
    if (whole == 0) continue;  // no interior
    if (whole < 0) {
      std::swap(v1, v2);
      whole = -whole;
    }
    Colour16 c0 = VertexColour(v0), c1 = VertexColour(v1), c2 = VertexColour(v2);
    const bool tl0 = TopLeft(v1, v2), tl1 = TopLeft(v2, v0), tl2 = TopLeft(v0, v1);
    int64_t minX = std::min({int64_t(v0.x), int64_t(v1.x), int64_t(v2.x)});
    int64_t maxX = std::max({int64_t(v0.x), int64_t(v1.x), int64_t(v2.x)});
    int64_t minY = std::min({int64_t(v0.y), int64_t(v1.y), int64_t(v2.y)});
    int64_t maxY = std::max({int64_t(v0.y), int64_t(v1.y), int64_t(v2.y)});
    for (const RECTL& cr : clipRects) {
      LONG left = LONG(std::max<int64_t>(cr.left, minX)), right = LONG(std::min<int64_t>(cr.right, maxX + 1));
      LONG top = LONG(std::max<int64_t>(cr.top, minY)), bottom = LONG(std::min<int64_t>(cr.bottom, maxY + 1));
      for (LONG y = top; y < bottom; ++y) {
        for (LONG x = left; x < right; ++x) {
          Wide w0 = Edge(v1, v2, x, y), w1 = Edge(v2, v0, x, y), w2 = Edge(v0, v1, x, y);
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
          int64_t c[3];
          for (int k = 0; k < 3; ++k) c[k] = int64_t((w0 * c0.c[k] + w1 * c1.c[k] + w2 * c2.c[k]) / whole);
          WritePixel(dst, x, y, toPixel(c));
        }
      }
    }
  }
  return TRUE;
}
