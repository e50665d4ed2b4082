// Font records of the printer-driver interface: IFIMETRICS and its flags,
// the glyph set (FD_GLYPHSET with its WCRUNs) and the character-set and
// pitch values a font's metrics carry.
//
// IFIMETRICS holds no pointer (its names are byte offsets from its own start),
// so its layout is the same on every machine: 184 bytes, packed to 4 as
// drivers store it in their resources.
#pragma once

#include "gdi.h"
#include "gdiobj.h"

#include <cstddef>

typedef SHORT FWORD;
typedef LONG PTRDIFF;

#pragma pack(push, 4)
// PANOSE: gdi.h

struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
};
#pragma pack(pop)
static_assert(sizeof(IFIMETRICS) == 184);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 40);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcFirstChar) == 112);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144);
static_assert(offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, panose) == 172);

// flInfo
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_DSIG 0x00040000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_INFO_TECH_TYPE1 0x80000000

// fsSelection
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

// Character sets and pitch and family (LOGFONT values).
#define SYMBOL_CHARSET 2
#define DEFAULT_PITCH 0
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// ---- glyph sets ---------------------------------------------------------------------------
// The native form: each run points at its glyph handles (null: the handles
// are the Unicode values themselves).
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};
struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};
#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES 0x00000002
#define GS_16BIT_HANDLES 0x00000004

// ---- glyph metrics and device metrics ---------------------------------------------------------
// A 28.36 fixed-point pair: each value's integer part in the high 32 bits.
struct POINTQF {
  LONGLONG x, y;
};
struct POINTE {
  FLOATL x, y;
};
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];  // rows of 1-bit pixels, each padded to a byte
};
struct GLYPHDATA {
  union {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
  } gdf;
  HGLYPH hg;
  FIX fxD;   // advance
  FIX fxA;   // leading bearing
  FIX fxAB;  // advance of the ink box
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};
struct FD_XFORM {
  FLOATL eXX, eXY, eYX, eYY;
};
// Pointer-free: 124 bytes on every machine.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeout;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124);
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3
#define FD_ERROR 0xFFFFFFFF
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_POSTSCRIPT 0x00100000

// ---- Eng services of fonts -----------------------------------------------------------------
// Engine memory: EngAllocMem gives `bytes` bytes (zeroed with FL_ZERO_MEMORY),
// none for 0 bytes or when memory runs out; EngFreeMem frees it (null is
// ignored).
#define FL_ZERO_MEMORY 0x00000001
VLMPLAT_API PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag);
VLMPLAT_API void EngFreeMem(PVOID memory);

// The glyph set of a font holding the `count` characters of a code page from
// `first` (code page 0: the system's ANSI code page): runs of the Unicode
// values the codes stand for, each handle the code itself (GS_8BIT_HANDLES).
// A code that the code page does not map, or whose Unicode value an earlier
// code already took, is left out. One block from EngAllocMem, freed with
// EngFreeMem; none (ERROR_INVALID_PARAMETER) for a range outside 0 to 255 or
// an unknown code page.
VLMPLAT_API FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT first, INT count);

// ---- font objects ------------------------------------------------------------------------------
// What the engine's host (a test or a program playing GDI) asks a font object
// to be: its face index and type, the identifiers, the font's metrics (for a
// device font, the IFIMETRICS the driver answered; kept by the caller while
// the object lives) and its notional-to-device transform.
//
// A TrueType font (FO_TYPE_TRUETYPE with a face name) is realised from the
// system's font files (a face of a collection answers the whole collection's
// image, a "@" name the vertical form of the face, the "Symbol" face takes
// symbol-encoded codes and hands its runs' codes on as U+F020 to U+F0FF): the face name picks a file of the platform's face table
// (VlmFindFontFile), and the object then answers its metrics, its file image
// and its glyphs (rendered to 1-bit bitmaps by FreeType at the transform's
// scale). ifi is then ignored.
struct VLM_FONTOBJ_DESC {
  ULONG iFace;
  FLONG flFontType;  // FO_TYPE_*, FO_SIM_*
  ULONG iUniq;
  const IFIMETRICS* ifi;
  XFORML xform;
  const WCHAR* faceName;  // TrueType only
  BOOL bold, italic;      // TrueType: the style asked for
};
// A font object as the engine hands it to text hooks; none for a null desc, a
// face it cannot realise, or without the memory or a descriptor for its font
// file (the last error says which: ERROR_NOT_ENOUGH_MEMORY,
// ERROR_TOO_MANY_OPEN_FILES, else ERROR_INVALID_PARAMETER). Free with
// VlmDeleteFontObject.
VLMPLAT_API FONTOBJ* VlmCreateFontObject(const VLM_FONTOBJ_DESC* desc);
VLMPLAT_API void VlmDeleteFontObject(FONTOBJ* font);
// The font's metrics and its notional-to-device transform; none for an object
// the engine did not make.
VLMPLAT_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);
VLMPLAT_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);

// The file of a face name (without regard to case) with the style asked for,
// from the platform's fixed table of the packaged fonts; the face's own
// family name (as the font reports it) in `family` when given (64 units).
// False for a face the table does not hold or whose file is missing.
VLMPLAT_API BOOL VlmFindFontFile(const WCHAR* faceName, BOOL bold, BOOL italic, char* path, DWORD pathSize);

// The whole font file of a TrueType font object and its size; none for other fonts.
VLMPLAT_API PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* font, ULONG* size);
// Glyph data of `count` (1) glyph handles (glyph indexes) of a TrueType font
// object, valid until the next call on the object: FO_GLYPHBITS gives a
// GLYPHDATA whose GLYPHBITS hold the 1-bit bitmap (rows of ceil(cx / 8)
// bytes, most significant bit first); FO_PATHOBJ one whose PATHOBJ holds the
// glyph's outline in 28.4 device units from the glyph's origin (y down),
// closed figures of lines and cubic Beziers. Returns the count, 0 on failure
// (unknown object, other mode, a glyph the font lacks).
VLMPLAT_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, PVOID* out);

// ---- runs of glyphs ------------------------------------------------------------------------------
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDATA* pgdf;
  POINTL ptl;  // the glyph's origin on the page
};
struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_DXDY 0x00000400

// The run GDI makes for a text drawn at `origin` in a font object: a
// TrueType font's glyph indexes (Unicode values for other fonts), each
// placed at the advance of the ones before it along the transform's
// baseline, the background box, and the code page. Free with
// VlmDeleteStrObj. None for a null font or text, or 0 glyphs.
VLMPLAT_API STROBJ* VlmCreateStrObj(FONTOBJ* font, const WCHAR* text, ULONG count, POINTL origin, ULONG codePage);
VLMPLAT_API void VlmDeleteStrObj(STROBJ* run);
// Enumeration: all the glyphs in one batch (pgp is always given).
VLMPLAT_API void STROBJ_vEnumStart(STROBJ* run);
VLMPLAT_API BOOL STROBJ_bEnum(STROBJ* run, ULONG* count, GLYPHPOS** glyphs);
VLMPLAT_API DWORD STROBJ_dwGetCodePage(STROBJ* run);
