// How large a watermark can print: for each resolution row of the model the
// largest size, from its own down to 1 point, at which every character of
// its text has widths in its face and, when it repeats, at every tile.
#pragma once

#include <vlmplat/windows.h>

#include "records/oemdev.h"

struct PageCtx;

struct PROPSHEETPAGEW;

// Fits `wmk` on the page of `d` at each resolution row, keeping the sizes in
// the sheet's work area. TRUE with the row's dpi and the size found when the
// row of the sheet's resolution needs a smaller size than the watermark's;
// FALSE when it does not, or the face is not installed. The search always
// ends: a text that fits at no size keeps 1 point.
BOOL FitWatermarkSizes(const PROPSHEETPAGEW* page, const OEMDEV& d, const OemWmkInfo& wmk, LONG* dpi, WORD* size);

// After a resolution change on a plug-in host's sheet with a watermark: the
// largest size at or below the watermark's own at which its text prints on
// the paper, per resolution row (at most the 32 rows the work area holds,
// never below 1 point), and the first reduced size at the chosen vertical
// resolution reported to the rules as the model's reduction pair.
void FitWatermarkToResolutions(const PageCtx& c);
