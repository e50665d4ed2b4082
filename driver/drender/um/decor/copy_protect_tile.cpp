// Making the copy-protect tile: the model library's patterns, the text's
// glyph bitmaps and the tile sent as the stream "CP0" through the core's blit.
#include <cstring>

#include "pdev/core_internal.h"
#include "pdev/corepdev.h"
#include "decor/copy_protect.h"
#include "decor/owned_bitmap.h"
#include "pdev/images.h"
#include "jobctl/jobctl.h"
#include "pclxl/xlwriter.h"
#include "raster/bitmap_helpers.h"
#include "records/oemdev.h"

namespace {

// Sends the tile as an image of the stream being captured: page scale 1,
// the tile over (0, 0) to its size, source AND destination.
BOOL SendTile(CorePDEV* pdev, const OEMDEV& o, const BITMAP& tile) {
  SIZEL size{tile.bmWidth, tile.bmHeight};
  HBITMAP handle = EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!handle) return FALSE;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(handle));
  if (!so) {
    EngDeleteSurface(reinterpret_cast<HSURF>(handle));
    return FALSE;
  }
  for (LONG y = 0; y < tile.bmHeight; ++y)
    std::memcpy(static_cast<BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta,
                static_cast<const BYTE*>(tile.bmBits) + y * tile.bmWidthBytes, tile.bmWidthBytes);
  COLORREF colours[2];
  Decor_TileColours(o, colours);
  ULONG table[2] = {colours[0], colours[1]};  // device colours: red in the low byte
  XLATEOBJ xlo{};
  xlo.flXlate = XO_TABLE;
  xlo.iSrcType = PAL_INDEXED;
  xlo.iDstType = PAL_RGB;
  xlo.cEntries = 2;
  xlo.pulXlate = table;

  XLWriter* w = Job_GetWriter(pdev);
  // Each placement of the stream clips it to its share of the printable area;
  // a page clip inside the stream would undo that and tile into the margins.
  pdev->native.clip.pageClipSent = TRUE;
  BOOL ok = XL_SetPageScale(w, 1000000, 1000000);
  RECTL target{0, 0, tile.bmWidth, tile.bmHeight};
  POINTL origin{0, 0};
  ok = Gfx_BitBlt(pdev, so, nullptr, &xlo, &target, &origin, nullptr, nullptr, 0x8888) && ok;
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  return ok;
}

struct Library {
  HMODULE h = nullptr;
  ~Library() {
    if (h) FreeLibrary(h);
  }
};

// Loads a pattern of the model library; pattern A and B try three pictures.
BOOL LoadPattern(HMODULE library, BOOL patternB, LONG colour, BITMAP* out) {
  for (int attempt = 0; attempt < 3; ++attempt)
    if (Bmp_LoadResource(library, Decor_PatternId(patternB, colour, attempt), out)) return TRUE;
  return FALSE;
}

}  // namespace

BOOL Decor_LoadProtectPatterns(CorePDEV* pdev, const OEMDEV& o) {
  WCHAR path[MAX_PATH + 16];
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXD.DLL", Core_LibraryFolder()) < 0) return FALSE;
  OwnedBitmap a, b, background;
  {
    Library library;
    library.h = LoadLibraryW(path);
    if (!library.h) return FALSE;
    if (o.bCompositeMethod != 0) {
      LoadPattern(library.h, FALSE, o.nCPE_CP_Color, &a.bm);
      LoadPattern(library.h, TRUE, o.nCPE_CP_Color, &b.bm);
    }
    if (!Bmp_LoadResource(library.h, Decor_BackgroundId(o.nBackPattern), &background.bm)) return FALSE;
  }
  OwnedBitmap text, pattern;
  pattern.bm = background.bm;  // in: the background's size
  pattern.bm.bmBits = nullptr;
  if (!Decor_DrawCopyProtectText(pdev, o, &text.bm, &pattern.bm)) {
    pattern.bm.bmBits = nullptr;
    return FALSE;
  }
  OwnedBitmap tile;
  if (!Decor_ComposeTile(o, text.bm, pattern.bm, background.bm, a.bm.bmBits ? &a.bm : nullptr,
                         b.bm.bmBits ? &b.bm : nullptr, &tile.bm))
    return FALSE;

  if (!Job_BeginStreamCapture(pdev)) return FALSE;
  const BOOL sent = SendTile(pdev, o, tile.bm);
  const BOOL defined = Job_EndStreamCapture(pdev, kCopyProtectStream);
  if (!sent || !defined) return FALSE;
  Decor_CopyProtectState(pdev).tileWidth = static_cast<DWORD>(tile.bm.bmWidth);
  Decor_CopyProtectState(pdev).tileHeight = static_cast<DWORD>(tile.bm.bmHeight);
  return TRUE;
}

