// The clip of the drawing calls: a CLIPOBJ becomes the PCL XL clip, with the
// last rectangle and the last complex clip path remembered so an unchanged
// clip is not sent again.
#include "hooks/clip.h"

#include <cstdlib>

#include "jobctl/jobctl.h"
#include "records/oemdev_values.h"

namespace {

const OEMDEV& Oem(CorePDEV* p) { return CoreOemDev(p); }

// The printer-interface library draws the page's text watermark (escape 0x20001).
bool InWatermark(const CorePDEV* p) { return p->InWatermark != 0; }

}  // namespace

void Gfx_ForgetClipId(CorePDEV* p) {
  p->native.clip.lastId = 0;
  p->native.clip.lastComplexity[0] = 0xFF;
}

void Gfx_ForgetClipPath(CorePDEV* p) {
  CoreClipState& c = p->native.clip;
  std::free(c.path);
  c.path = nullptr;
  c.pathBytes = 0;
  c.subpathCount = 0;
  p->clipSubpathCount = 0;
}

BOOL Gfx_ClipReplace(CorePDEV* p, BYTE region) {
  XLGfx* g = Core_Gfx(p);
  PrintableArea area;
  Page_GetPrintableArea(p, &area);
  BOOL ok = XL_SetClipReplace(g, region);
  ok = Gfx_ClipToPrintable(g, region, area) && ok;
  p->native.clip.pageClipSent = FALSE;
  return ok;
}

BOOL Gfx_ClipRectangle(CorePDEV* p, BYTE region, const XLBox& box, BOOL unsignedBox) {
  XLGfx* g = Core_Gfx(p);
  PrintableArea area;
  Page_GetPrintableArea(p, &area);
  BOOL ok = unsignedBox ? XL_SetClipRectangleUnsigned(g, region, box) : XL_SetClipRectangle(g, region, box);
  ok = Gfx_ClipToPrintable(g, region, area) && ok;
  p->native.clip.pageClipSent = FALSE;
  return ok;
}

BOOL Gfx_ClipToPage(CorePDEV* p) {
  CoreClipState& c = p->native.clip;
  if (c.pageClipSent) return TRUE;
  const OEMDEV& oem = Oem(p);
  PrintableArea area;
  Page_GetPrintableArea(p, &area);
  LONG w = 0, h = 0;
  if (area.nupOrBooklet) {
    // The page's cell in the page's own units.
    if (!Gfx_PrintableSize(area, &w, &h)) w = h = 0;
  } else {
    const bool poster = oemval::IsPoster(oem);
    const bool shifted = area.shiftX != 0 || area.shiftY != 0;
    if (area.samePaper && oem.bScaleAuto && !poster && !shifted) {
      BOOL ok = XL_SetClipToPage(Core_Gfx(p));
      c.pageClipSent = TRUE;
      return ok;
    }
    // The page's printable area as the printable-area clip takes it, also
    // where that clip itself is left out.
    PrintableArea page = area;
    page.sameAsOutput = FALSE;
    if (!Gfx_PrintableSize(page, &w, &h)) w = h = 0;
  }
  BOOL ok = Gfx_ClipRectangle(p, 0, XLBox{0, 0, w, h}, TRUE);
  c.pageClipSent = TRUE;
  return ok;
}

BOOL Gfx_SetClip(CorePDEV* p, CLIPOBJ* clip) {
  if (p->tabPaper) return TRUE;
  CoreClipState& c = p->native.clip;
  XLGfx* g = Core_Gfx(p);
  if (clip && clip->iDComplexity == DC_RECT && clip->iUniq != 0 && clip->iUniq == c.lastId &&
      c.lastComplexity[0] == DC_RECT && clip->rclBounds.left == c.lastBounds.left &&
      clip->rclBounds.top == c.lastBounds.top && clip->rclBounds.right == c.lastBounds.right &&
      clip->rclBounds.bottom == c.lastBounds.bottom)
    return TRUE;
  if (clip && clip->iUniq != 0) {
    c.lastId = clip->iUniq;
    c.lastComplexity[0] = clip->iDComplexity;
    c.lastComplexity[1] = clip->iFComplexity;
    c.lastComplexity[2] = clip->iMode;
    c.lastComplexity[3] = clip->fjOptions;
    if (clip->iDComplexity == DC_RECT) c.lastBounds = clip->rclBounds;
  }
  if (clip && clip->iDComplexity == DC_RECT) {
    BOOL ok = Gfx_ClipToPage(p);
    ok = XL_SelectClipMode(g, XL_FILL_EVENODD) && ok;
    if (!InWatermark(p) || Oem(p).bScaleAuto) {
      const RECTL& r = clip->rclBounds;
      ok = Gfx_ClipRectangle(p, 0, XLBox{r.left, r.top, r.right, r.bottom}, FALSE) && ok;
    } else {
      // The rectangle was not sent: the same clip later must be sent then.
      Gfx_ForgetClipId(p);
    }
    Gfx_ForgetClipPath(p);
    return ok;
  }
  if (clip && clip->iDComplexity == DC_COMPLEX) {
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return FALSE;
    BOOL ok = Gfx_WritePath(p, path, GFX_PATH_CLIP);
    EngDeletePath(path);
    return ok;
  }
  Gfx_ForgetClipId(p);
  BOOL ok = Gfx_ClipToPage(p);
  ok = XL_SelectClipMode(g, XL_FILL_NONZERO) && ok;
  Gfx_ForgetClipPath(p);
  return ok;
}
