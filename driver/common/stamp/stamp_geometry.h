// The geometry of a text watermark, shared by the page drawing of the
// printer-interface library and the preview of the UI library: rotation
// tables, rotated points, the centres of a single or tiled watermark, the
// frame polylines, the colour transforms and the preview's paper sizes.
//
// Everything is integer arithmetic on fixed tables, so a page and its
// preview land on the same pixels on every machine.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <vlmplat/windows.h>

namespace stamp {

// cos and sin of every whole degree from -180 to 180, times 1,000,000.
struct DegreeTable {
  std::array<LONG, 361> cos;
  std::array<LONG, 361> sin;
};
// The printing table rounds; the preview's table truncates toward zero.
const DegreeTable& RoundedDegrees();
const DegreeTable& TruncatedDegrees();
// (angle + 180) mod 360, for any angle.
size_t DegreeIndex(LONG angle);

// A rotation in units of 1/10,000 (the table entry divided by 100).
struct Turn {
  LONG c = 10000;
  LONG s = 0;
};
Turn TurnOf(const DegreeTable& table, LONG angle);

// (x, y) turned about `centre`: x' = cx + (c dx + s dy) / 10000,
// y' = cy + (c dy - s dx) / 10000, truncating.
POINT Rotate(POINT centre, const Turn& turn, POINT p);

// 1000 x sin and cos of (i + 5) / 10 degrees, i = 0..3600, kept within
// -999..999; an index above 3600 is taken modulo 3600.
SHORT SinTenthDeg(WORD tenths);
SHORT CosTenthDeg(WORD tenths);

// The centre of a single watermark on a width x height page; the position is
// in percent of half the page, y upwards.
POINT SingleCentre(LONG width, LONG height, LONG posX, LONG posY);

// The width and height the rotated box (-w, v) (w, v) (w, -v) (-w, -v) spans
// (w is first widened to v when smaller).
SIZE RotatedSpan(LONG halfWidth, LONG halfHeight, const Turn& turn);

// The centres of a tiled watermark: a grid of dx x dy steps shifted by the
// position in percent of one step, one line through the page centre at 0.
// False, no centres, when a step is not positive or the grid would hold more
// than `kMaxTiles` copies.
constexpr size_t kMaxTiles = 4096;
bool TileCentres(LONG width, LONG height, LONG posX, LONG posY, LONG dx, LONG dy, std::vector<POINT>* centres);

// The printed frame around one copy of a text `textWidth` wide in a cell
// `textHeight` high: half its length along the text, 0.75 x the width (at
// least 0.75 x the height), and half its height, 0.75 x the height. The
// preview draws the same frame, so that it shows what prints.
SIZE FrameHalfExtents(LONG textWidth, LONG textHeight);
// The frame's pen at `dpi` dots per inch for a watermark of `points`:
// round(dpi x 0.00167 x points), about an eighth of the size.
LONG FramePenWidth(LONG dpi, LONG points);
// The steps between tiled copies at dpiX x dpiY: the turned tile (with a
// frame, 0.75 x the text and half the pen each way) plus about a sixth of an
// inch of gap on either side.
SIZE TileSteps(LONG textWidth, LONG textHeight, bool framed, LONG framePen, const Turn& turn, LONG dpiX, LONG dpiY);

// The ellipse frame: 361 points (a cos p, b sin p) for p = 0..360 degrees,
// turned about the centre.
std::vector<POINT> EllipseFrame(POINT centre, LONG a, LONG b, const DegreeTable& table, const Turn& turn);
// The box frame: (-a, b) (a, b) (a, -b) (-a, -b) (-a, b), turned about the centre.
std::vector<POINT> BoxFrame(POINT centre, LONG a, LONG b, const Turn& turn);

// Colours: grey by (30 R + 59 G + 11 B) / 100 in all three channels;
// lightened by c x 5 / 10 + 125 per channel.
COLORREF GreyOf(COLORREF colour);
COLORREF LightenedOf(COLORREF colour);

// Paper of the preview: 0.1 mm to hundredths of an inch ((v x 100 + 127) / 254)
// and hundredths of an inch to points (x 72 / 100, truncated).
LONG TenthMmToHundredthInch(LONG tenthMm);
LONG HundredthInchToPoints(LONG hundredths);

// Where a w x l page lies in a W x H control: scaled to 8/10 of the control
// along its longer side, centred; a page that would then not fit the control
// is scaled to 8/10 of the control along the side that limits it.
RECT PlacePage(LONG controlWidth, LONG controlHeight, LONG pageWidth, LONG pageLength);

}  // namespace stamp
