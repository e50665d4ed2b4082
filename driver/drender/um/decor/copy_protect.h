// Copy protect drawn by the driver: a text tiled over every page as a 1-bit
// pattern that a copier picks up differently from its surroundings. The tile
// is made once per job and document (text in glyph bitmaps, combined with the
// model library's dot and background patterns), defined as the user stream
// "CP0", and executed tile by tile at the start or the end of each page.
#pragma once

#include <vlmplat/windows.h>

struct CorePDEV;
struct OEMDEV;

// The tile of the current job, kept in the device record (12 bytes):
// width 0 means the stream has not been made.
struct CopyProtectState {
  DWORD tileWidth;
  DWORD tileHeight;
  DWORD attempts;  // failed attempts at making the tile in this job
};
static_assert(sizeof(CopyProtectState) == 12);

// The user stream of the tile.
inline constexpr char kCopyProtectStream[] = "CP0";

// Phases of a page.
constexpr BYTE kCopyProtectAtPageEnd = 0;
constexpr BYTE kCopyProtectAtPageBegin = 1;

// ---- the parts a test can check on their own ---------------------------------------------------
// The resource id of pattern A (`patternB` 0) or B for a colour (6 magenta,
// 7 cyan, other black) at `attempt` 0, 1 or 2: the colour's own picture, the
// other colour's, then black.
UINT Decor_PatternId(BOOL patternB, LONG colour, int attempt);
// The background picture of `nBackPattern` (1 to 8; any other value the first).
UINT Decor_BackgroundId(LONG backPattern);
// The tile for a text of cx x cy pixels over a background of bgWidth x
// bgHeight: (cx + 2 cy) and cy rounded up to multiples of the background.
BOOL Decor_TileSize(LONG cx, LONG cy, LONG bgWidth, LONG bgHeight, LONG* width, LONG* height);
// The two colours of the tile's bit values 0 and 1 (red in the low byte).
void Decor_TileColours(const OEMDEV& o, COLORREF colours[2]);
// The tile from the text bitmap (1 inside the glyphs, tile size), the
// pattern bitmap (the inverted text) and the patterns: composite mode puts
// pattern B or A inside the text and the other outside, both over the
// background (a missing pattern is left out); plain mode is the text itself.
// `tile` gets the text's size and bits of its own (GlobalAlloc).
BOOL Decor_ComposeTile(const OEMDEV& o, const BITMAP& text, const BITMAP& pattern, const BITMAP& background,
                       const BITMAP* patternA, const BITMAP* patternB, BITMAP* tile);

// ---- the rendering core's calls ---------------------------------------------------------------
// Tiles the page when the job's copy protect is drawn by the driver in this
// phase and no separator page is being written. 1 when it tiled.
BOOL Decor_TileCopyProtect(CorePDEV* pdev, BYTE phase);
// Makes the tile and defines "CP0"; 1 when the stream exists.
BOOL Decor_LoadProtectPatterns(CorePDEV* pdev, const OEMDEV& o);
CopyProtectState& Decor_CopyProtectState(CorePDEV* pdev);
// Draws the job's copy-protect text into `text` at the tile size that the
// text and the background's size (`pattern` in) give; `pattern` out is the
// inverted text. Both get bits of their own (GlobalAlloc).
BOOL Decor_DrawCopyProtectText(CorePDEV* pdev, const OEMDEV& o, BITMAP* text, BITMAP* pattern);
// Forgets the tile: a new job or a reset device context defines it anew, as
// the printer forgot the stream with the previous session.
void Decor_ResetCopyProtect(CorePDEV* pdev);
// DrvResetPDEV within a session: the tile goes to the new record when its
// settings are unchanged, else the printer's stream is removed.
void Decor_OnResetPDEV(CorePDEV* oldPdev, CorePDEV* newPdev);
