// Geometry cut to the part of the page that can show. Applications draw
// lines across the page and shapes that run far past it; the stream's
// coordinates are 16 bits, so what lies beyond a box around the surface is
// cut away before anything is written.
//
// The box is larger than the surface by a margin, so that the edges the cut
// adds along the box (and their joins and caps) stay off the page, and small
// enough that every step inside it fits the 16-bit relative operators.
#pragma once

#include <vlmplat/windows.h>

#include <vector>

// One figure of a path: its start point, then its lines and Bezier triples.
// `bezier[i]` (i >= 1) is 1 when points[i] belongs to a Bezier segment.
struct GeoFigure {
  std::vector<POINTFIX> points;
  std::vector<BYTE> bezier;
  bool closed = false;
};

// A box in 28.4 fixed point, inclusive.
struct GeoBox {
  FIX left, top, right, bottom;
};

// The box around a surface of `cx` x `cy` pixels with a margin of `margin`
// pixels, narrowed so that its width and height stay within 32,767 pixels.
GeoBox Geo_SurfaceBox(LONG cx, LONG cy, LONG margin);
// The margin a pen needs: its reach beyond the line (half the width, or the
// miter spike) and a little more.
LONG Geo_PenMargin(LONG width, FLOATL miterLimit, bool miterJoin);

// true when every point (and with them every Bezier, within its control
// points) lies in the box: nothing needs cutting.
bool Geo_FiguresInside(const std::vector<GeoFigure>& figures, const GeoBox& box);

// Cuts the figures to the box. A Bezier inside the box is kept; one that
// crosses it becomes lines (finely enough that the part on the page keeps
// its shape); one wholly outside becomes its chord. `asArea` treats every
// figure as closed (fills): the closing edge is cut too, so the area inside
// the box keeps its winding. Without it an open figure stays open (strokes).
// Figures left with fewer than two points are dropped.
std::vector<GeoFigure> Geo_ClipFigures(const std::vector<GeoFigure>& figures, const GeoBox& box, bool asArea);

// Cuts the segment (x1, y1)-(x2, y2) to the box given in pixels; false when
// nothing of it lies inside.
bool Geo_ClipSegment(LONG* x1, LONG* y1, LONG* x2, LONG* y2, const RECTL& box);

// The part of `r` (ordered) inside `box`; false when empty.
bool Geo_IntersectRect(const RECTL& r, const RECTL& box, RECTL* out);
