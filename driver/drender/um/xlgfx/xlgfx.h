// The PCL XL graphics operators of the drawing hooks: the graphics-state
// cache that keeps an unchanged state from being written again, the
// blank-page marks that tell a blank page from a drawn one, the path, clip,
// pen, brush and raster-pattern operators.
//
// Everything here works on one `XLGfx` per device record: the job's writer,
// the few job facts the operators read, pointers to the page's blank-page
// marks and to the UI-drawing flag, and the cache. The core fills the facts
// from its own fields, so this code stays free of the record's layout, and two
// jobs on two threads never share anything.
//
// The operators take plain data (points, boxes, colour bytes, pattern rows);
// turning GDI's objects into these calls is the drawing hooks' business.
#pragma once

#include <vlmplat/windows.h>

#include "lineattr/lineattr.h"
#include "pclxl/xlwriter.h"

// ---- cache records -----------------------------------------------------------------------
constexpr BYTE GFX_UNSET = 255;

// Brush record kinds.
constexpr BYTE GFX_BRUSH_NULL = 1;
constexpr BYTE GFX_BRUSH_GREY = 2;
constexpr BYTE GFX_BRUSH_RGB = 3;
constexpr BYTE GFX_BRUSH_PATTERN = 4;      // a selected pattern; value: its id (2 bytes)
constexpr BYTE GFX_BRUSH_PATTERN_NEW = 5;  // a pattern just defined; never matches
// Pen record kinds.
constexpr BYTE GFX_PEN_NULL = 1;
constexpr BYTE GFX_PEN_GREY = 2;
constexpr BYTE GFX_PEN_RGB = 3;
// Colour-space record kinds.
constexpr BYTE GFX_SPACE_PLAIN = 1;
constexpr BYTE GFX_SPACE_PALETTE = 2;
// Dash record kinds.
constexpr BYTE GFX_DASH_SOLID = 1;
constexpr BYTE GFX_DASH_ARRAY = 2;

// One remembered value: its kind and a private copy of its bytes.
struct GfxRecord {
  BYTE kind;    // GFX_UNSET when nothing is remembered
  BYTE space;   // colour-space records only
  WORD length;
  BYTE* bytes;  // owned; NULL when length is 0
};

struct GfxCache {
  BYTE paintTxMode;   // 255 unset
  BYTE sourceTxMode;  // 255 unset
  LONG rop3;          // -1 unset
  LONG penWidth;      // -1 unset; else 0-65535
  BYTE lineJoin, lineCap, fillMode, clipMode;  // 255 unset
  LONG clipState;     // 0xFFFF unset; 0: the clip must be sent again
  WORD nextPatternId; // the id of the next (current) raster pattern
  LONG newPattern;    // 1: a pattern brush must be defined before it is selected
  GfxRecord brush;
  BYTE brushInvisible;
  GfxRecord pen;
  BYTE penInvisible;
  GfxRecord colorSpace;
  BYTE paletteNonWhite;
  GfxRecord dash;
  WORD whitePatternCount;
  WORD whitePatternCapacity;
  SHORT* whitePatterns;  // owned
};

// What the operators read of the job; the core fills it when the job starts.
struct GfxJobFacts {
  BYTE colorMode;        // nColorMode: 1 grey job, else colour
  BOOL stopBlankPaper;   // bStopBlankPaper
  BOOL printBlack;       // bPrintBlack
  LONG printBlackMode;   // nPrintBlack
  WORD patternScale;     // 1, or 4 / 8 when nColorPattern is set and the resolution row gives it
  BYTE patternKind;      // the model's pattern kind (2: raw watermark pattern, 3: reset the CTM first)
};

// The graphics context of one device record.
struct XLGfx {
  XLWriter* w;
  GfxJobFacts job;
  DWORD* blankMarks;       // the page's blank-page marks (the record's word)
  const DWORD* uiDrawing;  // non-zero while the printer-interface library draws (escape 0x20001)
  GfxCache cache;
};

// Binds the context and forgets the cache. `blankMarks` and `uiDrawing` may
// be NULL (no marks kept, never UI drawing).
void Gfx_Init(XLGfx* g, XLWriter* w, const GfxJobFacts& job, DWORD* blankMarks, const DWORD* uiDrawing);
// Frees what the cache holds (the context may be initialised again).
void Gfx_Release(XLGfx* g);

// ---- graphics-state cache -----------------------------------------------------------------
// Every item to its unset value; the records and the white-pattern list freed.
void Gfx_ForgetState(XLGfx* g);

// Remember: keep a copy (a failed copy leaves the record unset, so the value
// is written again next time). Matches: kind equal and, by kind, always or by
// length and bytes; a pattern just defined never matches.
void Gfx_RememberBrush(XLGfx* g, BYTE kind, const BYTE* bytes, WORD length);
BOOL Gfx_BrushMatches(const XLGfx* g, BYTE kind, const BYTE* bytes, WORD length);
void Gfx_RememberPen(XLGfx* g, BYTE kind, const BYTE* bytes, WORD length);
BOOL Gfx_PenMatches(const XLGfx* g, BYTE kind, const BYTE* bytes, WORD length);
void Gfx_RememberColorSpace(XLGfx* g, BYTE kind, BYTE space, const BYTE* palette, WORD length);
BOOL Gfx_ColorSpaceMatches(const XLGfx* g, BYTE kind, BYTE space, const BYTE* palette, WORD length);
void Gfx_RememberDash(XLGfx* g, BYTE kind, const BYTE* values, WORD length);
BOOL Gfx_DashMatches(const XLGfx* g, BYTE kind, const BYTE* values, WORD length);

// 1 when a palette entry is not white (RGB: three bytes other than FF FF FF;
// grey: a byte other than 255); 0 without a palette or when all are white.
BOOL Gfx_PaletteHasNonWhite(BYTE space, const BYTE* palette, DWORD length);
// Adds a pattern id to the white-pattern list (once) or removes it; id 0 is ignored.
void Gfx_MarkPatternWhite(XLGfx* g, SHORT id, BOOL add);
// 1 when the next drawing operation leaves a visible mark on the page.
BOOL Gfx_IsVisibleMark(const XLGfx* g);

// Blank-page mark bits.
constexpr DWORD GFX_MARK_TEXT = 0x1;
constexpr DWORD GFX_MARK_IMAGE = 0x2;
constexpr DWORD GFX_MARK_CLOSESUBPATH = 0x4;
constexpr DWORD GFX_MARK_PAINTPATH = 0x8;
constexpr DWORD GFX_MARK_BEZIERPATH = 0x20;
constexpr DWORD GFX_MARK_LINEPATH = 0x40;
constexpr DWORD GFX_MARK_BEZIERRELPATH = 0x80;
constexpr DWORD GFX_MARK_LINERELPATH = 0x100;
constexpr DWORD GFX_MARK_RECTPATH = 0x400;
constexpr DWORD GFX_MARK_RECTPATH_UNSIGNED = 0x800;
constexpr DWORD GFX_MARK_RECTANGLE = 0x1000;
// ORs `bit` into the page's marks when bStopBlankPaper is set and the mark is visible.
void Gfx_MarkPage(XLGfx* g, DWORD bit);

// ---- graphics-state operators (the Select forms skip what the cache holds; the
// Set forms always write and keep the cache truthful) --------------------------------
BOOL XL_SetPaintTxMode(XLGfx* g, BYTE mode);
BOOL XL_SetSourceTxMode(XLGfx* g, BYTE mode);
BOOL XL_SetROP(XLGfx* g, BYTE rop3);
// Transfer modes to opaque when they are not, then the ROP when it changed.
BOOL XL_SelectROP(XLGfx* g, BYTE rop3);
// Widths beyond the uint16 range are clamped to 0 or 65,535.
BOOL XL_SetPenWidth(XLGfx* g, LONG width);
BOOL XL_SelectPenWidth(XLGfx* g, LONG width);
BOOL XL_SetLineJoin(XLGfx* g, BYTE join);
BOOL XL_SetLineCap(XLGfx* g, BYTE cap);
// The join / cap unless cached.
BOOL XL_SelectLineJoin(XLGfx* g, BYTE join);
BOOL XL_SelectLineCap(XLGfx* g, BYTE cap);
BOOL XL_SetFillModeRaw(XLGfx* g, BYTE mode);
BOOL XL_SelectFillMode(XLGfx* g, BYTE mode);
BOOL XL_SetClipModeRaw(XLGfx* g, BYTE mode);
BOOL XL_SelectClipMode(XLGfx* g, BYTE mode);
// `count` -1 (or no values): a solid line. Otherwise the uint16 dash array
// with DashOffset 0. Unchanged dashes are not written again.
BOOL XL_SetLineDash(XLGfx* g, const WORD* values, LONG count);
// GDI pen styles (lengths in 1/600 inch, scaled to the writer's x resolution).
constexpr LONG GFX_PS_DASH = 1;
constexpr LONG GFX_PS_DOT = 2;
constexpr LONG GFX_PS_DASHDOT = 3;
constexpr LONG GFX_PS_DASHDOTDOT = 4;
// Custom values (count > 0) win; else the pen style; any other style is solid.
BOOL XL_SelectLineDash(XLGfx* g, LONG penStyle, const WORD* values, LONG count);
// Space 1 grey or 2 RGB; with a palette (length > 0) an 8-bit palette.
BOOL XL_SetColorSpace(XLGfx* g, BYTE space, const BYTE* palette, WORD length);
// Colour bytes: grey job one byte, colour job R, G, B.
BOOL XL_SetPenSource(XLGfx* g, const BYTE* colour, BOOL null);

// ---- paths (the points are device units; building them from GDI's 28.4 points,
// clamped or refused, is the caller's) -------------------------------------------------
struct XLPoint {
  SHORT x, y;
};
// The box of a rectangle: left, top, right, bottom. Values outside the
// operator's 16-bit range are clamped to it.
struct XLBox {
  LONG left, top, right, bottom;
};

// Points per path operator: NumberOfPoints is a uint16.
constexpr DWORD XL_MAX_PATH_POINTS = 65535;

BOOL XL_NewPath(XLGfx* g);
BOOL XL_CloseSubPath(XLGfx* g);
BOOL XL_PaintPath(XLGfx* g);
// Absolute points (sint16). The path operators write nothing and return 0
// for no points or more than XL_MAX_PATH_POINTS.
BOOL XL_BezierPath(XLGfx* g, const XLPoint* points, DWORD count);
BOOL XL_LinePath(XLGfx* g, const XLPoint* points, DWORD count);
// Relative points. Point type 1 (sbyte) sends the low byte of each
// coordinate; a list whose deltas do not all fit a byte is sent as sint16
// (type 3) instead, so no point is cut.
BOOL XL_BezierRelPath(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);
BOOL XL_LineRelPath(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);
// Nothing for fewer than two points.
BOOL XL_RectanglePath(XLGfx* g, DWORD count, const XLBox& box);
BOOL XL_RectanglePathUnsigned(XLGfx* g, const XLBox& box, BOOL mark);
BOOL XL_Rectangle(XLGfx* g, const XLBox& box);
BOOL XL_RectangleOrPath(XLGfx* g, DWORD count, const XLBox& box, BOOL path);
// SetCursor; a coordinate beyond the sint16 range is reached with a first
// SetCursor to the range's end and a SetCursorRel with the rest (itself
// clamped to the range).
BOOL XL_SetCursor(XLGfx* g, LONG x, LONG y);
BOOL XL_MoveToFirstPoint(XLGfx* g, DWORD count, const XLPoint* points);

// Outline callbacks of the text output: write the points with the matching
// operator and return 1. `pointType` is used by the relative forms only.
typedef BOOL (*XL_OutlineProc)(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);
BOOL XL_LineRelPathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);
BOOL XL_BezierRelPathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);
BOOL XL_LinePathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);
BOOL XL_BezierPathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType);

// ---- clip operators -------------------------------------------------------------------------
BOOL XL_SetClipReplace(XLGfx* g, BYTE region);
BOOL XL_SetClipIntersect(XLGfx* g, BYTE region);
BOOL XL_SetClipRectangle(XLGfx* g, BYTE region, const XLBox& box);
BOOL XL_SetClipRectangleUnsigned(XLGfx* g, BYTE region, const XLBox& box);
BOOL XL_SetClipToPage(XLGfx* g);

// What the clip to the printable area needs of the page, its output paper and
// the imposition (device dots).
struct PrintableArea {
  // N-up or driver booklet in force: each page is placed whole in its cell,
  // so in the page's own units the cell holds the page's printable area,
  // whatever paper the sheet is.
  BOOL nupOrBooklet;
  // Under N-up and booklet, the manual zoom relative to the page's fit to the
  // output paper (nScale x 100 / fit percent); 0 under automatic zoom.
  LONG zoomPercent;
  BOOL scaleAuto;        // bScaleAuto
  BOOL samePaper;        // the output paper is the page's own paper
  BOOL sameAsOutput;     // the model's user size, or the output paper itself
  LONG pageWidth, pageLength;      // the page's printable area
  // The output paper's printable area as the page's own units measure it at
  // the page's zoom; 0 when the page is fitted to it (or prints on its own
  // paper), so that the page's printable area stands.
  LONG outputWidth, outputLength;
  // A page placed alone and moved by its binding margin or image shift (page
  // units): the clip keeps only what stays on the sheet's printable area.
  LONG shiftX, shiftY;
};
// The area's width and length; 0 when no clip is needed.
BOOL Gfx_PrintableSize(const PrintableArea& area, LONG* width, LONG* length);
// RectanglePath over the printable area (the part a page placed alone keeps
// on the sheet after its shift) as an unsigned box and SetClipIntersect with
// `region`; nothing when no clip is needed.
BOOL Gfx_ClipToPrintable(XLGfx* g, BYTE region, const PrintableArea& area);

// ---- pens and brushes -----------------------------------------------------------------------
// Grey level of a colour: the weighted sum over 100, inline for the loops
// over every pixel. The sum (at most 25500) over 100 is the high half of
// sum * 41944 shifted by 6, which 16-bit vector lanes compute.
inline BYTE Gfx_GreyLevel(BYTE red, BYTE green, BYTE blue) {
  const WORD sum = static_cast<WORD>(red * 30 + green * 59 + blue * 11);
  return static_cast<BYTE>(static_cast<WORD>((DWORD(sum) * 41944u) >> 16) >> 6);
}

// Flag bits of Gfx_SelectPen.
constexpr DWORD GFX_PEN_BLACK_ALLOWED = 0x1;  // black-only output may turn the pen black
constexpr DWORD GFX_PEN_BLACK_FORCED = 0x2;   // ... also when nPrintBlack is 2
// Without attributes a null pen and 0. Otherwise the colour space without
// palette, the pen colour (`colour` is 0x00BBGGRR, the brush's colour), the
// width, round cap and join and the dashes of the attributes; 1.
BOOL Gfx_SelectPen(XLGfx* g, const LineAttrsRecord* attrs, COLORREF colour, const LineTransform* transform,
                   DWORD flags);

// Brush source. `null`: the null brush. `patternSize` 0: a solid colour
// (`bytes`: grey job one byte, colour job R, G, B). Otherwise `bytes` holds
// `patternSize` bytes of a 1-bit pattern of `width` x `height` pixels, defined
// (when the new-pattern flag is set) and selected.
BOOL XL_SetBrushSource(XLGfx* g, const BYTE* bytes, WORD width, WORD height, DWORD patternSize, BOOL null);
// A 1-bit indexed pattern with its own id, rows of count / height bytes, each
// padded to four bytes; destination 8 x 8 dots times the pattern scale.
BOOL XL_DefineRasterPattern(XLGfx* g, WORD id, const BYTE* bytes, DWORD count, WORD width, WORD height);
// Colour kind as for images: 1 one bit, 2 four bits, 3 and 5 eight bits.
BOOL XL_BeginRastPattern(XLGfx* g, WORD id, WORD sourceWidth, WORD sourceHeight, WORD destWidth,
                         WORD destHeight, int colourKind, BYTE colourMapping);
// Compress mode 254 is sent as 3 (delta row).
BOOL XL_ReadRastPattern(XLGfx* g, const BYTE* bytes, WORD startLine, WORD blockHeight, DWORD count,
                        BYTE compressMode);
BOOL XL_EndPatternAndSelect(XLGfx* g);
BOOL XL_SelectPattern(XLGfx* g);
BOOL XL_BeginPattern(XLGfx* g, WORD sourceWidth, WORD sourceHeight, WORD destWidth, WORD destHeight,
                     int colourKind, BYTE colourMapping);
BOOL XL_BeginPatternScaled(XLGfx* g, WORD sourceWidth, WORD sourceHeight, WORD destWidth, WORD destHeight,
                           int colourKind, BYTE colourMapping);

// The translucent watermark's screen brush in the watermark colour
// (0x00BBGGRR). Pattern kind 3 draws it in the default page space; `poster`
// keeps the page scale, else it is restored to (restoreScaleX, restoreScaleY)
// (fixed point, 1,000,000 = 1.0) together with the writer's page origin.
BOOL Gfx_SelectWatermarkPattern(XLGfx* g, COLORREF colour, BOOL poster, LONG restoreScaleX, LONG restoreScaleY);

// 8 x 8 hatch rows (bit 1 white) of hatch index 1-6; NULL for other indexes.
const BYTE* Gfx_HatchPattern(int index);

// Direction 1: GDI mix mode 1-16 to its ternary raster-operation code (-1 for
// other modes); direction 0: a code back to its mix mode (-1 when none).
LONG Gfx_MapRop2Rop3(LONG value, int direction);
// The realised-brush kind of a hatch.
constexpr LONG GFX_REALIZED_HATCH = 21;
BOOL Gfx_IsTransparentHatch(LONG foregroundRop3, LONG backgroundRop3, LONG brushKind);
