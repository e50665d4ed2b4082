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

// With the vertices ordered so that the interior is positive, an edge is a
// top edge when it runs rightwards horizontally and a left edge when it runs upwards.
bool TopLeft(const TRIVERTEX& a, const TRIVERTEX& b) { return (a.y == b.y && b.x > a.x) || b.y < a.y; }

// Floor division and its remainder (0 <= remainder < divisor, divisor > 0).
template <typename T>
void FloorDivide(T n, T d, T* q, T* r) {
  *q = n / d;
  *r = n % d;
  if (*r < 0) {
    *r += d;
    *q -= 1;
  }
}

// The least k with base + k * step >= threshold (step > 0).
template <typename T>
T FirstAtLeast(T base, T step, T threshold) {
  T q, r;
  FloorDivide(threshold - base, step, &q, &r);
  return r != 0 ? q + 1 : q;
}

// One pixel of a row; the common whole-word format without the general loop.
inline void PutPixel(BYTE* row, LONG x, ULONG bpp, ULONG v) {
  if (bpp == 32) std::memcpy(row + 4 * ptrdiff_t(x), &v, 4);
  else VlmWritePixel(row, x, bpp, v);
}

// Writes one value over a run of pixels of a row.
void FillRun(const Bits& dst, LONG y, LONG left, LONG right, ULONG v) {
  BYTE* row = dst.scan0 + static_cast<ptrdiff_t>(y) * dst.delta;
  if (dst.bpp == 8) {
    std::memset(row + left, int(v & 0xFF), size_t(right - left));
    return;
  }
  if (dst.bpp == 32) {
    for (LONG x = left; x < right; ++x) std::memcpy(row + 4 * ptrdiff_t(x), &v, 4);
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
    return OfRgb((ULONG(red >> 8) & 0xFF) | (ULONG(green >> 8) & 0xFF) << 8 | (ULONG(blue >> 8) & 0xFF) << 16);
  }
  // The same for 0x00BBGGRR.
  ULONG OfRgb(ULONG rgb) {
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
  for (const RECTL& cr : clipRects) {
    RECTL r = Intersect(box, cr);
    if (Empty(r)) continue;
    if (!horizontal) {
      for (LONG y = r.top; y < r.bottom; ++y) FillRun(dst, y, r.left, r.right, at(y));
      continue;
    }
    // Every row of the rectangle is the same: the first one pixel by pixel,
    // the others copied from it where pixels are whole bytes.
    BYTE* first = dst.scan0 + static_cast<ptrdiff_t>(r.top) * dst.delta;
    for (LONG x = r.left; x < r.right; ++x) PutPixel(first, x, dst.bpp, at(x));
    const size_t offset = size_t(r.left) * dst.bpp / 8, length = size_t(r.right - r.left) * dst.bpp / 8;
    for (LONG y = r.top + 1; y < r.bottom; ++y) {
      BYTE* row = dst.scan0 + static_cast<ptrdiff_t>(y) * dst.delta;
      if (dst.bpp % 8 == 0) {
        std::memcpy(row + offset, first + offset, length);
        continue;
      }
      for (LONG x = r.left; x < r.right; ++x) VlmWritePixel(row, x, dst.bpp, VlmReadPixel(first, x, dst.bpp));
    }
  }
}

// T holds every edge function over the triangle's box and every colour
// numerator inside it: 64 bits for triangles of ordinary size, 128 for far-off vertices.
template <typename T>
void FillTriangle(const Bits& dst, const std::vector<RECTL>& clipRects, TRIVERTEX v0, TRIVERTEX v1, TRIVERTEX v2,
                  PixelOf& pixel) {
  auto edge = [](const TRIVERTEX& a, const TRIVERTEX& b, int64_t x, int64_t y) {
    return T(int64_t(b.x) - a.x) * (y - a.y) - T(int64_t(b.y) - a.y) * (x - a.x);
  };
  T whole = edge(v0, v1, v2.x, v2.y);
  if (whole == 0) return;  // no interior
  if (whole < 0) {
    std::swap(v1, v2);
    whole = -whole;
  }
  const TRIVERTEX* from[3] = {&v1, &v2, &v0};
  const TRIVERTEX* to[3] = {&v2, &v0, &v1};
  const Colour16 colours[3] = {VertexColour(v0), VertexColour(v1), VertexColour(v2)};
  // Each edge function grows along a row by minus its edge's height; a pixel
  // on an edge that is neither top nor left is outside.
  T step[3], threshold[3];
  for (int e = 0; e < 3; ++e) {
    step[e] = -(T(to[e]->y) - from[e]->y);
    threshold[e] = TopLeft(*from[e], *to[e]) ? 0 : 1;
  }
  int64_t minX = std::min({int64_t(v0.x), int64_t(v1.x), int64_t(v2.x)});
  int64_t maxX = std::max({int64_t(v0.x), int64_t(v1.x), int64_t(v2.x)});
  int64_t minY = std::min({int64_t(v0.y), int64_t(v1.y), int64_t(v2.y)});
  int64_t maxY = std::max({int64_t(v0.y), int64_t(v1.y), int64_t(v2.y)});
  // A row's 8-bit channels, each worked out in a loop of its own.
  std::vector<BYTE> channels[3];
  for (const RECTL& cr : clipRects) {
    LONG left = LONG(std::max<int64_t>(cr.left, minX)), right = LONG(std::min<int64_t>(cr.right, maxX + 1));
    LONG top = LONG(std::max<int64_t>(cr.top, minY)), bottom = LONG(std::min<int64_t>(cr.bottom, maxY + 1));
    if (left >= right) continue;
    for (LONG y = top; y < bottom; ++y) {
      // The row's run inside all three edges, [first, last), from the edge functions at `left`.
      T w[3], first = 0, last = T(right) - left;
      for (int e = 0; e < 3; ++e) {
        w[e] = edge(*from[e], *to[e], left, y);
        if (step[e] > 0) {
          first = std::max(first, FirstAtLeast(w[e], step[e], threshold[e]));
        } else if (step[e] < 0) {
          // w + k * step >= threshold  <=>  k <= (w - threshold) / -step.
          T q, r;
          FloorDivide(w[e] - threshold[e], -step[e], &q, &r);
          last = std::min(last, q + 1);
        } else if (w[e] < threshold[e]) {
          last = 0;
        }
      }
      if (first >= last) continue;
      const LONG count = LONG(last - first), x0 = left + LONG(first);
      for (int k = 0; k < 3; ++k) {
        T n = 0, d = 0;
        for (int e = 0; e < 3; ++e) {
          n += (w[e] + first * step[e]) * colours[e].c[k];
          d += step[e] * colours[e].c[k];
        }
        // n and its step as quotient and remainder by `whole`: inside, n is
        // never negative, so the floor quotient is the truncated one.
        T q, r, stepQ, stepR;
        FloorDivide(n, whole, &q, &r);
        FloorDivide(d, whole, &stepQ, &stepR);
        channels[k].resize(std::max(channels[k].size(), size_t(count)));
        BYTE* out = channels[k].data();
        for (LONG i = 0;;) {
          out[i] = BYTE(int64_t(q) >> 8);
          if (++i == count) break;
          q += stepQ;
          r += stepR;
          if (r >= whole) r -= whole, q += 1;
        }
      }
      BYTE* row = dst.scan0 + static_cast<ptrdiff_t>(y) * dst.delta;
      const BYTE *red = channels[0].data(), *green = channels[1].data(), *blue = channels[2].data();
      for (LONG i = 0; i < count; ++i)
        PutPixel(row, x0 + i, dst.bpp, pixel.OfRgb(red[i] | ULONG(green[i]) << 8 | ULONG(blue[i]) << 16));
    }
  }
}

// Whether 64 bits hold a triangle's sums: with coordinates below 2^21 the
// edge functions over its box stay below 2^45 and the colour numerators (16
// bits more) below 2^61.
bool FitsInt64(const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c) {
  constexpr int64_t kLimit = int64_t(1) << 21;
  for (const TRIVERTEX* v : {&a, &b, &c})
    if (v->x <= -kLimit || v->x >= kLimit || v->y <= -kLimit || v->y >= kLimit) return false;
  return true;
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
      const TRIVERTEX &a = vertices[gt.Vertex1], &b = vertices[gt.Vertex2], &c = vertices[gt.Vertex3];
      if (FitsInt64(a, b, c)) FillTriangle<int64_t>(dst, clipRects, a, b, c, pixel);
      else FillTriangle<Wide>(dst, clipRects, a, b, c, pixel);
    } else {
      const GRADIENT_RECT& gr = static_cast<const GRADIENT_RECT*>(mesh)[m];
      FillRect(dst, clipRects, vertices[gr.UpperLeft], vertices[gr.LowerRight], mode == GRADIENT_FILL_RECT_H, pixel);
    }
  }
  return TRUE;
}
