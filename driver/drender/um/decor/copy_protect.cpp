#include "decor/copy_protect.h"
#include "decor/owned_bitmap.h"

#include <cstring>

#include "coremodel/model.h"
#include "pdev/corepdev.h"
#include "pdev/images.h"
#include "jobctl/impose.h"
#include "jobctl/jobctl_internal.h"
#include "model/device_description.h"
#include "pclxl/xlwriter.h"
#include "raster/bitmap_helpers.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "xlgfx/xlgfx.h"

CopyProtectState& Decor_CopyProtectState(CorePDEV* pdev) {
  return *reinterpret_cast<CopyProtectState*>(pdev->copyProtect);
}

namespace {

CopyProtectState& State(CorePDEV* pdev) { return Decor_CopyProtectState(pdev); }

LONG RoundUp(LONG value, LONG step) { return (value + step - 1) / step * step; }

COLORREF InkOf(LONG colour) {
  if (colour == 6) return 0xFF00FF;
  if (colour == 7) return 0xFFFF00;
  return 0x000000;
}

BOOL ComposeModeIsComposite(const OEMDEV& o) { return o.bCompositeMethod != 0; }

}  // namespace

UINT Decor_PatternId(BOOL patternB, LONG colour, int attempt) {
  const UINT base = patternB ? 1004 : 1001;
  if (attempt >= 2) return base;
  if (colour == 6) return base + (attempt == 0 ? 1 : 2);
  if (colour == 7) return base + (attempt == 0 ? 2 : 1);
  return base;
}

UINT Decor_BackgroundId(LONG backPattern) {
  return backPattern >= 1 && backPattern <= 8 ? 1010 + static_cast<UINT>(backPattern) : 1011;
}

BOOL Decor_TileSize(LONG cx, LONG cy, LONG bgWidth, LONG bgHeight, LONG* width, LONG* height) {
  if (cx <= 0 || cy <= 0 || bgWidth <= 0 || bgHeight <= 0 || cx > 0x7FFF || cy > 0x3FFF) return FALSE;
  *width = RoundUp(cx + 2 * cy, bgWidth);
  *height = RoundUp(cy, bgHeight);
  return *width <= 0x7FFF && *height <= 0x7FFF;
}

void Decor_TileColours(const OEMDEV& o, COLORREF colours[2]) {
  if (ComposeModeIsComposite(o)) {
    colours[0] = InkOf(o.nCPE_CP_Color);
    colours[1] = 0xFFFFFF;
  } else {
    colours[0] = 0xFFFFFF;
    colours[1] = InkOf(o.nCPE_SS_Color);
  }
}

BOOL Decor_ComposeTile(const OEMDEV& o, const BITMAP& text, const BITMAP& pattern, const BITMAP& background,
                       const BITMAP* patternA, const BITMAP* patternB, BITMAP* tile) {
  if (!text.bmBits || text.bmWidth <= 0 || text.bmHeight <= 0) return FALSE;
  OwnedBitmap out;
  if (!ComposeModeIsComposite(o)) {
    if (!out.CopyOf(text)) return FALSE;
    *tile = out.bm;
    out.bm = BITMAP{};
    return TRUE;
  }
  // The text's surroundings: the inverted text with the background and the
  // pattern that is not the text's.
  OwnedBitmap outside;
  if (!outside.CopyOf(pattern)) return FALSE;
  const BITMAP* textPattern = o.nPattern == 1 ? patternB : patternA;
  const BITMAP* otherPattern = o.nPattern == 1 ? patternA : patternB;
  Bmp_OrPattern(&outside.bm, &background, 0);
  if (textPattern) Bmp_OrPattern(&outside.bm, textPattern, 0);
  OwnedBitmap ground;
  if (!ground.CopyOf(background)) return FALSE;
  if (otherPattern) Bmp_OrPattern(&ground.bm, otherPattern, 0);
  if (!out.Allocate(text.bmWidth, text.bmHeight)) return FALSE;
  // (text OR ground) AND outside: inside the glyphs the background with the
  // text's pattern, around them the background with the other one.
  if (!Bmp_CombinePatterns(&out.bm, &text, &outside.bm, &ground.bm)) return FALSE;
  *tile = out.bm;
  out.bm = BITMAP{};
  return TRUE;
}

void Decor_ResetCopyProtect(CorePDEV* pdev) {
  if (pdev) std::memset(pdev->copyProtect, 0, sizeof pdev->copyProtect);
}

namespace {

// The settings the tile is made from.
bool SameTile(const OEMDEV& a, const OEMDEV& b) {
  return a.bCompositeMethod == b.bCompositeMethod && a.nFixedStamp == b.nFixedStamp && a.nPattern == b.nPattern &&
         a.nPatternSize == b.nPatternSize && a.nAngle == b.nAngle && a.nBackPattern == b.nBackPattern &&
         a.nCPE_CP_Color == b.nCPE_CP_Color && a.nCPE_SS_Color == b.nCPE_SS_Color && a.nResoV == b.nResoV &&
         std::memcmp(a.szCPText, b.szCPText, sizeof a.szCPText) == 0 &&
         std::memcmp(a.szCPFontName, b.szCPFontName, sizeof a.szCPFontName) == 0;
}

}  // namespace

void Decor_OnResetPDEV(CorePDEV* oldPdev, CorePDEV* newPdev) {
  CopyProtectState& old = State(oldPdev);
  Decor_ResetCopyProtect(newPdev);
  if (old.tileWidth == 0) return;
  // The session goes on: the printer still holds the stream. Settings that
  // make another tile have it removed, so the next page defines it anew
  // instead of printing the old pattern.
  if (SameTile(CoreOemDev(oldPdev), CoreOemDev(newPdev))) {
    State(newPdev) = old;
  } else if (XLWriter* w = Job_GetWriter(newPdev)) {
    XL_RemoveStream(w, kCopyProtectStream);
  }
  Decor_ResetCopyProtect(oldPdev);
}

BOOL Decor_TileCopyProtect(CorePDEV* pdev, BYTE phase) {
  if (!pdev || !pdev->native.desc || !pdev->native.job) return FALSE;
  const OEMDEV& o = CoreOemDev(pdev);
  if (pdev->native.desc->CopyProtect != oemval::kCopyProtectDriver || !o.bCopyProtect) return FALSE;
  const BYTE placement = ComposeModeIsComposite(o) ? o.nCPE_CP_Placement : o.nCPE_SS_Placement;
  if ((placement ? 1 : 0) != phase || pdev->native.drawingSeparator) return FALSE;
  // Recorded pages get their pattern when they are replayed.
  if (pdev->native.job->recording) return FALSE;
  CopyProtectState& s = State(pdev);
  if (s.tileWidth == 0) {
    // A tile that cannot be made (no model library, no font) is not tried
    // on every page of a long job.
    if (s.attempts >= 3 || !Decor_LoadProtectPatterns(pdev, o)) {
      if (s.attempts < 3) ++s.attempts;
      return FALSE;
    }
  }
  const SheetMetrics m =
      Page_GetPaperMetrics(pdev, pdev->pageSettings, Nup_GetSheetOrientation(pdev, pdev->pageSettings.nOrientation));
  const LONG startX = m.left, startY = m.top;
  const LONG endX = m.left + m.printWidth, endY = m.top + m.printHeight;
  XLWriter* w = Job_GetWriter(pdev);
  XLGfx* g = &pdev->native.gfx;
  for (LONG y = startY; y < endY; y += static_cast<LONG>(s.tileHeight)) {
    for (LONG x = startX; x < endX; x += static_cast<LONG>(s.tileWidth)) {
      XL_PushGS(w);
      XL_SetPageDefaultCTM(w);
      XL_SetPageOrigin(w, x, y);
      // The last tile of a row or column is cut at the area's end.
      XL_SetClipRectangleUnsigned(g, XL_CLIP_INTERIOR, XLBox{0, 0, endX - x, endY - y});
      XL_ExecStream(w, kCopyProtectStream);
      XL_PopGS(w);
    }
  }
  Gfx_ForgetState(g);
  return TRUE;
}
