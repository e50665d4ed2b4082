// Display drawing of the application side: device contexts of windows and of
// memory bitmaps, pens, brushes, fonts, blits and text, painting into 32-bit
// pixels (blue, green, red, 0 per pixel; device-dependent bitmaps of
// gdi32.h). Text is drawn with the DejaVu fonts through FreeType, from fixed
// font files, so metrics and pixels are the same on every machine:
//   user-interface faces ("MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",
//   "Tahoma", "Segoe UI", "MS UI Gothic", an empty name) -> DejaVu Sans Condensed;
//   "Times New Roman" and serif families -> DejaVu Serif; "Courier New" and
//   fixed pitch -> DejaVu Sans Mono; anything else -> DejaVu Sans;
//   weight 600 or more -> the bold file; a face of the engine's face table
//   (gdifont.h) that the list does not name -> that face's file.
// "MS Sans Serif", "System" and "Terminal" count as raster fonts (their
// GetCharABCWidthsW fails), as on Windows.
// The screen has 96 dots per inch. Display and memory DCs map logical units
// with MM_TEXT, MM_ISOTROPIC or MM_ANISOTROPIC (window and viewport origins
// and extents); pen widths and font heights follow the mapping, and text
// extents and metrics come back in logical units. A font's escapement turns
// its text, its glyph outlines and bitmaps (GM_COMPATIBLE).
#pragma once

#include "gdi.h"
#include "gdi32.h"


typedef void* HRGN;
typedef int* LPINT;
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// ---- device contexts ----------------------------------------------------------------
VLMPLAT_API HDC GetDC(HWND window);
VLMPLAT_API HDC GetWindowDC(HWND window);
VLMPLAT_API int ReleaseDC(HWND window, HDC dc);
struct PAINTSTRUCT;
VLMPLAT_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
VLMPLAT_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// CreateDCW with u"DISPLAY" makes a DC onto the screen, which shows nothing;
// with a printer's name as the device, a printer DC (below).
VLMPLAT_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode);
VLMPLAT_API HDC CreateCompatibleDC(HDC dc);
VLMPLAT_API BOOL DeleteDC(HDC dc);
VLMPLAT_API int SaveDC(HDC dc);
VLMPLAT_API BOOL RestoreDC(HDC dc, int saved);
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x0800
VLMPLAT_API int GetDeviceCaps(HDC dc, int index);
#define MM_TEXT 1
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
VLMPLAT_API int SetMapMode(HDC dc, int mode);
VLMPLAT_API int GetMapMode(HDC dc);
VLMPLAT_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
VLMPLAT_API BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
VLMPLAT_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
VLMPLAT_API BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
// Ignored (TRUE) in MM_TEXT; FALSE for a zero extent.
VLMPLAT_API BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
VLMPLAT_API BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
VLMPLAT_API BOOL GetViewportExtEx(HDC dc, SIZE* size);
VLMPLAT_API BOOL GetWindowExtEx(HDC dc, SIZE* size);
VLMPLAT_API BOOL DPtoLP(HDC dc, LPPOINT points, int count);
VLMPLAT_API BOOL LPtoDP(HDC dc, LPPOINT points, int count);
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
VLMPLAT_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
VLMPLAT_API int GetClipBox(HDC dc, LPRECT rect);
// Regions (rectangles in device units) and the clip of a printer DC: the
// selected region is copied, a null one removes the clip; SelectClipPath
// takes the closed path under the fill mode and discards it. SaveDC and
// RestoreDC keep the clip.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define OBJ_REGION 8
VLMPLAT_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
VLMPLAT_API HRGN CreateRectRgnIndirect(const RECT* rect);
VLMPLAT_API int CombineRgn(HRGN target, HRGN a, HRGN b, int mode);
VLMPLAT_API int GetRgnBox(HRGN region, LPRECT box);
VLMPLAT_API BOOL PtInRegion(HRGN region, int x, int y);
VLMPLAT_API int SelectClipRgn(HDC dc, HRGN region);
VLMPLAT_API int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
VLMPLAT_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
VLMPLAT_API BOOL SelectClipPath(HDC dc, int mode);

// ---- objects -----------------------------------------------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19
VLMPLAT_API HGDIOBJ GetStockObject(int index);
VLMPLAT_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
VLMPLAT_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
VLMPLAT_API DWORD GetObjectType(HGDIOBJ object);
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
VLMPLAT_API HPEN CreatePen(int style, int width, COLORREF colour);
// A geometric or cosmetic pen of a solid brush's colour. A printer DC hands
// its line style, end cap, join and the user style's dashes (at most 16,
// not all zero) to the driver; display drawing uses its style and width.
// GetObjectW describes it as a LOGPEN.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000
struct LOGBRUSH;
VLMPLAT_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
// The miter limit of a printer DC's geometric joins (1 or more; 10 at first).
VLMPLAT_API BOOL SetMiterLimit(HDC dc, FLOAT limit, FLOAT* previous);
VLMPLAT_API BOOL GetMiterLimit(HDC dc, FLOAT* limit);
// Fill mode and mix of paths and figures (ALTERNATE or WINDING; R2_*).
#define ALTERNATE 1
#define WINDING 2
VLMPLAT_API int SetPolyFillMode(HDC dc, int mode);
VLMPLAT_API int GetPolyFillMode(HDC dc);
VLMPLAT_API int SetROP2(HDC dc, int mode);
// Paths on a printer DC: between BeginPath and EndPath figures and text
// outlines are collected instead of drawn; StrokePath, FillPath and
// StrokeAndFillPath then draw the path with the DC's pen and brush and
// discard it. Without a closed path they fail with ERROR_CAN_NOT_COMPLETE.
VLMPLAT_API BOOL BeginPath(HDC dc);
VLMPLAT_API BOOL EndPath(HDC dc);
VLMPLAT_API BOOL AbortPath(HDC dc);
VLMPLAT_API BOOL StrokePath(HDC dc);
VLMPLAT_API BOOL FillPath(HDC dc);
VLMPLAT_API BOOL StrokeAndFillPath(HDC dc);
VLMPLAT_API HBRUSH CreateSolidBrush(COLORREF colour);
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERNPT 6
// Hatched and pattern brushes. A monochrome pattern paints its 0 bits in the
// DC's text colour and its 1 bits in the background colour; a hatch's gaps
// are the background colour, or left alone in the TRANSPARENT mode. A DIB
// pattern is a packed DIB (header, colour table, rows) of DIB_RGB_COLORS.
VLMPLAT_API HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
VLMPLAT_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
VLMPLAT_API HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
// Bitmaps: 32 bits per pixel (or 1 for a monochrome one), top-down rows.
VLMPLAT_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
VLMPLAT_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
#define DIB_RGB_COLORS 0
// 24 and 32 bits per pixel, bottom-up (biHeight > 0) or top-down.
VLMPLAT_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                     DWORD offset);
VLMPLAT_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                              int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// On a printer DC: 1, 4, 8 (with a colour table), 24 and 32 bits per pixel,
// handed to the driver as an engine bitmap (DrvCopyBits, DrvBitBlt,
// DrvStretchBlt or DrvStretchBltROP) under a world transform that scales and
// moves (a turning one is refused with ERROR_NOT_SUPPORTED).
VLMPLAT_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                                  UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// ---- colours and modes ---------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFF
VLMPLAT_API COLORREF SetTextColor(HDC dc, COLORREF colour);
VLMPLAT_API COLORREF GetTextColor(HDC dc);
VLMPLAT_API COLORREF SetBkColor(HDC dc, COLORREF colour);
VLMPLAT_API COLORREF GetBkColor(HDC dc);
VLMPLAT_API int SetBkMode(HDC dc, int mode);
VLMPLAT_API int GetBkMode(HDC dc);
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
VLMPLAT_API int SetStretchBltMode(HDC dc, int mode);
VLMPLAT_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
VLMPLAT_API COLORREF GetPixel(HDC dc, int x, int y);

// ---- shapes and blits ------------------------------------------------------------------------
VLMPLAT_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
VLMPLAT_API BOOL LineTo(HDC dc, int x, int y);
VLMPLAT_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
VLMPLAT_API BOOL Polygon(HDC dc, const POINT* points, int count);
// Lines through the points with the pen; the current position stays.
VLMPLAT_API BOOL Polyline(HDC dc, const POINT* points, int count);
VLMPLAT_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
VLMPLAT_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
VLMPLAT_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT 0x000F
#define BF_ADJUST 0x2000
VLMPLAT_API BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// Every ternary raster operation is carried out by the graphics engine's one
// implementation. A monochrome source meets a colour target through the
// DC's colours: 0 bits become the text colour, 1 bits the background colour;
// a colour source meets a monochrome target as 1 where it equals the
// background colour.
VLMPLAT_API BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop);
VLMPLAT_API BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int srcX, int srcY,
                            int srcWidth, int srcHeight, DWORD rop);
VLMPLAT_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
VLMPLAT_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker,
                            UINT flags);

// ---- fonts and text ----------------------------------------------------------------------------
#define TRUETYPE_FONTTYPE 0x004
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
VLMPLAT_API HFONT CreateFontIndirectW(const LOGFONTW* font);
VLMPLAT_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                              DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                              DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);
typedef TEXTMETRICW* LPTEXTMETRICW;
struct NEWTEXTMETRICW : TEXTMETRICW {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
};
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
  WCHAR elfScript[32];
};
struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
typedef int (*FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);
VLMPLAT_API BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
VLMPLAT_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// TrueType faces only: a raster face fails with ERROR_INVALID_FUNCTION... as Windows does.
VLMPLAT_API BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
VLMPLAT_API BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
VLMPLAT_API int GetTextFaceW(HDC dc, int size, LPWSTR face);
// The glyph index of each character in the selected font; a character the
// font lacks gets 0, or 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS. The count of
// characters, GDI_ERROR for an unknown DC.
#define GGI_MARK_NONEXISTING_GLYPHS 0x0001
VLMPLAT_API DWORD GetGlyphIndicesW(HDC dc, LPCWSTR text, int count, WORD* indices, DWORD flags);
// The catalogue of faces this machine has (see the top of this file, then the
// engine's packaged faces that it does not name: Liberation, the Japanese
// faces and their vertical "@" forms, the collection's faces, "Symbol"): one call per family (lfFaceName
// empty) or for the named family, only of the character set asked for unless
// that is DEFAULT_CHARSET.
VLMPLAT_API int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);
// Glyph outlines and bitmaps of the selected TrueType font, as GDI hands them
// out: the transformation is required; GGO_METRICS fills only the metrics;
// GGO_BITMAP gives 1-bit rows padded to 4 bytes, top row first (a blank
// glyph: size 0 and a 1 x 1 black box); GGO_NATIVE gives per contour a
// TTPOLYGONHEADER and its TT_PRIM_LINE and TT_PRIM_QSPLINE records in 16.16
// units, y up from the glyph's origin, the last point back at the start.
// With a null buffer or size 0 the size needed is returned; a smaller buffer,
// a raster font, or an unknown DC gives GDI_ERROR. GGO_GLYPH_INDEX takes the
// character as a glyph index; a character the font lacks gets glyph 0.
struct FIXED {
  WORD fract;
  SHORT value;
};
struct MAT2 {
  FIXED eM11, eM12, eM21, eM22;
};
struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};
struct POINTFX {
  FIXED x, y;
};
struct TTPOLYGONHEADER {
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
};
static_assert(sizeof(TTPOLYGONHEADER) == 16 && sizeof(TTPOLYCURVE) == 12);
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100
#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2

// The outline metrics of a TrueType font (GetOutlineTextMetricsW): the
// values the face's tables give at the selected size, in logical units, and
// the family, face, style and full names appended after the record, each
// pointer field holding its name's byte offset from the record's start.
struct OUTLINETEXTMETRICW {
  UINT otmSize;
  TEXTMETRICW otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;  // tenths of a degree
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  PSTR otmpFamilyName;
  PSTR otmpFaceName;
  PSTR otmpStyleName;
  PSTR otmpFullName;
};
// The size the whole answer needs when `metrics` is null; otherwise the
// bytes copied (at most `size`: a short buffer gets the answer's start).
// 0 for a font without outlines.
VLMPLAT_API UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics);
VLMPLAT_API DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size,
                                   PVOID buffer, const MAT2* transform);
// Data of the selected TrueType font's file: table 0 from the start of the
// face (a face of a collection starts at its own offset table), 'ttcf' the
// whole collection, else the table of that tag (its four characters, the
// first in the low byte) from `offset`. Copies at most `size` bytes and
// returns the count; with a null buffer or size 0, the bytes there are.
// GDI_ERROR for an unknown DC, a raster font, a missing table or an offset
// beyond the data.
VLMPLAT_API DWORD GetFontData(HDC dc, DWORD table, DWORD offset, PVOID buffer, DWORD size);
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
VLMPLAT_API UINT SetTextAlign(HDC dc, UINT align);
VLMPLAT_API UINT GetTextAlign(HDC dc);
VLMPLAT_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
VLMPLAT_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                             const INT* dx);
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_HIDEPREFIX 0x00100000
#define DT_WORD_ELLIPSIS 0x00040000
// Lines break at spaces (DT_WORDBREAK) and at line feeds (unless
// DT_SINGLELINE); '&' marks the next character's underline unless
// DT_NOPREFIX ("&&" is one '&'). Returns the height of the text.
VLMPLAT_API int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// ---- palettes (a 32-bit screen has no palette: these only keep the handles) ------------------
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
VLMPLAT_API HPALETTE CreatePalette(const LOGPALETTE* palette);
VLMPLAT_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
VLMPLAT_API UINT RealizePalette(HDC dc);
// The screen's system palette: 0 entries, as on any device without one.
VLMPLAT_API UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- recording -------------------------------------------------------------------------------------
// While on, every drawing call on a display or memory DC is appended as one
// line of text ("TextOutW 10,20 \"OK\"", "BitBlt 0,0 32x32 <- 0,0 rop=CC0020")
// for golden comparisons. VlmGdiRecordText copies the lines recorded so far
// (one per line, '\n' after each) and returns the length needed.
VLMPLAT_API void VlmGdiRecord(BOOL on);
VLMPLAT_API DWORD VlmGdiRecordText(char* buffer, DWORD size);

// ---- printer DCs ---------------------------------------------------------------------------------
// CreateDCW with a printer's name as the device (driver null, u"WINSPOOL" or
// the driver's name) makes a printer DC: the printer's rendering core is
// loaded and enabled for the DEVMODE (the printer's defaults when null), and
// the configuration library's DrvDocumentEvent is called at each stage, as
// the spooler's client side does. ExtEscape reaches the core's DrvEscape.
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
#define SP_ERROR (-1)
// >0: the spooler's job id; SP_ERROR with the last error on failure.
VLMPLAT_API int StartDocW(HDC dc, const DOCINFOW* info);
VLMPLAT_API int StartPage(HDC dc);
VLMPLAT_API int EndPage(HDC dc);
VLMPLAT_API int EndDoc(HDC dc);
VLMPLAT_API int AbortDoc(HDC dc);
VLMPLAT_API HDC ResetDCW(HDC dc, const DEVMODEW* mode);
VLMPLAT_API int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
// The spooler's device context for a job spooled as EMF, on which its print
// processor plays the job back (what GdiGetSpoolFileHandle and GdiGetDC give
// it): a printer DC of `printerName` with `mode` whose document is job
// `jobId` of that printer, still spooling from the application's DC. Its
// StartDocW (GdiStartDocEMF) starts no new job: the rendering core starts its
// document with the job's id and writes into that job, and its EndDoc leaves
// the job to the application's EndDoc, which ends it. The configuration
// library sees the DC's own stages (made, deleted, ResetDC, escapes) and its
// pages', not the document's start, end or abort, which are the
// application's. An AbortDoc or a failed EndDoc cancels the job. Null with
// ERROR_INVALID_PARAMETER when the job is not spooling.
VLMPLAT_API HDC VlmCreatePlaybackDC(LPCWSTR printerName, DWORD jobId, const DEVMODEW* mode);
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
VLMPLAT_API int SetGraphicsMode(HDC dc, int mode);
VLMPLAT_API int GetGraphicsMode(HDC dc);
struct XFORM {
  FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
};
VLMPLAT_API BOOL SetWorldTransform(HDC dc, const XFORM* transform);
VLMPLAT_API BOOL GetWorldTransform(HDC dc, XFORM* transform);

// On a printer DC, MoveToEx, LineTo, Polyline, Polygon and Rectangle draw
// with the selected pen (PS_NULL: none; width 0 or 1 cosmetic, wider
// geometric) and brush (BS_NULL: none; solid colours) through the world
// transform, between StartPage and EndPage; they reach the driver's
// DrvStrokePath, DrvFillPath or DrvStrokeAndFillPath (on a banding surface
// once per band at EndPage).
// Cubic Béziers: PolyBezier takes 1 + 3n points, PolyBezierTo 3n from the
// current position (which moves to the last point). Drawn with the pen.
VLMPLAT_API BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
VLMPLAT_API BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
// Moves, lines and Béziers of a printer DC by point kinds (PT_MOVETO,
// PT_LINETO, three PT_BEZIERTO, PT_CLOSEFIGURE on a line or a Bézier's last
// point) from the current position; CloseFigure closes a path's figure.
VLMPLAT_API BOOL PolyDraw(HDC dc, const POINT* points, const BYTE* types, int count);
VLMPLAT_API BOOL CloseFigure(HDC dc);
// Shaded rectangles (GRADIENT_FILL_RECT_H or _V) or triangles of a printer
// DC's vertices through the world transform, handed to DrvGradientFill.
VLMPLAT_API BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode);
// What the graphics engine draws with on a printer DC: the driver's surface,
// its device palette and its hook table. Drawing belongs between StartPage and
// EndPage; on a banding surface EndPage plays the page once per band through
// the page player (given for the page in hand; the engine's journal of the
// page), with the band's origin taken off by the driver.
struct VlmPrinterSurface {
  SURFOBJ* surface;
  HPALETTE palette;
  const DRVFN* hooks;
  ULONG hookCount;
  BOOL banding;
  LONG width, height;  // the page in device pixels
};
VLMPLAT_API BOOL VlmGdiGetPrinterSurface(HDC dc, VlmPrinterSurface* out);
typedef BOOL (*VlmPagePlayer)(void* context);
VLMPLAT_API BOOL VlmGdiSetPagePlayer(HDC dc, VlmPagePlayer player, void* context);
