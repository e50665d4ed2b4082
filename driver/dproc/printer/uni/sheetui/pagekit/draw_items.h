// Owner-drawn items the pages share: option rows of a list (with the warning
// icon of a row the rules ruled out) and masked pictures of the image
// library (the mask with SRCAND, then the picture with SRCINVERT).
#pragma once

#include <vlmplat/windows.h>

struct OptionRecord;

// The row's display name (from byte 48 of every option row), or its keyword
// when it has none; cut to `capacity` units.
void OptionRowText(const OptionRecord* row, LPWSTR text, int capacity);
// An item of a list of option rows (the item data): background, the row's
// icon when the rules marked it, the name, the focus rectangle.
void DrawOptionRowItem(const DRAWITEMSTRUCT* item);
// A picture pair centred in the item, or centred across its top.
void DrawCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId);
void DrawTopCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId);
// One `size` by `size` cell of a picture pair that is a column of cells
// (cell `row` starts at pixel row `row` * `size`), its top-left corner at
// (x, y) of `dc`. Nothing when the pair does not load or has no such cell.
void DrawMaskedBitmapCell(HDC dc, int x, int y, UINT imageId, UINT maskId, int row, int size);
