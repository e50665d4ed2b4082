// The graphics engine's drawing objects and raster services: the records a
// drawing hook receives (PATHOBJ, CLIPOBJ, BRUSHOBJ, XLATEOBJ, XFORMOBJ,
// LINEATTRS), the services that read them, and the engine's own drawing onto
// memory bitmaps (EngBitBlt, EngCopyBits, EngStretchBlt, EngStretchBltROP,
// EngGradientFill, EngEraseSurface). Included at the end of gdi.h.
//
// Every object the engine hands out is larger than its public record: the
// record comes first, the engine's private state follows it. Objects are made
// by the engine's host with the Vlm* constructors below (the host plays GDI and
// builds what GDI would pass for a drawing call) and freed with the matching
// delete call; a driver never frees what it was handed, except the path it
// obtained from CLIPOBJ_ppoGetPath (EngDeletePath).
//
// Pixel values. A pixel of an engine bitmap is an unsigned value of its
// format's width: 1 bit (most significant bit first), 4 bits (high nibble
// first), a byte, a little-endian 16-bit word (x-5-5-5, blue in the low bits),
// three bytes (blue, green, red in memory: value 0x00RRGGBB), or a
// little-endian 32-bit word (blue, green, red, unused: 0x00RRGGBB). The raster
// operations work on these values bit by bit.
#pragma once

#include "gdi.h"

// ---- numbers ------------------------------------------------------------------------------------
// Points of paths are 28.4 fixed point (FIX: 16 units per device pixel).
struct POINTFIX {
  FIX x;
  FIX y;
};
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
#define LTOFX(x) ((FIX)((x) << 4))
#define FXTOL(x) ((LONG)((x) >> 4))

// User-mode drivers hold engine floats as plain IEEE singles.
typedef FLOAT FLOATL;
typedef FLOAT FLOATOBJ;
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
static_assert(sizeof(FLOAT_LONG) == 4);

// ---- transforms ---------------------------------------------------------------------------------
// Device = (x * eM11 + y * eM21 + eDx, x * eM12 + y * eM22 + eDy).
struct XFORML {
  FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
};
struct FLOATOBJ_XFORM {
  FLOATOBJ eM11, eM12, eM21, eM22, eDx, eDy;
};
// An XFORMOBJ has no public fields; it is read through the services.
struct XFORMOBJ {
  ULONG ulReserved;
};
#define GX_IDENTITY 0  // no change
#define GX_OFFSET 1    // translation only
#define GX_SCALE 2     // scaling (and translation), no rotation or shear
#define GX_GENERAL 3   // anything else
#define XF_LTOL 0      // POINTL -> POINTL
#define XF_INV_LTOL 1  // POINTL -> POINTL through the inverse
#define XF_LTOFX 2     // POINTL -> POINTFIX
#define XF_INV_FXTOL 3 // POINTFIX -> POINTL through the inverse

// ---- line attributes ----------------------------------------------------------------------------
#define LA_GEOMETRIC 0x1  // width and style in world units (floats); else cosmetic (integers)
#define LA_ALTERNATE 0x2  // cosmetic: every other pixel
#define LA_STARTGAP 0x4   // the style array starts with a gap
#define LA_STYLED 0x8     // the style array is used
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;    // .e geometric, .l cosmetic
  FLOATL eMiterLimit;
  ULONG cstyle;          // entries of pstyle
  FLOAT_LONG* pstyle;    // dash and gap lengths, alternating (dash first unless LA_STARTGAP)
  FLOAT_LONG elStyleState;
};

// ---- paths --------------------------------------------------------------------------------------
#define PO_BEZIERS 0x1         // the path holds Bezier segments
#define PO_ELLIPSE 0x2
#define PO_ALL_INTEGERS 0x4    // every point lies on a whole pixel
#define PO_ENUM_AS_INTEGERS 0x8
struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;  // lines and Bezier segments in the path
};

#define PD_BEGINSUBPATH 0x1   // the record's first point starts a subpath
#define PD_ENDSUBPATH 0x2     // the record's last point ends its subpath
#define PD_RESETSTYLE 0x4     // line styling restarts here
#define PD_CLOSEFIGURE 0x8    // with PD_ENDSUBPATH: the subpath is closed back to its start
#define PD_BEZIERS 0x10       // the points are Bezier control points, three per segment
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;  // valid until the next PATHOBJ_bEnum or the path's deletion
};

// Point kinds for VlmCreatePath, as GDI's path recorder names them.
#ifndef PT_MOVETO
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06
#endif

// ---- clipping -----------------------------------------------------------------------------------
#define DC_TRIVIAL 0  // nothing to clip against (rclBounds is the extent of the drawing)
#define DC_RECT 1     // one rectangle, rclBounds
#define DC_COMPLEX 3  // a region: enumerate it
#define FC_RECT 1
#define FC_RECT4 2    // at most four rectangles
#define FC_COMPLEX 3
#define TC_RECTANGLES 4
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1
#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

struct CLIPOBJ {
  ULONG iUniq;      // non-zero: the same region is passed again with the same value
  RECTL rclBounds;  // right and bottom exclusive
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// ---- brushes ------------------------------------------------------------------------------------
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_DDI_MAX 6
#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08

struct BRUSHOBJ {
  ULONG iSolidColor;  // the colour in the target's format; 0xFFFFFFFF for hatch and pattern brushes
  PVOID pvRbrush;     // the driver's realisation, once made
  FLONG flColorType;
};
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                    XLATEOBJ* xlate, ULONG hatch);

// ---- colour translation ---------------------------------------------------------------------------
// An XLATEOBJ turns pixel values of a source format into values of the
// target's format. Its classes:
// - identity: both palettes are the same (same mode and masks, or the same
//   colours): flXlate XO_TRIVIAL, no table, XLATEOBJ_iXlate gives the value back;
// - indexed source: flXlate XO_TABLE, pulXlate holds cEntries target values,
//   one per source index (an indexed target takes the nearest colour);
// - red/blue swap: one side PAL_RGB (red in the low byte), the other PAL_BGR
//   (blue in the low byte): flXlate 0, XLATEOBJ_iXlate exchanges bytes 0 and 2;
// - anything else: flXlate 0, each value goes through its red, green and blue.
// iSrcType and iDstType are the palette modes (PAL_*) of the two sides.
#define XO_TRIVIAL 0x01
#define XO_TABLE 0x02
#define XO_TO_MONO 0x04
#define XO_FROM_CMYK 0x08
#define XO_DEVICE_ICM 0x10
#define XO_HOST_ICM 0x20
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};

// A palette as the engine's host describes it: PAL_INDEXED takes count colours
// (red in the low byte, as GDI's palette entries hold them), PAL_BITFIELDS the
// three masks, PAL_RGB and PAL_BGR nothing.
struct VLM_PALETTE {
  ULONG mode;
  ULONG count;
  const ULONG* colors;
  FLONG red, green, blue;
};

// ---- raster operations -----------------------------------------------------------------------------
// A ROP4 holds two ternary operations: the low byte is applied where the mask
// bit is 1 (foreground), the next byte where it is 0 (background). With equal
// bytes no mask is read. In a ternary operation bit number (P << 2 | S << 1 | D)
// gives the result for pattern bit P, source bit S and destination bit D.
#define ROP3_BLACKNESS 0x00
#define ROP3_NOTSRCERASE 0x11
#define ROP3_DSTINVERT 0x55
#define ROP3_PATINVERT 0x5A
#define ROP3_SRCINVERT 0x66
#define ROP3_SRCAND 0x88
#define ROP3_MERGEPAINT 0xBB
#define ROP3_SRCCOPY 0xCC
#define ROP3_SRCPAINT 0xEE
#define ROP3_PATCOPY 0xF0
#define ROP3_WHITENESS 0xFF
#define R2_BLACK 1
#define R2_COPYPEN 13
#define R2_NOP 11
#define R2_WHITE 16

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// Gradients: vertex colours are 16 bits per channel (0xFF00 is full).
typedef USHORT COLOR16;
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
static_assert(sizeof(TRIVERTEX) == 16);
struct GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
};
#define GRADIENT_FILL_RECT_H 0
#define GRADIENT_FILL_RECT_V 1
#define GRADIENT_FILL_TRIANGLE 2

// ---- services the driver calls --------------------------------------------------------------------
// Paths. Enumeration hands out the path in records of one kind (lines or
// Beziers) within one subpath; the first record of a subpath carries
// PD_BEGINSUBPATH | PD_RESETSTYLE and its first point is the subpath's start,
// later records continue from the previous record's last point; the last one
// carries PD_ENDSUBPATH (and PD_CLOSEFIGURE when closed). PATHOBJ_bEnum is TRUE
// while more records follow. The bounds are those of every control point.
VLMPLAT_API void PATHOBJ_vEnumStart(PATHOBJ* path);
VLMPLAT_API BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
VLMPLAT_API void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);
// Building a path: EngCreatePath gives an empty one; a move starts a subpath,
// lines and Beziers (three points each) extend it, CloseFigure closes it.
VLMPLAT_API PATHOBJ* EngCreatePath();
VLMPLAT_API void EngDeletePath(PATHOBJ* path);
VLMPLAT_API BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
VLMPLAT_API BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
VLMPLAT_API BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
VLMPLAT_API BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);

// Clips. CLIPOBJ_cEnumStart starts an enumeration of the region's rectangles
// (only CT_RECTANGLES) in the given direction and answers their number, or
// 0xFFFFFFFF when there are more than limit (limit 0: no limit). CLIPOBJ_bEnum
// fills the ENUMRECTS of size bytes with as many rectangles as fit (right and
// bottom exclusive) and is TRUE while more follow. A clip that is not complex
// enumerates its rclBounds (when not empty). CLIPOBJ_ppoGetPath gives a new path of the region (its rectangles
// as closed subpaths, the same under either fill rule) for the caller to free
// with EngDeletePath; none for a trivial clip.
VLMPLAT_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
VLMPLAT_API BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* rects);
VLMPLAT_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);
// A trivial clip a driver may narrow itself (set rclBounds and DC_RECT).
VLMPLAT_API CLIPOBJ* EngCreateClip();
VLMPLAT_API void EngDeleteClip(CLIPOBJ* clip);

// Brushes. BRUSHOBJ_pvAllocRbrush gives the driver zeroed memory of size bytes
// owned by the brush (during DrvRealizeBrush: becomes pvRbrush when that
// succeeds). BRUSHOBJ_pvGetRbrush answers the realisation, calling the bound
// DrvRealizeBrush first when there is none yet: with the hatch's 8 x 8 one-bit
// pattern (1 bits are the lines; the translation gives index 1 the foreground,
// 0 the background colour) and the hatch style; with the pattern, its mask and
// translation and HS_DDI_MAX for pattern brushes; without a pattern and with
// HS_DDI_MAX for solid ones. Fails (none) when the brush is not bound to a
// driver or the driver refuses. BRUSHOBJ_ulGetBrushColor answers the RGB colour
// (red in the low byte) of a solid brush, 0xFFFFFFFF for others.
VLMPLAT_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
VLMPLAT_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
VLMPLAT_API ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);

// Colour translation. XLATEOBJ_iXlate translates one value (none or a trivial
// translation: unchanged; an index beyond the table wraps around it).
// XLATEOBJ_piVector answers the table. XLATEOBJ_cGetPalette copies up to count
// entries of the source or target palette (XO_SRCPALETTE, XO_DESTPALETTE) and
// answers the number copied, or the palette's size when colors is none; the
// three masks for XO_SRCBITFIELDS and XO_DESTBITFIELDS (count 3); 0 with
// ERROR_INVALID_PARAMETER for anything else.
VLMPLAT_API ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color);
VLMPLAT_API ULONG* XLATEOBJ_piVector(XLATEOBJ* xlate);
VLMPLAT_API ULONG XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count, ULONG* colors);

// Transforms. iGetXform fills the matrix (when given) and answers the
// complexity (GX_*), 0xFFFFFFFF for none. bApplyXform maps count points by
// the XF_* mode, rounding to nearest; FALSE for an unknown mode or a transform
// without an inverse.
VLMPLAT_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* matrix);
VLMPLAT_API ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* xform, FLOATOBJ_XFORM* matrix);
VLMPLAT_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in, PVOID out);

// ---- raster services --------------------------------------------------------------------------------
// These draw on engine bitmaps (STYPE_BITMAP with bits); a device surface or a
// bitmap format they do not know fails with ERROR_NOT_SUPPORTED, missing
// arguments with ERROR_INVALID_PARAMETER. Drawing is limited to the target
// bitmap, the clip and the parts of the source (and mask) that exist.
// EngBitBlt: ROP4 as above; the source is read at sourcePoint and translated
// by xlate; the pattern is the brush's solid colour or its pattern (through the
// brush's own translation) aligned at brushOrigin; the mask is one bit per pixel
// at maskPoint. EngCopyBits is EngBitBlt with SRCCOPY.
// EngStretchBlt maps the source rectangle onto the target rectangle; a
// reversed extent on either side mirrors. COLORONCOLOR takes the source pixel
// under each target pixel's centre; HALFTONE averages the source pixels a target
// pixel covers on 16, 24 and 32 bits per pixel targets (nearest on indexed ones);
// BLACKONWHITE and WHITEONBLACK combine the covered pixels with AND / OR. The
// colour adjustment is accepted and not applied. The mask (one bit per source
// pixel, at maskPoint) keeps target pixels whose source bit is 0 unchanged.
// EngStretchBltROP stretches the same way and then applies the ROP4 with the
// brush and the destination (the mask then selects the foreground operation).
// EngGradientFill shades rectangles (horizontally or vertically) or triangles
// between vertex colours (translated by xlate from PAL_RGB colours; without one,
// 16-32 bit targets take the colour directly and 1-bit targets black below
// mid-grey); vertex positions are whole pixels; triangles cover the pixels whose
// corner lies inside or on a top or left edge. No dithering.
// EngEraseSurface fills the rectangle with the colour (a target pixel value).
VLMPLAT_API BOOL EngEraseSurface(SURFOBJ* target, RECTL* rect, ULONG color);

// ---- constructors for the engine's host ---------------------------------------------------------------
// Paths from GDI's point list: each point's kind is PT_MOVETO, PT_LINETO or
// PT_BEZIERTO (three in a row), optionally with PT_CLOSEFIGURE, which closes
// the subpath after that point. A line or Bezier without a preceding move starts
// at (0, 0). None with ERROR_INVALID_PARAMETER for an unknown kind or a broken
// Bezier triple. Free with EngDeletePath.
VLMPLAT_API PATHOBJ* VlmCreatePath(const POINTFIX* points, const BYTE* kinds, ULONG count);

// Clips (free with EngDeleteClip). A trivial clip with the drawing's extent; a
// clip of the union of rectangles (DC_RECT when the union is one rectangle,
// else DC_COMPLEX; an empty union is DC_RECT with empty bounds); a clip of the
// pixels whose centre a path covers under the fill rule (FP_ALTERNATEMODE or
// FP_WINDINGMODE; Beziers are flattened). Each clip gets its own iUniq.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2
VLMPLAT_API CLIPOBJ* VlmCreateClipTrivial(const RECTL* extent);
VLMPLAT_API CLIPOBJ* VlmCreateClipRects(const RECTL* rects, ULONG count);
VLMPLAT_API CLIPOBJ* VlmCreateClipPath(PATHOBJ* path, ULONG fillMode);

// Brushes (free with VlmDeleteBrush). A solid brush of a target pixel value and
// its RGB colour (for BRUSHOBJ_ulGetBrushColor); a hatch brush of a hatch style
// (HS_*) whose translation maps index 1 to the foreground and 0 to the
// background; a pattern brush of a copy of a bitmap (mask optional, one bit per
// pixel of the same size) with the translation of its colours. The brush keeps
// its own copies of the translation and bitmaps. VlmBindBrush names the
// driver's DrvRealizeBrush and the target surface its realisation is for.
VLMPLAT_API BRUSHOBJ* VlmCreateSolidBrush(ULONG color, COLORREF rgb);
VLMPLAT_API BRUSHOBJ* VlmCreateHatchBrush(ULONG hatch, XLATEOBJ* xlate);
VLMPLAT_API BRUSHOBJ* VlmCreatePatternBrush(SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate);
VLMPLAT_API BOOL VlmBindBrush(BRUSHOBJ* brush, PFN_DrvRealizeBrush realize, SURFOBJ* target);
VLMPLAT_API void VlmDeleteBrush(BRUSHOBJ* brush);

// Translations (free with VlmDeleteXlate), from two palette descriptions or two
// engine palettes. None with ERROR_INVALID_PARAMETER for a palette that is
// not valid (as EngCreatePalette judges).
VLMPLAT_API XLATEOBJ* VlmCreateXlate(const VLM_PALETTE* source, const VLM_PALETTE* target);
VLMPLAT_API XLATEOBJ* VlmCreateXlateFromPalettes(HPALETTE source, HPALETTE target);
VLMPLAT_API void VlmDeleteXlate(XLATEOBJ* xlate);
// What an engine palette holds: mode, masks (three) and up to capacity colours;
// count receives the palette's number of colours. FALSE for an unknown handle.
VLMPLAT_API BOOL VlmGdiGetPalette(HPALETTE palette, ULONG* mode, FLONG* masks, ULONG* colors, ULONG capacity,
                                  ULONG* count);

// Transforms (free with VlmDeleteXform).
VLMPLAT_API XFORMOBJ* VlmCreateXform(const XFORML* matrix);
VLMPLAT_API void VlmDeleteXform(XFORMOBJ* xform);

// Line attributes: fills a LINEATTRS. Geometric lines (LA_GEOMETRIC in flags)
// take the width and style entries as floats, cosmetic ones as integers
// (truncated); style points at the caller's array of count entries, which must
// live as long as the LINEATTRS is used; LA_STYLED is set when count is not 0.
VLMPLAT_API void VlmInitLineAttrs(LINEATTRS* attrs, FLONG flags, ULONG join, ULONG endCap, FLOAT width,
                                  FLOAT miterLimit, FLOAT_LONG* style, ULONG count);
