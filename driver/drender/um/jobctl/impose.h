// Imposition of pages on printed sheets (jobctl/impose.cpp), shared by the
// direct N-up path, the replay of recorded jobs and the tests.
#pragma once

#include <vlmplat/windows.h>

#include "pagestore/stored_page.h"

struct CorePDEV;

// N-up kinds 1-5 (2-, 4-, 6-, 9-, 16-up) and the driver booklet.
constexpr int kNupBooklet = 6;

struct SheetLayout {
  DWORD cells;
  BYTE sheetForPortrait, sheetForLandscape;  // 1 portrait, 2 landscape
  BYTE landCols, landRows, portCols, portRows;
};

// Paper metrics in dots for one orientation.
struct SheetMetrics {
  LONG width, height, printWidth, printHeight, left, top;
};

// The placement of pages on the current sheet.
struct NupState {
  int kind;
  DWORD cells, cols, rows;
  BYTE sheetOrientation;
  BYTE turned;          // the sheet's first page is turned into its cell
  BYTE firstRotate180;  // of the sheet's first page
  LONG cellWidth, cellHeight;
  LONG scale;           // 1,000,000 = 1.0
  LONG placedWidth, placedHeight;
  LONG offsetX, offsetY;
  LONG cellX[16], cellY[16];
  BYTE order[16];
};

// The job's N-up kind (0 none), kNupBooklet under the driver booklet.
int Nup_Kind(const CorePDEV* pdev);
// The N-up kind a page's own settings ask for (0 none or poster).
int Nup_KindOf(const PageSettings& ps);
const SheetLayout& Nup_GetLayout(int kind);
// The k-th page placed on a sheet goes to cell order[k]; the count of cells.
DWORD Nup_GetCellOrder(int kind, BYTE pageLayout, DWORD cols, DWORD rows, BYTE* order);
// The page's own paper (the record's geometry) in an orientation.
SheetMetrics Nup_Metrics(const CorePDEV* pdev, BYTE orientation);
// The sheet a page is printed on: its output paper in an orientation.
SheetMetrics Page_GetPaperMetrics(const CorePDEV* pdev, const PageSettings& ps, BYTE orientation);
// The cells of a sheet of N-up kind `kind` (or the booklet) for the page
// settings of its first page.
void Nup_ComputeCells(CorePDEV* pdev, NupState* s, int kind, const PageSettings& ps);
// Places page number n of the sheet in its cell.
void Nup_PlacePage(CorePDEV* pdev, NupState* s, const PageSettings& ps, DWORD n, BOOL backSide);
// The moves, turns and scales that take page number n from the sheet's
// default coordinates into its cell; `withZoom` adds the job's manual zoom.
void Nup_TransformToCell(CorePDEV* pdev, const NupState* s, const PageSettings& ps, DWORD n, BOOL backSide,
                         BOOL withZoom);
// The border of the cell of page number n of the sheet (after the page, with
// its settings), moved and shrunk like the page; with `innerEdgesOnly` only
// the edges it shares with other cells.
void Nup_DrawCellBorder(CorePDEV* pdev, const NupState* s, const PageSettings& ps, DWORD n, BOOL backSide,
                        BOOL innerEdgesOnly);
// The binding edge as the sheet's orientation sees it (codes 0-7; others
// stay); `turnedLeft` when the landscape page is turned to the left.
int Page_MapBindingEdge(int edge, BYTE sheetOrientation, BOOL turnedLeft);
// Binding-margin and image shifts of a page (dots), added to (dx, dy).
void Page_ApplyBindingShift(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation, BOOL backSide,
                            LONG* dx, LONG* dy);
void Page_ApplyImageShift(const CorePDEV* pdev, const PageSettings& ps, BOOL backSide, LONG* dx, LONG* dy);
// Both shifts of a page (dots).
void Page_GetShifts(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation, BOOL backSide, LONG* dx,
                    LONG* dy);
// Binding shrink (nBindingMode 1): the page shrinks by `factor` (1,000,000 =
// 1.0) to leave the binding margin free and moves by (dx, dy) dots into the
// remaining area; factor 1.0 and no move otherwise.
struct BindingShrink {
  LONG factor = 1000000;
  LONG dx = 0, dy = 0;
};
BindingShrink Page_GetBindingScale(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation,
                                   BOOL backSide);
// Places a page without imposition on its sheet. On its own paper the page
// stays at the printable corner at scale 1.0; on another output paper it is
// fitted into the sheet's printable area and centred there (at the printable
// corner under binding shrink, which moves it off the binding itself),
// moved by the binding margin and image shift of its side (not a poster's
// tiles). Then the binding shrink; `withZoom` takes the job's manual zoom
// instead of the fit when automatic zoom is off.
void Page_PlaceSingle(CorePDEV* pdev, const PageSettings& ps, BOOL withZoom);
// Enlarges the page `tiles` times over its fit to the sheet (or the manual
// zoom) and shows the tile at (column, row) where the page would lie alone.
void Poster_PlaceTile(CorePDEV* pdev, const PageSettings& ps, DWORD tiles, DWORD column, DWORD row);
// After the enlarged page: paints white what lies outside the tile's share.
void Poster_MaskTile(CorePDEV* pdev, DWORD tiles, DWORD column, DWORD row);
// The dotted cut-line frame of a tile (in the sheet's placement).
void Poster_DrawCutLines(CorePDEV* pdev);
// Page indexes of a booklet run of `count` pages (a multiple of four), four
// per sheet: front left, front right, back left, back right.
void Booklet_Order(DWORD count, BYTE bookletOrder, DWORD* out);
