// The downloaded text of a page as a printer paints it: TrueType characters
// (class 1 records) read from the stream's BeginChar blocks, each placed by
// its own left side bearing at the point where the Text operators put it,
// and filled at one pixel a dot. A character record must be whole in itself:
// a composite glyph names other glyphs, and where it prints then depends on
// how a printer resolves them, so painting refuses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pxlread/pxlread.h"

namespace vlmtest {

struct TextPicture {
  int width = 0, height = 0;   // pixels, one a dot of the page's own units
  std::vector<uint8_t> black;  // width x height, row by row
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && black[size_t(y) * size_t(width) + size_t(x)];
  }
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height) black[size_t(y) * size_t(width) + size_t(x)] = 1;
  }
};

// Paints the text of the first page of `ops` (SetFont's font and CharSize,
// SetCharScale, SetCursor and SetCursorRel, Text with its X and Y spacing)
// onto a picture of width x height in the page's own units: (0, 0) is the
// page's origin as the job drew (SetPageOrigin is left out). The size of a
// font's unit comes from the head table of its GT segment. Turned, sheared
// or emboldened text, a character without a record, a bitmap or composite
// record, or a malformed one: false with the reason.
bool PaintPageText(const std::vector<pxl::Op>& ops, int width, int height, TextPicture* picture, std::string* error);

// Fills the contours of a TrueType outline (points in font units, the
// on-curve flags, the contour ends) at `scale` dots a unit with its origin at
// (x, y) of the picture, y up: the non-zero rule, each pixel by its centre.
void FillOutline(const std::vector<int>& xs, const std::vector<int>& ys, const std::vector<bool>& onCurve,
                 const std::vector<int>& ends, double originX, double originY, double scaleX, double scaleY,
                 TextPicture* picture);

}  // namespace vlmtest
