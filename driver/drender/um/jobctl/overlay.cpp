// Host overlay forms on the pages of a replayed job: the forms defined once
// as streams "O<list position>" after the recorded head, each page executing
// its form before or after its own bytes.
#include "jobctl/overlay.h"

#include <cstdio>

#include "jobctl/jobctl_internal.h"
#include "records/oemdev.h"

LONG Overlay_PageNumber(DWORD sidesSinceBase, BYTE duplex) {
  // A one-sided page consumes both sides of its sheet.
  return static_cast<LONG>(duplex == kDuplexSimplex ? sidesSinceBase / 2 : sidesSinceBase) + 1;
}

int Overlay_SelectForm(BYTE overlayMode, BYTE twoForms, LONG page) {
  switch (overlayMode) {
    case 2: return twoForms && page > 1 ? 1 : 0;
    case 3: return page == 1 ? 0 : -1;
    case 4: return page > 0 && page % 2 == 0 ? 0 : -1;
    case 5: return page > 0 && page % 2 == 1 ? 0 : -1;
    default: return 0;
  }
}

namespace {

void StreamName(SHORT position, char (&name)[16]) { std::snprintf(name, sizeof name, "O%d", position); }

BOOL DefineForm(CorePDEV* pdev, SHORT position, BYTE* scratch) {
  JobControl* job = pdev->native.job;
  PageStore* store = job->pageBuffer;
  if (!store || position < 0 || !job->calls->loadOverlayForm(pdev, store, position)) return FALSE;
  char name[16];
  StreamName(position, name);
  BOOL ok = Store_DefineStream(pdev, store, 0, store->length, name, scratch, kStoreBlockSize);
  Store_Clear(store, TRUE);
  return ok;
}

}  // namespace

void Overlay_DefineStreams(CorePDEV* pdev, BYTE* scratch) {
  JobControl* job = pdev->native.job;
  OEMDEV& o = pdev->job.oemdev;
  job->overlayDefined = 0;
  if (!Job_UsesHostOverlay(pdev)) return;
  // Without its form the job still prints, plain.
  if (!DefineForm(pdev, o.nFormListPos, scratch)) return;
  job->overlayForms[0] = job->overlayForms[1] = o.nFormListPos;
  if (o.bEnable2p && o.nFormListPos2p != o.nFormListPos) {
    if (DefineForm(pdev, o.nFormListPos2p, scratch)) {
      job->overlayForms[1] = o.nFormListPos2p;
    } else {
      o.bEnable2p = 0;
    }
  }
  job->overlayDefined = 1;
}

void Overlay_MarkPageBase(CorePDEV* pdev) { pdev->native.job->overlaySideBase = pdev->native.job->sideCounter; }

void Overlay_SkipSides(CorePDEV* pdev, DWORD sides) { pdev->native.job->overlaySideBase += sides; }

void Overlay_Execute(CorePDEV* pdev, SHORT position, const OverlayCell* cell) {
  XLWriter* w = &pdev->native.job->xl;
  const OEMDEV& o = CoreOemDev(pdev);
  XL_PushGS(w);
  XL_SetPageDefaultCTM(w);
  if (cell) {
    // The form is a page of the paper it was made on: it takes the page's
    // cell, at the cell's scale (the job's zoom moves the page, not the form).
    Nup_TransformToCell(pdev, cell->nup, *cell->settings, cell->n, cell->backSide, FALSE);
    if (o.nFormLaying == 1) XL_SetClipToPage(&pdev->native.gfx);
  } else {
    if (o.nFormLaying == 1) XL_SetClipToPage(&pdev->native.gfx);
    // On another output paper the form is fitted and centred like the page.
    Page_PlaceSingle(pdev, pdev->pageSettings, FALSE);
  }
  char name[16];
  StreamName(position, name);
  XL_ExecStream(w, name);
  XL_PopGS(w);
  Gfx_ForgetState(&pdev->native.gfx);
}

SHORT Overlay_FormOfPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  const OEMDEV& o = CoreOemDev(pdev);
  if (!job->overlayDefined) return -1;
  const LONG page = Overlay_PageNumber(job->sideCounter - job->overlaySideBase, pdev->pageSettings.nDuplex);
  const int form = Overlay_SelectForm(o.nOverlay, o.bEnable2p, page);
  return form >= 0 ? job->overlayForms[form] : -1;
}

void Overlay_ApplyForm(CorePDEV* pdev, BYTE laying, SHORT position, const OverlayCell* cell) {
  if (position < 0 || !pdev->native.job->overlayDefined || CoreOemDev(pdev).nFormLaying != laying) return;
  Overlay_Execute(pdev, position, cell);
}

void Overlay_Apply(CorePDEV* pdev, BYTE laying, const OverlayCell* cell) {
  Overlay_ApplyForm(pdev, laying, Overlay_FormOfPage(pdev), cell);
}
