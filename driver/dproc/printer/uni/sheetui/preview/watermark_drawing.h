// The watermark preview: the record a sheet keeps of what its preview shows
// (kept equal to the current watermark), the geometry of the text, frames and
// tiles on the miniature page, and the painting of the preview control.
#pragma once

#include <vlmplat/windows.h>

#include <vector>

#include "records/oemdev.h"
#include "records/watermark.h"

struct WatermarkDrawing {
  RECT rcPaper;          // 0, 0, width, length of the printed page in 0.1 mm
  RECT rcPaperInch;      // the same in hundredths of an inch
  RECT rcPaperPoint;     // the same in points
  WCHAR szText[64];      // the first 63 characters of the watermark's text
  LOGFONTW lf;           // see CopyWatermarkDef
  COLORREF crColor;
  LONG nPosX, nPosY;     // percent of half the page, y upwards
  LONG nFrame;           // 1 none, 2 circle, 3 box
  RECT rcPreview;        // where the page lies in the preview control, in pixels
};

// One per sheet, zero-initialised, from the local heap; null when out of memory.
WatermarkDrawing* CreateWatermarkDrawing();
void FreeWatermarkDrawing(WatermarkDrawing* drawing);

// The setters store one field each; a null record is ignored.
void WatermarkDrawing_SetText(WatermarkDrawing* drawing, LPCWSTR text);
void WatermarkDrawing_SetColor(WatermarkDrawing* drawing, COLORREF colour);
void WatermarkDrawing_SetPosX(WatermarkDrawing* drawing, LONG x);
void WatermarkDrawing_SetPosY(WatermarkDrawing* drawing, LONG y);
void WatermarkDrawing_SetFrame(WatermarkDrawing* drawing, LONG frame);
// The printed page (0.1 mm): width and length exchanged when not portrait;
// the hundredths of an inch and points follow.
void WatermarkDrawing_SetPaper(WatermarkDrawing* drawing, BOOL portrait, LONG width, LONG length);
// 1 regular, 2 italic, 3 bold, 4 bold italic; other values change nothing.
void WatermarkDrawing_SetStyle(WatermarkDrawing* drawing, SHORT style);

// The LOGFONTW of the first font family of the display whose face name is
// exactly `face`; without one, the default GUI font's.
void FindFontFamily(LPCWSTR face, LOGFONTW* font);

// Makes the record mirror a watermark: its text, font (face, size, angle,
// style), colour, position and frame.
void CopyWatermarkDef(WatermarkDrawing* drawing, const WatermarkRecord& record);

// (x, y) turned by a whole-degree angle about the centre with the truncated
// degree table (the library exports it).
extern "C" void RotateWatermarkPoint(LONG centreX, LONG centreY, LONG angle, LONG x, LONG y, LONG* outX,
                                     LONG* outY);

// 1000 x sine and cosine of (tenths + 5) / 10 degrees, within -999..999.
SHORT SinTenthDeg(WORD tenths);
SHORT CosTenthDeg(WORD tenths);

// ---- geometry (logical space of the preview: points, y downwards) -----------

// One copy of the text: where ExtTextOutW writes it and its frame's polyline
// (empty without a frame).
struct WatermarkCopy {
  POINT centre;
  POINT textAt;
  std::vector<POINT> frame;
};

struct WatermarkLayoutInput {
  LONG pageWidth, pageHeight;  // points
  LONG textWidth, textHeight;  // the text's extent and the font's height
  const WatermarkRecord* mark;
};

// The copies of the watermark on the page: one, or the grid of a repeated
// watermark. FALSE (no copies) when a repeated watermark's grid cannot be
// laid (no step, or too many copies).
BOOL LayOutWatermark(const WatermarkLayoutInput& in, std::vector<WatermarkCopy>* copies);

// The frame's pen in points for a watermark of `size` points, as it prints.
LONG WatermarkFramePen(LONG size);
// Where the page prints, in points of a pageWidth x pageHeight page: inside
// the paper's margins (turned with the page), clipped to the page.
RECT WatermarkPrintableArea(const OEMDEV& oemdev, LONG pageWidth, LONG pageHeight);
// The text colour the preview draws with.
COLORREF WatermarkPreviewColor(const WatermarkRecord& mark, BYTE colorMode);
// The 256 palette entries of an 8-bit screen: the first 253 system entries,
// white, the colour and its lightened form.
void WatermarkPreviewPalette(const PALETTEENTRY* system, UINT systemCount, COLORREF colour, PALETTEENTRY (&out)[256]);

// Paints the preview control `controlId` of `dialog` for the sheet's
// settings; FALSE when nothing could be painted.
BOOL DrawWatermarkPreview(WatermarkDrawing* drawing, HWND dialog, int controlId, const OEMDEV* oemdev);
