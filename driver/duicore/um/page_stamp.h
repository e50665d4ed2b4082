// The text watermark drawn at the end of every page with ordinary GDI calls
// on the application's printer DC; the calls reach the rendering core like
// any other page content.
#pragma once

#include <string>
#include <vector>

#include <vlmplat/windows.h>

#include "records/oemdev.h"

// The GDI calls the drawing makes, so that the drawing can be replayed on a
// recording surface. Each mirrors one call or a fixed group of calls.
class StampCanvas {
 public:
  virtual ~StampCanvas() = default;
  virtual bool Save() = 0;                 // SaveDC
  virtual void Restore() = 0;              // RestoreDC(-1)
  virtual void PlainSpace() = 0;           // identity world transform (advanced mode), MM_TEXT
  // A TrueType font of the face (EnumFontFamiliesExW, DEFAULT_CHARSET), the
  // wanted italic flag first.
  virtual bool FindFace(LPCWSTR face, BYTE italic, LOGFONTW* font) = 0;
  // The font box of the face's outline text metrics.
  virtual bool FontBox(const LOGFONTW& font, RECT* box) = 0;
  virtual bool SelectFont(const LOGFONTW& font) = 0;  // CreateFontIndirectW + SelectObject
  virtual void DropFont() = 0;                        // the old font back, the new one deleted
  virtual COLORREF SetTextColour(COLORREF colour) = 0;
  virtual int SetBackgroundMode(int mode) = 0;
  virtual UINT SetAlignment(UINT align) = 0;
  virtual UINT Alignment() = 0;
  virtual bool Metrics(TEXTMETRICW* metrics) = 0;
  virtual bool Extent(LPCWSTR text, int count, SIZE* size) = 0;
  virtual bool Text(int x, int y, LPCWSTR text, int count) = 0;  // ExtTextOutW, no options
  virtual bool BeginPath() = 0;
  virtual bool EndPath() = 0;
  // The open path stroked with a geometric mitred pen, and filled with a
  // solid brush (winding, R2_COPYPEN) when `fill`.
  virtual bool StrokeOutline(COLORREF colour, int penWidth, bool fill) = 0;
  // A polyline with a solid pen.
  virtual bool Frame(const std::vector<POINT>& points, COLORREF colour, int penWidth) = 0;
  virtual void Pause(DWORD milliseconds) = 0;
};

struct StampPage {
  const OemWmkInfo* wmk = nullptr;
  BYTE colorMode = 0;
  LONG resoH = 0, resoV = 0;
  LONG width = 0, height = 0;
};

// Draws the watermark; FALSE (and `note` says why) when nothing or not all of
// it could be drawn. A watermark that cannot be drawn leaves the page as it
// was.
BOOL DrawPageStampOn(StampCanvas& canvas, const StampPage& page, std::string* note);

// The same on a printer DC; a failure's reason goes to the debugger output.
BOOL UdcDrawPageStamp(HDC dc, HMODULE module, const OEMDEV& oem, LONG width, LONG height);
