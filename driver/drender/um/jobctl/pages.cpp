// The pages of a job: a page's open and close, on a sheet of its own or in
// the next cell of an N-up sheet, or into the page buffer of a recorded job,
// which keeps every page that is not a dropped blank one; and the reset of the
// page state the device starts each page with.
#include "jobctl/jobctl_internal.h"
#include "pdev/corepdev.h"
#include "records/oemdev.h"

namespace {

// The page placement without imposition, at the job's zoom.
void PlaceSingle(CorePDEV* pdev) { Page_PlaceSingle(pdev, pdev->pageSettings, TRUE); }

// Opens a sheet for the page's settings when none is open (or the settings
// changed), then places the page in the next cell.
BOOL BeginNupCell(CorePDEV* pdev, int kind) {
  JobControl* job = pdev->native.job;
  Page_CaptureSettings(pdev);
  BOOL ok = TRUE;
  if (!job->sheetOpen) {
    ok = Job_OpenImposedSheet(pdev, kind, pdev->pageSettings);
    job->sheetOpen = 1;
  }
  Nup_PlacePage(pdev, &job->nup, pdev->pageSettings, job->cellsPlaced, (job->sideCounter & 1) != 0);
  ++pdev->cellCounter;
  return ok;
}

}  // namespace

void Job_CloseSheet(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  Job_WritePendingTabMarker(pdev);
  Page_EndCurrent(pdev);
  Job_ResetPageState(pdev);
  job->sheetOpen = 0;
  job->settingsChanged = 0;
  job->cellsPlaced = 0;
}

// The cell border after an N-up page, when the job asks for it.
void Job_DrawNupBorder(CorePDEV* pdev, const PageSettings& ps, DWORD n) {
  const OEMDEV& o = CoreOemDev(pdev);
  JobControl* job = pdev->native.job;
  if (o.bNupBorder_ui == 1)
    Nup_DrawCellBorder(pdev, &job->nup, ps, n, (job->sideCounter & 1) != 0, o.bPageBorder == 2);
}

// Opens a sheet for imposed pages: its cells for the page's settings, its
// orientation, and BeginPage with the page's settings.
BOOL Job_OpenImposedSheet(CorePDEV* pdev, int kind, const PageSettings& ps) {
  Nup_ComputeCells(pdev, &pdev->native.job->nup, kind, ps);
  return Job_BeginImposedSide(pdev, ps);
}

BOOL Job_BeginImposedSide(CorePDEV* pdev, const PageSettings& ps) {
  JobControl* job = pdev->native.job;
  pdev->sheetOrientation = job->nup.sheetOrientation;
  pdev->sheetOrientationSet = 1;
  pdev->pageSettings = ps;
  job->cellsPlaced = 0;
  return Page_WriteBeginPage(pdev, ps);
}

BOOL Page_Begin(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  pdev->blankMarks = 0;
  // Settings changed between the pages (paper, tray, imposition): the open
  // sheet goes out as it is and the page begins a new one.
  if (!job->recording && job->sheetOpen && job->settingsChanged) Job_CloseSheet(pdev);
  // A tab page captured before this page goes out first, on a sheet of its
  // own, before a new sheet begins.
  if (job->tabPage && !job->recording && !job->sheetOpen) Job_SendCapturedTabPage(pdev);
  if (job->recording) {
    // The pages placed so far on imposed sheets (the printer-interface
    // library reads the count at each page's end).
    if (Job_IsNupOrBooklet(pdev)) ++pdev->cellCounter;
    Page_CaptureSettings(pdev);
    Page_GetOrientationCode(pdev, pdev->pageSettings);
    job->duplexState = Job_CanPrintDuplex(pdev, pdev->pageSettings) ? pdev->pageSettings.nDuplex : kDuplexSimplex;
    return TRUE;
  }
  const int kind = Nup_Kind(pdev);
  if (kind != 0 && kind != kNupBooklet) return BeginNupCell(pdev, kind);
  BOOL ok = Page_BeginCurrent(pdev);
  job->sheetOpen = 1;
  PlaceSingle(pdev);
  return ok;
}

BOOL Page_BeginFromHook(CorePDEV* pdev) {
  BOOL ok = Page_Begin(pdev);
  pdev->jobState |= kJobPageOpen;
  return ok;
}

// The close of a recorded page: it is kept unless it is a blank page that the
// job drops.
void Job_CloseRecordedPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  const OEMDEV& oem = CoreOemDev(pdev);
  // A page replayed out of order, several times or as a stream defines the
  // fonts it uses and removes them at its end. The removal the per-page
  // reset makes for bitmap fonts belongs to this page too, not to the next.
  if (job->selfContained || oem.nFontDownLoad == 2) Font_RemoveDownloaded(&pdev->native.font);
  if (!oem.bStopBlankPaper || pdev->blankMarks) {
    Job_CountSides(pdev, pdev->pageSettings, oem.bCollate ? 1 : oem.nCopies);
    job->settingsChanged = 0;
    job->sheetOpen = 0;
    if (job->jobStore) {
      if (Job_RecordPage(pdev, job->pageCount + 1)) return;
      Job_NoteLostRecord(pdev);
    }
  }
  if (job->pageBuffer) Store_Clear(job->pageBuffer, TRUE);
}

BOOL Page_Close(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (job->recording) {
    Job_CloseRecordedPage(pdev);
  } else if (job->sheetOpen && Nup_Kind(pdev) != 0 && Nup_Kind(pdev) != kNupBooklet) {
    // The sheet stays open until its cells are full (or the job ends).
    Job_DrawNupBorder(pdev, pdev->pageSettings, job->cellsPlaced);
    if (++job->cellsPlaced >= job->nup.cells) Job_CloseSheet(pdev);
  } else {
    Job_CloseSheet(pdev);
  }
  Job_ResetPageState(pdev);
  return TRUE;
}

BOOL Page_CloseFromHook(CorePDEV* pdev) {
  BOOL ok = Page_Close(pdev);
  pdev->jobState &= ~kJobPageOpen;
  pdev->jobState |= kJobPageEnded;
  return ok;
}

void Job_ResetPageState(CorePDEV* pdev) {
  if (CoreOemDev(pdev).nFontDownLoad == 2) Font_RemoveDownloaded(&pdev->native.font);
  // The device starts every page (and every N-up cell) with its default
  // graphics state: nothing cached may be taken for granted.
  Gfx_ResetForPage(&pdev->native.gfx, &pdev->native.font, Job_IsNupOrBooklet(pdev));
  Job_ForgetClip(pdev);
  pdev->pageHasMarks = 0;
}
