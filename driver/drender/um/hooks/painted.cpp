// The painted-area list of a page and its measurement for the blank-page
// check: the rectangles the drawing hooks painted are filled into a 1-bit
// page bitmap and the share of set pixels is kept with the recorded page.
#include <cstring>

#include <vlmplat/gdifont.h>

#include "hooks/hooks.h"

BOOL Page_PaintedListActive(const CorePDEV* p) {
  const OEMDEV& o = p->job.oemdev;
  return p->job.devDMode.devOption.EMFSpool == 0 && o.bCreateForm == 0 && o.nOverlay_Switch_op != 1 &&
         o.bChkBlankRatio != 0;
}

void Page_AddPaintedRect(CorePDEV* p, const RECTL* rect, const RECTL* clip) {
  if (rect == nullptr || !Page_PaintedListActive(p)) return;
  RECTL r = *rect;
  if (clip != nullptr) {
    if (r.left < clip->left) r.left = clip->left;
    if (r.top < clip->top) r.top = clip->top;
    if (r.right > clip->right) r.right = clip->right;
    if (r.bottom > clip->bottom) r.bottom = clip->bottom;
  }
  if (r.left >= r.right || r.top >= r.bottom) return;
  CoreNative& n = p->native;
  if (n.paintedCount == n.paintedCapacity) {
    const DWORD capacity = n.paintedCapacity == 0 ? 64 : n.paintedCapacity * 2;
    if (capacity > (1u << 24)) return;  // a page with more rectangles measures what it has
    auto* grown = static_cast<RECT*>(GlobalAlloc(GMEM_FIXED, capacity * sizeof(RECT)));
    if (grown == nullptr) {
      n.paintedShort = TRUE;
      return;
    }
    if (n.paintedCount != 0) std::memcpy(grown, n.paintedRects, n.paintedCount * sizeof(RECT));
    GlobalFree(n.paintedRects);
    n.paintedRects = grown;
    n.paintedCapacity = capacity;
  }
  n.paintedRects[n.paintedCount++] = RECT{r.left, r.top, r.right, r.bottom};
}

// A text run counts by its background box.
void Page_RecordTextArea(CorePDEV* p, const CLIPOBJ* clip, const STROBJ* str) {
  if (str == nullptr || !Page_PaintedListActive(p)) return;
  Page_AddPaintedRect(p, &str->rclBkGround, clip ? &clip->rclBounds : nullptr);
}

void Page_FreePaintedRects(CorePDEV* p) {
  GlobalFree(p->native.paintedRects);
  p->native.paintedRects = nullptr;
  p->native.paintedCount = p->native.paintedCapacity = 0;
  p->native.paintedShort = FALSE;
}

namespace {

// Share of the page (GDIINFO ulHorzRes x ulVertRes) the listed rectangles
// cover; below 0 when the page has no size, -2 when memory ran out (for the
// page bitmap, or for a rectangle of the list).
float MeasureList(const CorePDEV* p) {
  const LONG width = static_cast<LONG>(p->printableWidthDots), height = static_cast<LONG>(p->printableHeightDots);
  if (width <= 0 || height <= 0) return -1.0f;
  if (p->native.paintedShort) return -2.0f;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) return -2.0f;
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* so = EngLockSurface(surface);
  float ratio = -1.0f;
  if (so != nullptr) {
    for (DWORD i = 0; i < p->native.paintedCount; ++i) {
      const RECT& r = p->native.paintedRects[i];
      RECTL target{r.left, r.top, r.right, r.bottom};
      EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0xFFFF);
    }
    const DWORD rowBytes = ((static_cast<DWORD>(width) + 31) / 32) * 4;
    uint64_t ones = 0;
    for (LONG y = 0; y < height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
      for (DWORD x = 0; x < rowBytes; ++x) ones += static_cast<uint64_t>(__builtin_popcount(row[x]));
    }
    ratio = static_cast<float>(static_cast<double>(ones) / (static_cast<double>(width) * height));
    EngUnlockSurface(so);
  }
  EngDeleteSurface(surface);
  return ratio;
}

}  // namespace

BOOL Page_MeasureInkRatio(CorePDEV* p, PageSettings* lastPage) {
  if (!Page_PaintedListActive(p) || lastPage == nullptr) return TRUE;
  const float ratio = MeasureList(p);
  const OEMDEV& o = p->job.oemdev;
  if (ratio >= 0.0f && !(o.bStopBlankPaper && p->blankMarks == 0)) lastPage->fPaintedFraction = ratio;
  Page_FreePaintedRects(p);
  // An unmeasured page would count as blank at the document's end.
  if (ratio < -1.5f) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
