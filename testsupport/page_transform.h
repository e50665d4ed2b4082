// Where each page of an imposed job lands: interprets the coordinate-system
// operators of a PCL XL stream (SetPageDefaultCTM, SetPageOrigin,
// SetPageRotation, SetPageScale, PushGS / PopGS) per sheet, and reports the
// transform in effect wherever drawing resumes after it changed ("a cell"),
// with the first cursor point and rectangle drawn and the streams executed
// there.
#pragma once

#include <string>
#include <vector>

#include "tools/pxlread/pxlread.h"

namespace vlmtest {

struct Cell {
  double originX = 0, originY = 0;  // where the page's (0, 0) lands, in sheet dots
  int angle = 0;                    // total rotation in degrees (-180 < angle <= 180)
  double scale = 1;                 // total scale (x axis)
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

// The sheet's quadrant of a point: "upper left", "lower right", ...
std::string Quadrant(double x, double y, double width, double height);

}  // namespace vlmtest
