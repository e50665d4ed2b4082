// The contents of a separator page drawn by the driver: a title and the job's
// owner, host, access number, sheet count and printer, sent as filled glyph
// outlines so that the printer needs no font for them.
#pragma once

#include <vlmplat/windows.h>

struct CorePDEV;
struct XLGfx;

// The page contents inside the printable rectangle of an open page; `end`
// draws the end page (with its sheet line). 1 when everything was drawn.
BOOL Decor_DrawSeparatorPage(CorePDEV* pdev, LONG left, LONG top, LONG width, LONG height, BOOL end);

// A text's glyphs from (x, y), line height h; characters up to U+0020 only
// advance. FALSE when a width or an outline cannot be had.
BOOL Decor_DrawOutlineText(XLGfx* g, HDC dc, LPCWSTR text, LONG h, LONG x, LONG y);
// One character's outline as a filled path; a blank glyph draws nothing.
BOOL Decor_DrawGlyphOutline(XLGfx* g, HDC dc, WCHAR c, LONG h, LONG x, LONG y);
// A native outline (polygon headers and their line and quadratic-spline
// records, 16.16 values, y up) as PCL XL path operators at (x, y + h - gy):
// lines as relative points, each quadratic spline of n points as n - 1
// cubic Béziers (truncating divisions), every polygon closed, the whole
// glyph painted. FALSE for a buffer whose records run past its size.
BOOL Decor_OutlineToPath(XLGfx* g, const BYTE* outline, DWORD size, LONG h, LONG x, LONG y);

// Widths of the selected font on `dc` in device units.
BOOL Decor_CharWidth(HDC dc, WCHAR c, LONG* width);
BOOL Decor_TextWidth(HDC dc, LPCWSTR text, LONG* width);
LONG Decor_LogicalToDevice(HDC dc, LONG width);

// The lines of the information block: user, host, access, sheet, printer.
struct SeparatorLines {
  WCHAR user[300];
  WCHAR host[80];
  WCHAR access[80];
  WCHAR sheet[80];
  WCHAR printer[260];
};
// Labels from the model's separator texts; an empty host or access line when
// the model switches them off; the first five characters of the access number.
void Decor_BuildSeparatorLines(CorePDEV* pdev, DWORD sheets, SeparatorLines* lines);
