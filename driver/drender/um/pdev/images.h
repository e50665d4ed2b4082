// The image and brush records of the device record: the per-call context
// the image code works on, the realised brush GDI keeps for the core and
// the last brush of the device context. The code that sends bitmaps and
// brushes into the stream is the hooks' (hooks/images.h).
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
