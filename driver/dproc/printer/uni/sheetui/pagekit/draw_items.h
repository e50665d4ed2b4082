// Owner-drawn items the pages share: option rows of a list (with the warning
// icon of a row the rules ruled out) and masked pictures of the image
// library (the mask with SRCAND, then the picture with SRCINVERT).
#pragma once

#include <vlmplat/windows.h>

#include "model/option_lists.h"

// The head of an option row as an aligned copy: rows of some tables are
// packed at sizes (146, 122 bytes) that leave every second row unaligned.
OptionRecord OptionRowHead(const OptionRecord* row);
// The row's display name (from byte 48 of every option row), or its keyword
// when it has none; cut to `capacity` units.
void OptionRowText(const OptionRecord* row, LPWSTR text, int capacity);
// An item of a list of option rows (the item data): background, the row's
// icon when the rules marked it, the name, the focus rectangle.
void DrawIconComboItem(const DRAWITEMSTRUCT* item);
// The same with the conflict-mark rule of the finishing and cover lists:
// the warning icon only for a row the rules marked, and the focus rectangle
// for a focus change, or (unless `focusOnChangeOnly`) for the focused item
// while its combo has the keyboard focus. An empty selection field (item
// -1) gets only the focus rectangle.
void DrawMarkedListItem(HWND page, const DRAWITEMSTRUCT* item, bool focusOnChangeOnly = false);
// A picture pair centred in the item, or centred across its top.
void DrawCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId);
void DrawTopCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId);
// One `size` by `size` cell of a picture pair that is a column of cells
// (cell `row` starts at pixel row `row` * `size`), its top-left corner at
// (x, y) of `dc`. Nothing when the pair does not load or has no such cell.
void DrawMaskedBitmapCell(HDC dc, int x, int y, UINT imageId, UINT maskId, int row, int size);
