// Bitmaps and brushes on their way into the stream: a region of an engine
// bitmap becomes one PCL XL image (palette or RGB, rows run-length or
// delta-row compressed, or the whole image JPEG through VLMDRVXJ), and a GDI
// brush becomes the brush source of the next fill.
//
// The image code works on a small per-call context that the hooks fill from
// the device record, so it stays free of the record's layout and can be
// driven directly (tests give it a writer of their own).
#pragma once

#include <vlmplat/windows.h>

#include "raster/raster.h"
#include "xlgfx/xlgfx.h"

struct CorePDEV;

struct DrawImageContext {
  XLGfx* g = nullptr;            // writer, graphics-state cache, blank-page marks
  RasterContext raster;          // the job's compression facts
  BOOL grey = FALSE;             // nColorMode 1
  BOOL blackOnly = FALSE;        // every non-white grey becomes black
  CorePDEV* pdev = nullptr;      // painted-area list of the page; none: not kept
  LPCWSTR jpegLibrary = nullptr; // full path of VLMDRVXJ.DLL; none: never JPEG
  // Tests: the number of work allocations that succeed before one fails
  // (-1: all succeed). Lets a test prove that a failed allocation leaves no
  // image half open.
  LONG allocBudget = -1;
};

// Translation classes (bits): rows are shifted, each pixel goes through the
// translation, red and blue are exchanged, the source has 32 bits per pixel.
constexpr DWORD GFX_XL_SHIFT = 0x1;
constexpr DWORD GFX_XL_TRANSLATE = 0x2;
constexpr DWORD GFX_XL_SWAP = 0x4;
constexpr DWORD GFX_XL_32BIT = 0x8;

// 0 (24-bit identity), 8 (32-bit identity), 6 (red/blue swapped), 10 (32-bit
// with `flag32`), 2 (translate each pixel); 0 below 16 bits per pixel.
DWORD Gfx_ClassifyTranslation(XLATEOBJ* xlo, UINT bitsPerPixel, BOOL flag32);
// `count` pixels of a 16-, 24- or 32-bit row as R, G, B bytes.
void Gfx_ConvertRowToRgb24(const BYTE* source, BYTE* target, XLATEOBJ* xlo, DWORD flags, UINT bitsPerPixel,
                           DWORD count);
// `bitCount` bits of `source` starting `bitOffset` bits in, to the start of `target`.
void Gfx_ShiftRow(const BYTE* source, BYTE* target, DWORD bitCount, DWORD bitOffset);

// One image of the source region (`width` x `height` at `origin`) drawn over
// `dest`. 1 on success; 0 for an unsupported format or a failed allocation
// (then nothing of the image was written).
BOOL Gfx_WriteImage(DrawImageContext* c, const RECTL* clip, SURFOBJ* source, LONG width, LONG height,
                    POINTL origin, const RECTL* dest, XLATEOBJ* xlo, BOOL sourceFlag, BOOL flag32);
// An image whose source comes in bands of rows (rendered a band at a time):
// the row form Gfx_WriteImage sends, with the same bytes, for a whole
// `width` x `height` source of `format`. Gfx_WritesRows: whether
// Gfx_WriteImage sends such a (top-down) source that way, and never as JPEG,
// which needs the whole image. Gfx_BeginRowImage takes every buffer before
// it writes the header (the size is all the header needs; nullptr: nothing
// written); Gfx_AddImageRows sends the first `rows` rows of a band, from
// its left edge; Gfx_EndRowImage closes the image, rows never given sent as
// 0xFF bytes and reported as a failure, and frees it.
struct RowImage;
BOOL Gfx_WritesRows(DrawImageContext* c, ULONG format, LONG width, LONG height, XLATEOBJ* xlo, BOOL sourceFlag);
RowImage* Gfx_BeginRowImage(DrawImageContext* c, const RECTL* clip, ULONG format, LONG width, LONG height,
                            const RECTL* dest, XLATEOBJ* xlo, BOOL sourceFlag, BOOL flag32);
void Gfx_AddImageRows(RowImage* image, SURFOBJ* band, LONG rows);
BOOL Gfx_EndRowImage(RowImage* image);
// The region as one JPEG image; 0 when the caller must send it with row compression.
BOOL Gfx_WriteJpegImage(DrawImageContext* c, SURFOBJ* source, LONG x, LONG y, LONG width, LONG height,
                        XLATEOBJ* xlo, DWORD classFlags, const RECTL* dest, BYTE quality, BYTE sampling,
                        const RECTL* clip);

// 8-bit grey (or binary: 255 white, 0 anything else) copy of the region into
// `target` (an 8-bit engine bitmap at least that large). 0 when nothing is to
// be converted (8 bits or fewer without a colour table, empty region).
BOOL Gfx_ConvertToGrey8(SURFOBJ* source, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo, SURFOBJ* target);
BOOL Gfx_ConvertToBinary8(SURFOBJ* source, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo,
                          SURFOBJ* target);

// ---- brushes -----------------------------------------------------------------------------------
// The realised brush GDI keeps for the core (56 bytes). For pattern brushes
// the pattern's rows follow the record (rowBytes x height), then its colour
// table (colours x 4 bytes, 0x00BBGGRR).
constexpr WORD GFX_BRUSH_DARK_SOLID = 1;
constexpr WORD GFX_BRUSH_SOLID = 11;
constexpr WORD GFX_BRUSH_HATCH = 21;
constexpr WORD GFX_BRUSH_PATTERN_BITS = 22;
constexpr WORD GFX_BRUSH_NONE = 0xFFFF;  // -1
#pragma pack(push, 1)
struct RealizedBrush {
  WORD valid;
  WORD kind;
  WORD hatch;          // 1-6
  DWORD foreground;    // 0x00BBGGRR
  DWORD background;
  BYTE width, height;  // 16 x 16 (hatches 32 x 32)
  DWORD format;        // pattern: BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP
  LONG cx, cy;         // pattern size
  LONG rowBytes;       // bytes per stored row
  DWORD flags;         // bit value 1: rows stored bottom-up
  SHORT patternId;
  WORD colours;        // entries of the colour table
  DWORD bitsSize;      // rowBytes x cy
  DWORD sourceUniq;    // the pattern surface's whole iUniq (patternId keeps 16 bits of it)
  BYTE reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(RealizedBrush) == 56);
static_assert(offsetof(RealizedBrush, foreground) == 6);
static_assert(offsetof(RealizedBrush, width) == 14);
static_assert(offsetof(RealizedBrush, format) == 16);
constexpr DWORD GFX_PATTERN_BOTTOM_UP = 0x1;

// Logical brush styles.
constexpr UINT GFX_BS_SOLID = 0;
constexpr UINT GFX_BS_NULL = 1;
constexpr UINT GFX_BS_HATCHED = 2;
constexpr UINT GFX_BS_PATTERN = 3;
struct LogicalBrush {
  UINT style;
  COLORREF colour;      // foreground (0x00BBGGRR)
  COLORREF background;
  LONG hatch;           // HS_*
  SHORT patternId;
  DWORD sourceUniq;     // the pattern surface's iUniq (0 none)
};

// What a hatch or pattern download depends on. All fields are 32 bits wide
// so two keys compare bytewise.
struct PatternKey {
  DWORD kind, hatch;
  DWORD uniq;                    // the pattern surface's iUniq
  DWORD foreground, background;
  LONG originX, originY;         // pattern brushes: the brush origin within the pattern
  DWORD blackOnly, grey;         // the palette the pattern was defined with
};

// Last brush of the device context: what decides whether a pattern or hatch
// must be defined again. The printer keeps one pattern (the current pattern
// id); `downloaded` names the brush it holds, valid until the graphics state
// asks for a new definition (page, PopGS, watermark screen).
struct BrushCache {
  SHORT patternId;
  DWORD colour, background;
  BOOL changed;                  // the last selection downloaded its pattern
  BOOL downloadedValid;
  PatternKey downloaded;
};
static_assert(sizeof(PatternKey) == 36);

// Fills `out` (when given); 1, or the record size 56 without `out`.
LONG Gfx_RealizeBrushRecord(BrushCache* cache, const LogicalBrush* brush, RealizedBrush* out);
// The kind of the brush's realisation, -1 when none.
LONG Gfx_GetBrushKind(BRUSHOBJ* brush);
// Sets the brush source for the next fill; 0 only for a missing brush object
// (the null brush is then selected). `forceBlack` turns every non-white grey black.
BOOL Gfx_SelectBrush(DrawImageContext* c, BrushCache* cache, BRUSHOBJ* brush, const POINTL* origin, BOOL forceBlack);

// ---- transfers (hooks/blt.cpp) -------------------------------------------------------------------
struct CLIPOBJ;
// Subtracts the band origin from a point without a negative coordinate.
void Gfx_OffsetPoint(CorePDEV* p, POINTL* out, const POINTL* in);
BOOL Gfx_StretchImage(CorePDEV* p, CLIPOBJ* clip, SURFOBJ* src, LONG sw, LONG sh, POINTL origin, RECTL* target,
                      XLATEOBJ* xlo, COLORADJUSTMENT* ca, POINTL* ht, BRUSHOBJ* brush, ROP4 rop, BOOL clipSet,
                      BOOL form);
BOOL Gfx_BitBlt(CorePDEV* p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rc, POINTL* ps, BRUSHOBJ* bo,
                POINTL* pb, ROP4 rop);
