// Regions: sets of pixels held as non-overlapping rectangles (right and
// bottom exclusive), the form clip regions take on a printer DC.
#pragma once

#include <vlmplat/wingdi.h>

#include <vector>

namespace vlmplat::gdi {

using RectList = std::vector<RECTL>;

RectList IntersectRects(const RectList& a, const RectList& b);
RectList SubtractRects(const RectList& a, const RectList& b);
RectList CombineRects(const RectList& a, const RectList& b, int mode);  // RGN_*
RECTL BoundsOf(const RectList& rects);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int ComplexityOf(const RectList& rects);

// The rectangles of a region object; false for another handle.
bool RegionRects(HRGN region, RectList* out);
bool IsRegion(HGDIOBJ object);
bool DeleteRegion(HGDIOBJ object);

}  // namespace vlmplat::gdi
