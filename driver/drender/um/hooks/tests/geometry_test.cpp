// Cutting figures and segments to the box around the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "hooks/geometry.h"

namespace {

// Checks that cutting to a box leaves the part of a drawing that lies on it, for whole figures and
// for single segments. Tables of inputs go through Geo_ClipFigures and Geo_ClipSegment, and the
// results are compared by bounds, flags or exact ends. Figures are built from pixels turned into
// 28.4 fixed point, 16 units to a pixel, and the box from Geo_SurfaceBox is in those same units.
// Segments use plain integers against a RECTL instead.
POINTFIX Px(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

GeoFigure Figure(std::vector<POINTFIX> points, std::vector<BYTE> bezier, bool closed) {
  GeoFigure f;
  f.points = std::move(points);
  f.bezier = std::move(bezier);
  f.closed = closed;
  return f;
}

TEST(Geometry, FiguresAreCutToTheBox) {
  const GeoBox box = Geo_SurfaceBox(1000, 2000, 100);  // -100..1100 x -100..2100 pixels
  // The largest pixel value Px can scale: 134217727 * 16 = 2147483632 still fits a 32-bit LONG,
  // and one pixel more would overflow.
  const LONG far = 134217727;
  struct Row {
    const char* name;
    GeoFigure figure;
    bool asArea;
    size_t figures;          // figures left
    RECTL bounds;            // their points' bounds, in pixels
    bool keepsBeziers;       // some Bezier points remain
    bool acrossOnly = false; // only the left and right bounds are known
  } rows[] = {
      {"a square around the box becomes the box",
       Figure({Px(-far, -far), Px(far, -far), Px(far, far), Px(-far, far)}, {0, 0, 0, 0}, true), true, 1,
       {-100, -100, 1100, 2100}, false},
      {"an open line across the page ends on the box",
       Figure({Px(-40000, 500), Px(40000, 500)}, {0, 0}, false), false, 1, {-100, 500, 1100, 500}, false},
      {"a line wholly outside is dropped", Figure({Px(-900, 5), Px(-800, 5)}, {0, 0}, false), false, 0, {}, false},
      {"a Bezier inside is kept as it is",
       Figure({Px(10, 10), Px(500, 10), Px(10, 500), Px(500, 500)}, {0, 1, 1, 1}, false), false, 1,
       {10, 10, 500, 500}, true},
      {"a Bezier through the page keeps the part on it",
       Figure({Px(-50000, 1000), Px(-20000, -30000), Px(20000, 30000), Px(50000, 1000)}, {0, 1, 1, 1}, false), false, 1,
       {-100, 0, 1100, 0}, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<GeoFigure> out = Geo_ClipFigures({r.figure}, box, r.asArea);
    ASSERT_EQ(out.size(), r.figures);
    // A dropped figure leaves no out[0] to look at; its row ends with the count check.
    if (out.empty()) continue;
    // Starts inside out, so the first point sets all four sides.
    RECTL b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool bezier = false;
    for (const POINTFIX& p : out[0].points) {
      EXPECT_GE(p.x, box.left);
      EXPECT_LE(p.x, box.right);
      EXPECT_GE(p.y, box.top);
      EXPECT_LE(p.y, box.bottom);
      // Shifting right by 4 turns fixed point back into pixels: -1600 >> 4 is -100.
      b = RECTL{std::min(b.left, p.x >> 4), std::min(b.top, p.y >> 4), std::max(b.right, p.x >> 4),
                std::max(b.bottom, p.y >> 4)};
    }
    for (BYTE k : out[0].bezier) bezier = bezier || k;
    EXPECT_EQ(bezier, r.keepsBeziers);
    EXPECT_EQ(out[0].closed, r.figure.closed);
    EXPECT_EQ(b.left, r.bounds.left);
    EXPECT_EQ(b.right, r.bounds.right);
    if (!r.acrossOnly) {
      EXPECT_EQ(b.top, r.bounds.top);
      EXPECT_EQ(b.bottom, r.bounds.bottom);
    }
  }
}

// An open figure cut as a line keeps no edge from its end back to its start;
// cut as an area it gains the cut closing edge.
TEST(Geometry, OpenFiguresGainTheirClosingEdgeOnlyAsAreas) {
  const GeoBox box = Geo_SurfaceBox(1000, 1000, 0);
  // The first corner lies left of the box, so both the first edge and the missing closing edge
  // cross x = 0.
  const GeoFigure vee = Figure({Px(-500, 100), Px(500, 100), Px(500, 900)}, {0, 0, 0}, false);
  std::vector<GeoFigure> line = Geo_ClipFigures({vee}, box, false);
  std::vector<GeoFigure> area = Geo_ClipFigures({vee}, box, true);
  ASSERT_EQ(line.size(), 1u);
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(line[0].points.size(), 3u);  // (0, 100), (500, 100), (500, 900)
  EXPECT_EQ(line[0].points.front().x, 0);
  EXPECT_EQ(area[0].points.size(), 4u);  // ... and where the closing edge enters the box
  EXPECT_EQ(area[0].points.back().x, 0);
  // The closing edge from (500, 900) to (-500, 100) meets x = 0 halfway, at y = 500. Being below
  // 100 tells this point from the one where the first edge enters.
  EXPECT_GT(area[0].points.back().y, 100 * 16);
}

TEST(Geometry, SegmentsAreCutToTheBox) {
  struct Row {
    const char* name;
    LONG x1, y1, x2, y2;
    bool inside;
    LONG cx1, cy1, cx2, cy2;
  } rows[] = {
      {"inside unchanged", 10, 10, 90, 50, true, 10, 10, 90, 50},
      {"across the box", -40000, 50, 40000, 50, true, 0, 50, 100, 50},
      {"diagonal through a corner", -100, -100, 200, 200, true, 0, 0, 100, 100},
      {"wholly outside", -100, 500, 300, 500, false, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    // Geo_ClipSegment writes the cut ends through its pointers, so it works on copies of the row.
    LONG x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
    EXPECT_EQ(Geo_ClipSegment(&x1, &y1, &x2, &y2, RECTL{0, 0, 100, 100}), r.inside) << r.name;
    // For a segment that misses the box only the return value is checked, not what is left in the
    // coordinates.
    if (!r.inside) continue;
    EXPECT_EQ((std::vector<LONG>{x1, y1, x2, y2}), (std::vector<LONG>{r.cx1, r.cy1, r.cx2, r.cy2})) << r.name;
  }
}

}  // namespace
