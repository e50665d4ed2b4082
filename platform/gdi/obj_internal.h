// Private state of the engine's drawing objects and the pixel access the
// raster services share. Each object is its public record followed by the
// engine's state; a magic value tells the engine's own objects from records a
// caller made up, so a foreign record is read only through its public fields.
#pragma once

#include <vlmplat/gdi.h>

#include <memory>
#include <vector>

#include "gdi/gdi_internal.h"

namespace vlmplat::gdi {

constexpr ULONG kPathMagic = 0x48544150;   // "PATH"
constexpr ULONG kClipMagic = 0x50494C43;   // "CLIP"
constexpr ULONG kBrushMagic = 0x48535242;  // "BRSH"
constexpr ULONG kXlateMagic = 0x54414C58;  // "XLAT"
constexpr ULONG kXformMagic = 0x4D524658;  // "XFRM"

ULONG NextObjectUniq();

// ---- paths ----
struct SubPath {
  std::vector<POINTFIX> points;  // points[0] is the start
  std::vector<BYTE> bezier;      // per point from 1 on: 1 when a Bezier control point
  bool closed = false;
};

struct PathImpl {
  PATHOBJ obj{};
  ULONG magic = kPathMagic;
  std::vector<SubPath> subs;
  size_t enumSub = 0;    // enumeration: subpath and next point index
  size_t enumPoint = 0;
  void Refresh();        // recomputes fl and cCurves
};
PathImpl* AsPath(PATHOBJ* path);
// The path as closed polygons in pixel units (Beziers flattened).
std::vector<std::vector<std::pair<double, double>>> FlattenPath(const PathImpl& path);

// ---- clips ----
struct ClipImpl {
  CLIPOBJ obj{};
  ULONG magic = kClipMagic;
  std::vector<RECTL> rects;  // disjoint, in bands top to bottom, left to right
  std::vector<RECTL> order;  // the current enumeration
  size_t next = 0;
};
ClipImpl* AsClip(CLIPOBJ* clip);
// The rectangles a drawing within `area` may touch: `area` cut by the clip
// (none or trivial: `area` itself). Rectangles are exclusive at right and bottom.
std::vector<RECTL> ClipRects(CLIPOBJ* clip, const RECTL& area);

// ---- translations ----
struct PaletteDesc {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;
  FLONG masks[3] = {};
};
bool ValidPalette(const PaletteDesc& p);
// A colour of the palette as 0x00BBGGRR (red low) and back.
ULONG PaletteToRgb(const PaletteDesc& p, ULONG value);
ULONG RgbToPalette(const PaletteDesc& p, ULONG rgb);

struct XlateImpl {
  XLATEOBJ obj{};
  ULONG magic = kXlateMagic;
  enum class Kind { Identity, Table, Swap, General } kind = Kind::Identity;
  PaletteDesc src, dst;
  std::vector<ULONG> table;
};
XlateImpl* AsXlate(XLATEOBJ* xlate);
std::unique_ptr<XlateImpl> CloneXlate(const XlateImpl& x);

// ---- brushes ----
// The pattern a brush paints with, in target pixel values, for the engine's
// own drawing: solid (one value) or a tile.
struct BrushPattern {
  bool solid = true;
  ULONG color = 0;
  LONG cx = 0, cy = 0;
  std::vector<ULONG> tile;  // cx * cy values, top row first
  ULONG At(LONG x, LONG y, const POINTL& origin) const;
};
// FALSE when the brush is neither solid nor one of the engine's own.
bool GetBrushPattern(BRUSHOBJ* brush, BrushPattern* out);

// ---- pixels ----
struct Bits {
  BYTE* scan0 = nullptr;
  LONG delta = 0;
  LONG cx = 0, cy = 0;
  ULONG bpp = 0;
};
// FALSE (ERROR_NOT_SUPPORTED set) when the surface is no engine bitmap with bits.
bool GetBits(SURFOBJ* surface, Bits* bits);
ULONG ReadPixel(const Bits& b, LONG x, LONG y);
void WritePixel(const Bits& b, LONG x, LONG y, ULONG v);
// Direct formats (16, 24, 32 bits) to and from 0x00BBGGRR.
ULONG DirectToRgb(ULONG bpp, ULONG v);
ULONG RgbToDirect(ULONG bpp, ULONG rgb);
// Applies a ternary raster operation to pattern, source and destination values.
ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d);
inline bool RopUsesSource(ULONG rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
inline bool RopUsesPattern(ULONG rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
RECTL Intersect(const RECTL& a, const RECTL& b);
inline bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace vlmplat::gdi
