// Private state of display drawing: the DCs and the pens, brushes, fonts
// and palettes they select, and the font engine the text calls share.
#pragma once

#include <vlmplat/wingdi.h>

#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi_bitmaps.h"
#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

struct DcState {
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, palette = nullptr;
  HBITMAP bitmap = nullptr;  // memory DCs: the selected bitmap
  COLORREF text = RGB(0, 0, 0), bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT current{0, 0};
  POINT viewport{0, 0};
  // The mapping of logical to device units (MM_TEXT: both extents 1).
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1}, viewportExt{1, 1};
  RECT clip{};  // device coordinates; the user's clip cut by the base clip
  UINT align = TA_LEFT | TA_TOP;
  int stretchMode = BLACKONWHITE;
};

struct DeviceContext {
  bool memory = false;
  HWND window = nullptr;
  std::shared_ptr<DeviceBitmap> target;  // what is drawn on
  POINT origin{0, 0};                    // device position of logical (0, 0) before the viewport
  RECT baseClip{};
  DcState s;
  std::vector<DcState> saved;
};

// A DC onto a window's surface: `origin` is the client's position on the
// surface, `clip` the part it may paint.
HDC MakeSurfaceDC(HBITMAP surface, POINT origin, RECT clip, HWND window);
std::shared_ptr<DeviceContext> FindDC(HDC dc);

// A logical point as a device pixel of the DC's target, through the mapping
// mode, the window and viewport origins and the DC's place on its surface.
POINT LogicalToDevice(const DeviceContext& dc, LONG x, LONG y);
// A logical length along x or y as device pixels and back (magnitudes only).
LONG LengthToDeviceX(const DeviceContext& dc, LONG v);
LONG LengthToDeviceY(const DeviceContext& dc, LONG v);
LONG LengthToLogicalX(const DeviceContext& dc, LONG v);
LONG LengthToLogicalY(const DeviceContext& dc, LONG v);

// The pixels of a DC's target, or false when it has none usable.
bool TargetBits(const DeviceContext& dc, Bits* bits);
// A colour as the target's pixel value and back.
ULONG ColourToPixel(COLORREF c, ULONG bpp);
COLORREF PixelToColour(ULONG v, ULONG bpp);

// ---- fonts (display_text.cpp) ----
struct FontFace;
// The face a logical font maps to (never null).
std::shared_ptr<FontFace> ResolveFont(const LOGFONTW& lf);
bool LogFontOf(HGDIOBJ font, LOGFONTW* out);
void Metrics(const FontFace& f, TEXTMETRICW* tm);
LONG TextWidth(FontFace& f, const char16_t* text, size_t n);
// Draws one line of text with its top-left (or the alignment's point) at
// device (x, y), clipped to `clip`.
void DrawGlyphs(const DeviceContext& dc, FontFace& f, LONG x, LONG y, const char16_t* text, size_t n, const RECT& clip);
// The engine's face and the em height (pixels) of a printer DC's text; false
// with the last error when the display face cannot be opened for want of
// descriptors or memory.
bool PrinterFontOf(const LOGFONTW& lf, std::u16string* face, LONG* em);

// ---- recording ----
void Record(const std::string& line);
bool Recording();

// A pattern brush's picture: rows top-down, `stride` bytes each, in an
// engine bitmap format; an indexed one's colours (red in the low byte), none
// for a monochrome bitmap (the DC's text and background colours) or for blue,
// green, red pixels of 24 or 32 bits.
struct PatternPicture {
  LONG width = 0, height = 0, stride = 0;
  ULONG format = 0;
  std::vector<BYTE> bits;
  std::vector<ULONG> colours;
};
// What a pen and a brush object hold beyond their LOGPEN and LOGBRUSH, for the
// engine's line attributes and brush realisations.
struct PenDetail {
  LOGPEN pen{};
  DWORD style = 0;  // ExtCreatePen's style bits (type, end cap, join, line style)
  bool extended = false;
  std::vector<DWORD> dashes;  // PS_USERSTYLE
};
struct BrushDetail {
  LOGBRUSH brush{};
  std::shared_ptr<const PatternPicture> pattern;  // BS_PATTERN, BS_DIBPATTERNPT
};
bool PenDetailOf(HGDIOBJ pen, PenDetail* out);
bool BrushDetailOf(HGDIOBJ brush, BrushDetail* out);
HBRUSH AddPatternBrush(UINT style, std::shared_ptr<const PatternPicture> pattern);

}  // namespace vlmplat::gdi
