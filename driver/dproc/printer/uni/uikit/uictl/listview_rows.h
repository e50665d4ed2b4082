// Owner-drawn rows of the report list views that list forms and profiles
// with their place (the form file manager, the colour profile manager): a
// row in the colours of its state, an optional device mark at its left edge
// and each column's text cut with an ellipsis at its column's edge. Each painter takes the
// DRAWITEMSTRUCT the list view sent with WM_DRAWITEM.
#pragma once

#include <vlmplat/windows.h>

#include <string>

// The height of a row: the device mark's.
inline constexpr UINT kListViewRowHeight = 16;

// Answers WM_MEASUREITEM for an owner-drawn list view with the row height;
// FALSE (and nothing changed) for any other control.
BOOL MeasureListViewRow(MEASUREITEMSTRUCT* item);

// The row's background: highlight when selected, window otherwise; in a
// disabled view inactive caption when selected, button face otherwise.
void DrawListViewRowFill(const DRAWITEMSTRUCT* item);
// The 16 x 16 device mark at the row's left edge, vertically centred.
void DrawListViewIcon(const DRAWITEMSTRUCT* item);
// Column 0's text, after the mark's place.
void DrawListViewCol0Text(const DRAWITEMSTRUCT* item);
void DrawListViewCol1Text(const DRAWITEMSTRUCT* item);
// Any later column's text, placed like column 1's.
void DrawListViewColText(const DRAWITEMSTRUCT* item, int column);
// The focus rectangle when the row has the focus and its view is the focus window.
void DrawListViewFocus(const DRAWITEMSTRUCT* item);

// The titles only name the columns (the lists are not sorted by them), so
// the header's button style goes; each column starts as wide as its title
// and the header's bitmap margin on either side.
void InsertListViewColumns(HWND view, const LPCWSTR* titles, int count);
// Columns 0 and 1 as wide as their widest text and the header's bitmap
// margin (column 0 with the mark's place too), at least 50 pixels; later
// columns keep their width.
void FitListViewColumns(HWND view);

// A cell's text in `r`, vertically centred, cut with an ellipsis when it
// is wider than the cell, as the list view cuts the cells it draws itself.
void DrawListCellText(HDC dc, RECT r, LPCWSTR text);

// The whole row: background, the mark when `marked`, the text of every
// column, the focus rectangle. FALSE when `item` is not a list view's row.
BOOL DrawListViewRow(const DRAWITEMSTRUCT* item, bool marked);

// A report row's cell: its text, read through a buffer of `capacity` units
// (longer texts come back cut), and a new text for it.
std::u16string ListViewCellText(HWND view, int row, int column, int capacity);
void SetListViewCellText(HWND view, int row, int column, LPCWSTR text);
