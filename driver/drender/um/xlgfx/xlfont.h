// The download-font and text operators: font headers, one character at a
// time, font removal and selection, the character attributes and Text, with
// the running count of bytes spent on downloaded font data, and the table of
// the fonts downloaded in the job. Also the reader of TrueType tables for a
// download.
//
// Like the graphics operators, these work on one context per device record.
#pragma once

#include <vlmplat/windows.h>

#include "xlgfx/xlgfx.h"

// One downloaded font: its name and the blocks (glyph sets) downloaded under
// it. The blocks and the block array belong to the table (Font_AddBlock
// allocates them; Font_RemoveDownloaded frees them).
struct DownloadFontEntry {
  char name[64];      // NUL-terminated
  WORD blockCount;
  void** blocks;
};
// The table starts with room for 20 fonts and grows one row at a time up to
// 200; beyond that the oldest font gives up its row (a ring).
constexpr WORD kDownloadedFontRecords = 20;
constexpr WORD kDownloadedFontMax = 200;

// The font services name DownloadFonts, DownloadFontCount, DownloadFontNext,
// CurrentDownloadFont, CurrentDownloadGlyphs, FontMemoryUsed, LastFontKey,
// LastFontName and CharBlockOpen, which keep those names (pdev/corepdev.h
// says where each is kept); our own fields are lowerCamel.
struct DownloadedFontTable {
  DownloadFontEntry* DownloadFonts;  // `capacity` rows
  WORD capacity;
  WORD DownloadFontCount;
  WORD DownloadFontNext;        // the row the next new font takes
  SHORT CurrentDownloadFont;    // -1: none
  SHORT CurrentDownloadGlyphs;  // -1: none
};

// The cached character attributes (the 64-byte block of the device record).
struct CharAttrCache {
  SHORT angle;   // -1 unset
  FLOAT scaleX, scaleY, shearX, shearY, bold;  // -1.0 unset under N-up
  BYTE reserved[40];
};
static_assert(sizeof(CharAttrCache) == 64);

struct XLFont {
  XLGfx* g;                   // writer, blank-page marks and brush state
  LONG CharBlockOpen;         // 1 between BeginChar and EndChar
  DWORD FontMemoryUsed;       // bytes counted for downloaded font data in the job
  DownloadedFontTable* table; // allocated by the job start (Font_CreateTable)
  CharAttrCache chars;
  // The font of the last SetFont; forgotten at each page start and when the
  // downloaded fonts are removed, so the next text selects its font again.
  DWORD LastFontKey;
  BYTE LastFontName[64];
};

void Font_Init(XLFont* f, XLGfx* g);
// Allocates the table zeroed with its current indexes -1 when it is missing;
// 0 when the allocation fails.
BOOL Font_CreateTable(XLFont* f);
// Frees the blocks and the table without writing anything.
void Font_FreeTable(XLFont* f);
// A new record for `name` (at most 63 characters kept) at the ring's next
// row: its index, or -1 when the table is missing or cannot grow. With 200
// fonts held, the font in that row is removed from the printer first
// (RemoveFont with its name for each of its blocks).
LONG Font_AddDownloaded(XLFont* f, const char* name);
// A zeroed block of `size` bytes added to record `index`; NULL on failure.
void* Font_AddBlock(XLFont* f, LONG index, DWORD size);

// The cache reset of every page (after each page close and each replayed
// page): the graphics state forgotten; the character attributes at the
// values BeginPage leaves (angle 0, scale, shear and bold 0.0), or unset
// under N-up and driver booklet so the next text sends them; without N-up
// and booklet the fill and clip modes at the device's 0.
void Gfx_ResetForPage(XLGfx* g, XLFont* f, BOOL nupOrBooklet);

// ---- operators -----------------------------------------------------------------------------
// Names are sent without their NUL; a name of more than 65,535 bytes is refused.
BOOL XL_BeginFontHeader(XLFont* f, const char* name);
BOOL XL_ReadFontHeader(XLFont* f, const BYTE* bytes, WORD length);
BOOL XL_EndFontHeader(XLFont* f);
BOOL XL_OpenChar(XLFont* f, const char* name);
BOOL XL_CloseChar(XLFont* f);
BOOL XL_RemoveFont(XLFont* f, const char* name);

// The character record of a bitmap glyph.
struct BitmapCharRecord {
  SHORT left, top, width, height;  // offsets and the declared character size
  WORD rowBits;                    // width in bits of the supplied rows
};
// The character record of a TrueType glyph.
struct TrueTypeCharRecord {
  BYTE leftSideBearing[2];  // big-endian, as given
  BYTE advanceWidth[2];     // big-endian, as given
  BOOL compositeOrUnencoded;
  WORD glyphId;
};
// Opens the character block when needed and downloads one glyph of
// `byteCount` bytes (at most 0xFFFFFFFF - 10). `bitmap` selects the record
// that applies; a bitmap glyph whose rows are narrower than its width is
// padded row by row to the width, within the same byte count.
BOOL XL_DownloadChar(XLFont* f, const char* name, const BYTE* glyph, DWORD byteCount, WORD code,
                     const BitmapCharRecord* bitmapRecord, const TrueTypeCharRecord* trueTypeRecord, BOOL bitmap);

// Font removal: RemoveFont for every block of every record, the blocks freed,
// the table emptied and the character attributes reset.
void Font_RemoveDownloaded(XLFont* f);

// Font selection record: the name (bytes, or UTF-16 units with `wide`; at
// most 63 characters, NUL-terminated), the size at byte 64, the symbol set at 66.
#pragma pack(push, 1)
struct FontSelectRecord {
  BYTE name[64];
  WORD size;
  WORD symbolSet;
};
#pragma pack(pop)
static_assert(sizeof(FontSelectRecord) == 68);
BOOL XL_SetFont(XLFont* f, const FontSelectRecord* record, BOOL wide);

BOOL XL_SetCharAngle(XLFont* f, SHORT angle);
BOOL XL_SetCharScale(XLFont* f, FLOAT x, FLOAT y);
BOOL XL_SetCharShear(XLFont* f, FLOAT x, FLOAT y);
BOOL XL_SetCharBoldValue(XLFont* f, FLOAT value);

// The codes (16-bit with `wide`, else bytes) with their advances; the
// spacing arrays only for more than one character and when non-zero.
BOOL XL_Text(XLFont* f, BOOL wide, BOOL allVisible, BOOL fullWidthSpace, const void* codes,
             const SHORT* xAdvances, const SHORT* yAdvances, WORD count);

// ---- TrueType data -------------------------------------------------------------------------
// A TrueType file in memory: the whole file and the offset of the font's
// table directory in it (non-zero inside a collection).
struct TrueTypeImage {
  const BYTE* file;
  DWORD fileSize;
  DWORD directoryOffset;
};
// With an image: `tag` 0 copies `length` raw bytes from `offset` and returns
// `length`; another tag returns the table's length (0 when absent or when the
// directory or the table does not lie inside the file) and copies `length`
// bytes from the table start plus `offset` into `buffer` when one is given
// (0 when that range is not inside the table padded to four bytes; the
// padding reads as zeros). With a DC and no image the data of the font selected
// into the DC (GetFontData; 0 for its GDI_ERROR);
// with neither or both, 0.
DWORD Font_GetTrueTypeData(HDC dc, const TrueTypeImage* image, DWORD tag, DWORD offset, void* buffer,
                           DWORD length);
// Sum of the lengths of "cvt ", "fpgm", "gdir", "head", "maxp", "prep", each
// rounded up to a multiple of 4.
DWORD Font_GetDownloadTablesSize(HDC dc, const TrueTypeImage* image);
DWORD Font_SwapUInt32(DWORD value);
// The smallest i with i x i at least a x a + b x b.
DWORD64 Gfx_IntHypot(LONG a, LONG b);
