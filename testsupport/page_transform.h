// Where each page of an imposed job lands: interprets the coordinate-system
// operators of a PCL XL stream (SetPageDefaultCTM, SetPageOrigin,
// SetPageRotation, SetPageScale, PushGS / PopGS) per sheet, and reports the
// transform in effect wherever drawing resumes after it changed ("a cell"),
// with the first cursor point and rectangle drawn and the streams executed
// there. Beside it, the sheets painted coarsely, clip and all, to see what
// of each page a printer would show.
#pragma once

#include <string>
#include <vector>

#include "tools/pxlread/pxlread.h"

namespace vlmtest {

struct Cell {
  double originX = 0, originY = 0;  // where the page's (0, 0) lands, in sheet dots
  int angle = 0;                    // total rotation in degrees (-180 < angle <= 180)
  double scale = 1;                 // total scale (x axis)
  // The whole transform: the page's point (x, y) lands on the sheet at
  // (xx * x + xy * y + originX, yx * x + yy * y + originY).
  double xx = 1, xy = 0, yx = 0, yy = 1;
  bool hasCursor = false;
  double cursorX = 0, cursorY = 0;  // the first SetCursor point, in the page's own units
  std::vector<std::string> streams; // ExecStream names
  bool hasBox = false;
  double boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;  // the first RectanglePath, in the page's own units
};

struct Sheet {
  int orientation = -1;  // BeginPage Orientation
  std::vector<Cell> cells;
};

std::vector<Sheet> ImposedSheets(const std::vector<pxl::Op>& ops);

// A sheet as a printer paints it, in pixels of `step` x `step` sheet dots,
// each black or white as the last paint that covered its centre left it.
struct SheetPicture {
  int orientation = -1;             // BeginPage Orientation
  double width = 0, height = 0;     // the sheet in dots, turned as its orientation lays it
  int step = 1;
  int columns = 0, rows = 0;
  std::vector<uint8_t> black;       // columns x rows, row by row
  // Black anywhere in a rectangle of the sheet (dots); nothing off the sheet.
  bool BlackIn(double left, double top, double right, double bottom) const;
  // Black within `radius` dots of a point.
  bool BlackNear(double x, double y, double radius) const { return BlackIn(x - radius, y - radius, x + radius, y + radius); }
};

// Paints each sheet of a job: paths (SetCursor, LinePath, LineRelPath,
// Bezier end points, RectanglePath, CloseSubPath) filled with the brush and
// stroked with the pen by PaintPath (its width, caps, joins, miter limit and
// dashes as the stream sets them), Rectangle, grey and RGB brushes and pens
// (a pattern counts as black), and the clip: SetClipToPage, SetClipRectangle
// (interior) and SetClipIntersect / SetClipReplace over the bounds of the
// path, each kept as the rectangle it covers on the sheet, saved and restored
// with PushGS / PopGS; user streams are painted where a sheet executes them,
// in the state it executes them in. Text and images are not painted. The sheet's
// size comes from BeginPage's MediaSize (the common sizes) or CustomMediaSize
// at the session's resolution; an unknown size paints a 17-inch square.
std::vector<SheetPicture> PaintSheets(const std::vector<pxl::Op>& ops, int step);

// The sheet's quadrant of a point: "upper left", "lower right", ...
std::string Quadrant(double x, double y, double width, double height);

}  // namespace vlmtest
