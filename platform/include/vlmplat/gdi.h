// The graphics engine's side of the printer-driver interface: the DDI records
// a driver exchanges with the engine (DRVFN, GDIINFO, DEVINFO, SURFOBJ,
// FONTOBJ, ...), the hook indexes and flags, and the Eng* services a printer
// driver calls. Host programs (and tests) play the engine: they create the
// device (VlmGdiCreateDevice), call the driver's hooks and lock the surfaces
// the driver created to obtain the SURFOBJ the hooks receive.
//
// Records that hold pointers or handles (SURFOBJ, GDIINFO's halftone pattern
// pointers, DEVINFO's palette, DRVFN) have their 64-bit layout here; the
// driver copies GDIINFO and DEVINFO with the size the engine passes.
#pragma once

#include "base.h"

// ---- handles --------------------------------------------------------------------------------
VLM_DECLARE_HANDLE(HSURF);
VLM_DECLARE_HANDLE(DHSURF);
VLM_DECLARE_HANDLE(DHPDEV);
VLM_DECLARE_HANDLE(HDEV);
VLM_DECLARE_HANDLE(HPALETTE);
typedef ULONG FLONG;
typedef ULONG MIX;

// A font's classification digits, as the font metrics of the engine and of
// display drawing give them.
struct PANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast;
  BYTE bStrokeVariation, bArmStyle, bLetterform, bMidline, bXHeight;
};
static_assert(sizeof(PANOSE) == 10);
typedef ULONG ROP4;
typedef ULONG HGLYPH;
typedef LONG FIX;
typedef int (*PFN)();

// Objects the engine hands to drawing hooks. Their contents come with the
// drawing services; until then they are opaque here.
struct STROBJ;
struct CLIPOBJ;
struct BRUSHOBJ;
struct XLATEOBJ;
struct PATHOBJ;
struct XFORMOBJ;
struct LINEATTRS;
struct GLYPHDATA;
struct IFIMETRICS;
struct TTPOLYGONHEADER;
struct TRIVERTEX;

// ---- hook table -----------------------------------------------------------------------------
struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};

#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvDisableDriver 8
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvPaint 17
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28

// Printer escape codes of ExtEscape / DrvEscape.
#ifndef QUERYESCSUPPORT
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20
#endif
#define INDEX_DrvLineTo 31
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvDestroyFont 43
#define INDEX_DrvQueryTrueTypeOutline 49
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
#define INDEX_DrvGradientFill 68
#define INDEX_DrvStretchBltROP 69

// Drawing calls the engine forwards to the driver for a surface.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
#define HOOK_FLAGS 0x0003B5FF

// ---- surfaces -------------------------------------------------------------------------------
#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
// Bits per pixel of a BMF_* format; 0 for any other value. (Our own: the
// engine and the driver read the same formats through it.)
constexpr ULONG VlmBitsOfFormat(ULONG format) {
  constexpr ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format < sizeof kBits / sizeof kBits[0] ? kBits[format] : 0;
}
// Pixel `x` of a bitmap row of `bpp` bits per pixel (1, 4, 8, 16, 24 or 32)
// as its little-endian value, most significant bits first within a byte.
inline ULONG VlmReadPixel(const BYTE* row, LONG x, ULONG bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    default: {
      const BYTE* p = row + LONG_PTR(x) * (bpp / 8);
      ULONG v = 0;
      for (ULONG i = 0; i < bpp / 8; ++i) v |= ULONG(p[i]) << (8 * i);
      return v;
    }
  }
}
inline void VlmWritePixel(BYTE* row, LONG x, ULONG bpp, ULONG v) {
  switch (bpp) {
    case 1: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<BYTE>((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      BYTE& p = row[x >> 1];
      p = static_cast<BYTE>((x & 1) ? (p & 0xF0) | (v & 0x0F) : (p & 0x0F) | ((v & 0x0F) << 4));
      break;
    }
    case 8: row[x] = static_cast<BYTE>(v); break;
    default: {
      BYTE* p = row + LONG_PTR(x) * (bpp / 8);
      for (ULONG i = 0; i < bpp / 8; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
      break;
    }
  }
}
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;  // the device the surface is associated with
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;   // first scan line (engine bitmaps only)
  LONG lDelta;     // bytes from one scan line to the next (negative bottom-up)
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;    // STYPE_*
  USHORT fjBitmap;
};

// ---- device capabilities ----------------------------------------------------------------------
// Character sets, pitches, families and weights of LOGFONTW.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FW_NORMAL 400
#define FW_BOLD 700

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92);

struct CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
};
struct COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LONG RedGamma, GreenGamma, BlueGamma;
  LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
      MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);

#define DT_RASPRINTER 2

// 304 bytes on 32-bit machines; the three pattern pointers make it larger here.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulHTOutputFormat) == 240);

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_DONTJOURNAL 0x00002000

// 300 bytes on 32-bit machines; the palette handle makes it larger here.
struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, cxDither) == 288);

// ---- fonts ------------------------------------------------------------------------------------
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
#define GDI_ERROR 0xFFFFFFFF

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;  // the driver's own per-font data
  PVOID pvProducer;
};

// ---- documents ----------------------------------------------------------------------------------
#define ED_ABORTDOC 1

// ---- palettes ---------------------------------------------------------------------------------
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

// ---- Eng services --------------------------------------------------------------------------------
// Surfaces. EngCreateDeviceSurface makes a surface the driver draws itself
// (no bits); EngCreateBitmap an engine bitmap with bits (pvBits none: the
// engine allocates them, zeroed unless BMF_NOZEROINIT). Both fail with
// ERROR_INVALID_PARAMETER for an unknown format or an empty or oversized
// extent, ERROR_NOT_ENOUGH_MEMORY when the bits cannot be had.
VLMPLAT_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format);
VLMPLAT_API HBITMAP EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits);
// Associates a surface with a device (created by the engine's host) and the
// drawing calls it hooks; FALSE with ERROR_INVALID_PARAMETER for an unknown
// surface, device or a hook flag outside HOOK_FLAGS.
VLMPLAT_API BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
// Marks an associated surface as a banding surface (the engine then drives
// DrvStartBanding/DrvNextBand); FALSE for an unknown or unassociated surface.
VLMPLAT_API BOOL EngMarkBandingSurface(HSURF surface);
VLMPLAT_API BOOL EngDeleteSurface(HSURF surface);
// The SURFOBJ of a surface, valid until EngUnlockSurface; none for an unknown handle.
VLMPLAT_API SURFOBJ* EngLockSurface(HSURF surface);
VLMPLAT_API void EngUnlockSurface(SURFOBJ* surface);

// Palettes: PAL_INDEXED needs colours; PAL_RGB, PAL_BGR take none;
// PAL_BITFIELDS takes the three masks.
VLMPLAT_API HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green, FLONG blue);
VLMPLAT_API BOOL EngDeletePalette(HPALETTE palette);

// Resource modules: EngLoadModule maps a file read-only as data (its code is
// never run); EngFindResource finds a resource by numeric type and id and
// gives its bytes and size; EngFreeModule unmaps. A module carries its
// resources as an exported table named by VLM_RESOURCE_TABLE_NAME.
struct VLM_RESOURCE {
  DWORD type;  // the type's ordinal (VLM_RT_BITMAP = RT_BITMAP); 0 ends the table
  DWORD id;
  const void* data;
  DWORD size;
};
#define VLM_RESOURCE_TABLE_NAME "VlmResourceTable"
#define VLM_RT_BITMAP 2
VLMPLAT_API HANDLE EngLoadModule(LPWSTR path);
VLMPLAT_API PVOID EngFindResource(HANDLE module, int name, int type, ULONG* size);
VLMPLAT_API void EngFreeModule(HANDLE module);

// The engine's own drawing. EngBitBlt draws onto engine bitmaps for the
// solid raster operations (0x0000 black, 0xFFFF white) without a source;
// every other call fails with ERROR_NOT_SUPPORTED until the raster services
// come. The other drawing fallbacks fail the same way.
VLMPLAT_API BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                           RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                           POINTL* brushOrigin, ROP4 rop4);
// EngTextOut draws a run of a TrueType font object into an engine bitmap:
// the opaque box in the background brush, each glyph's bitmap in the
// foreground brush with the foreground binary mix (mix & 0xFF), then the extra
// rectangles (up to an empty one) in the foreground; all within the clip. A
// font without glyph bitmaps (a printer's own font) fails with
// ERROR_NOT_SUPPORTED, a surface without bits likewise.
VLMPLAT_API BOOL EngTextOut(SURFOBJ* target, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                            RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* brushOrigin, MIX mix);
VLMPLAT_API BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                               COLORADJUSTMENT* ca, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                               POINTL* maskPoint, ULONG mode);
VLMPLAT_API BOOL EngStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                  XLATEOBJ* xlate, COLORADJUSTMENT* ca, POINTL* halftoneOrigin, RECTL* targetRect,
                                  RECTL* sourceRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
VLMPLAT_API BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                             POINTL* sourcePoint);
VLMPLAT_API BOOL EngGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                                 ULONG vertexCount, PVOID mesh, ULONG meshCount, RECTL* extents,
                                 POINTL* ditherOrigin, ULONG mode);
VLMPLAT_API BOOL EngStrokeAndFillPath(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                      BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                                      MIX mixFill, FLONG options);

// ---- the engine's host -----------------------------------------------------------------------------
// What the engine does around the driver: it creates a device before
// DrvEnablePDEV, binds the driver's device record to it after enable (the
// SURFOBJ of an associated surface then carries it) and deletes it after
// DrvDisablePDEV. Surfaces still associated with a deleted device lose the
// association.
VLMPLAT_API HDEV VlmGdiCreateDevice();
VLMPLAT_API BOOL VlmGdiBindDevice(HDEV device, DHPDEV pdev);
VLMPLAT_API BOOL VlmGdiDeleteDevice(HDEV device);
// Introspection for tests and hosts: the hooks and banding mark of a surface
// and the number of live engine objects (surfaces, palettes, modules, devices).
struct VlmGdiSurfaceInfo {
  ULONG type;  // STYPE_*
  ULONG format;
  SIZEL size;
  HDEV device;
  FLONG hooks;
  BOOL banding;
};
VLMPLAT_API BOOL VlmGdiGetSurfaceInfo(HSURF surface, VlmGdiSurfaceInfo* info);
struct VlmGdiCounts {
  DWORD surfaces, palettes, modules, devices;
};
VLMPLAT_API void VlmGdiGetCounts(VlmGdiCounts* counts);
// The bytes of bits the engine holds for the bitmaps it allocated: now, and
// at most since the peak was last reset (`resetPeak` sets it to now first).
// Lets a test measure what a drawing needs without the sanitizers' overhead.
struct VlmGdiBitmapMemory {
  ULONGLONG live, peak;
};
VLMPLAT_API void VlmGdiGetBitmapMemory(VlmGdiBitmapMemory* memory, BOOL resetPeak);
#include "gdiobj.h"
