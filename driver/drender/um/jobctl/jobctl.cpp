// Job and page control: the framing of one print job (PJL header, stream
// header, session and data source, one BeginPage/EndPage per printed side,
// closing and PJL trailer) and the decision, once per job, to send the bytes
// straight to the spooler or to record them and replay them at the job end.
//
// N-up pages share a sheet as they come; a recorded job is replayed at its
// end (jobctl/replay.cpp) with the copy sets of driver-collated copies and the
// imposition of its pages (N-up cells, booklet sheets, poster tiles;
// jobctl/impose.cpp), its covers (a booklet's as a sheet of four cells),
// separator sheets and transparency interleaves, with the host overlay form on
// its pages; a job captured for form creation is saved as a form file instead.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "jobctl/jobctl_internal.h"
#include "jobctl/overlay.h"
#include "pdev/corepdev.h"
#include "model/device_description.h"
#include "coremodel/model.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"

namespace {

BOOL WriterOut(void* sink, const BYTE* bytes, DWORD count) {
  return Out_Write(static_cast<CorePDEV*>(sink), bytes, count);
}

XLWriter* W(CorePDEV* pdev) { return &pdev->native.job->xl; }

// A state pop in the device makes the graphics-state cache untrue.
void ForgetGraphicsState(void* sink) { Gfx_ForgetState(&static_cast<CorePDEV*>(sink)->native.gfx); }

// The job facts the graphics operators read.
GfxJobFacts GraphicsFacts(CorePDEV* pdev) {
  const OEMDEV& oem = CoreOemDev(pdev);
  GfxJobFacts facts{};
  facts.colorMode = oem.nColorMode;
  facts.stopBlankPaper = oem.bStopBlankPaper ? TRUE : FALSE;
  facts.printBlack = oem.bPrintBlack ? TRUE : FALSE;
  facts.printBlackMode = oem.nPrintBlack;
  facts.patternScale = 1;
  facts.patternKind = 0;
  return facts;
}

// Binds the record's graphics and font operators to the job's writer, the
// record's blank-page marks and its UI-drawing flag, with nothing cached.
void BindGraphics(CorePDEV* pdev) {
  XLGfx* g = &pdev->native.gfx;
  if (g->w) Gfx_Release(g);
  DownloadedFontTable* table = pdev->native.font.table;
  DWORD downloadBytes = pdev->native.font.FontMemoryUsed;
  Gfx_Init(g, &pdev->native.job->xl, GraphicsFacts(pdev), &pdev->blankMarks, &pdev->InWatermark);
  Font_Init(&pdev->native.font, g);
  pdev->native.font.table = table;
  pdev->native.font.FontMemoryUsed = downloadBytes;
  pdev->native.job->xl.forgetGraphicsState = ForgetGraphicsState;
}

// The clip sent last no longer holds (a new page, a new record).
void ForgetClip(CorePDEV* pdev) {
  CoreClipState& c = pdev->native.clip;
  c.lastId = 0;
  c.lastComplexity[0] = 0xFF;
  c.pageClipSent = FALSE;
  std::free(c.path);
  c.path = nullptr;
  c.pathBytes = 0;
  c.subpathCount = 0;
  pdev->clipSubpathCount = 0;
}

void ResetPageAttributes(JobControl* job) {
  job->lastTray = kNoneWritten;
  job->lastMedia = kNoneWritten;
  job->duplexState = kDuplexSimplex;
  job->lastDuplex = 0;
}

void FreeLists(JobControl* job) {
  // A tab page still being captured gives the page buffer back first.
  if (job->tabCapturing) {
    job->pageBuffer = job->tabSavedPageBuffer;
    job->recording = job->tabSavedRecording;
    job->tabCapturing = 0;
  }
  Store_Destroy(job->tabPage);
  job->tabPage = job->tabSavedPageBuffer = nullptr;
  job->tabInPlace = 0;
  if (job->blocks) GlobalFree(job->blocks);
  if (job->pages) GlobalFree(job->pages);
  job->blocks = job->pages = nullptr;
  job->blockCount = job->pageCount = 0;
  job->headRecorded = 0;
  Store_Destroy(job->pageBuffer);
  Store_Destroy(job->jobStore);
  job->pageBuffer = job->jobStore = nullptr;
}

// The record's public mirrors of the job counters (read by the
// printer-interface library through the record's bytes).
void MirrorCounters(CorePDEV* pdev) {
  pdev->pageListCount = pdev->native.job->pageCount;
  pdev->sheetSideCounter = pdev->native.job->sideCounter;
}

// The page placement without imposition, at the job's zoom.
void PlaceSingle(CorePDEV* pdev) { Page_PlaceSingle(pdev, pdev->pageSettings, TRUE); }

void CloseSheet(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  Job_WritePendingTabMarker(pdev);
  Page_EndCurrent(pdev);
  Job_ResetPageState(pdev);
  job->sheetOpen = 0;
  job->settingsChanged = 0;
  job->cellsPlaced = 0;
}

// Moves the page buffer's bytes to the end of the job store; the new bytes'
// start offset in `start`.
BOOL MovePageBuffer(JobControl* job, DWORD* start) {
  *start = job->jobStore->length;
  DWORD length = job->pageBuffer->length;
  if (length && !Store_Copy(job->pageBuffer, 0, job->jobStore, *start, length)) return FALSE;
  Store_Clear(job->pageBuffer, TRUE);
  return TRUE;
}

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
  JobControl* job = pdev->native.job;
  Nup_ComputeCells(pdev, &job->nup, kind, ps);
  pdev->sheetOrientation = job->nup.sheetOrientation;
  pdev->sheetOrientationSet = 1;
  pdev->pageSettings = ps;
  job->cellsPlaced = 0;
  return Page_WriteBeginPage(pdev, ps);
}

// ---- context -------------------------------------------------------------------------------

BOOL Job_CreateContext(CorePDEV* pdev, const JobCalls* calls) {
  auto* job = static_cast<JobControl*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(JobControl)));
  if (!job) return FALSE;
  job->pdev = pdev;
  job->calls = calls;
  job->xl.out = WriterOut;
  job->xl.sink = pdev;
  const OEMDEV& oem = CoreOemDev(pdev);
  job->xl.resX = static_cast<WORD>(oem.nResoH);
  job->xl.resY = static_cast<WORD>(oem.nResoV);
  ResetPageAttributes(job);
  pdev->native.job = job;
  BindGraphics(pdev);
  ForgetClip(pdev);
  return TRUE;
}

void Job_DestroyContext(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job) return;
  FreeLists(job);
  Font_FreeTable(&pdev->native.font);
  Gfx_Release(&pdev->native.gfx);
  pdev->native.gfx.w = nullptr;
  ForgetClip(pdev);
  GlobalFree(job);
  pdev->native.job = nullptr;
}

JobControl* Job_Control(CorePDEV* pdev) { return pdev->native.job; }

XLWriter* Job_GetWriter(CorePDEV* pdev) { return pdev->native.job ? &pdev->native.job->xl : nullptr; }

DWORD Job_GetJobId(CorePDEV* pdev) { return pdev->jobId ? pdev->jobId : pdev->lastJobId; }

// ---- the one write path ------------------------------------------------------------------

BOOL Out_Write(CorePDEV* pdev, const void* bytes, DWORD count) {
  JobControl* job = pdev->native.job;
  if (job && job->recording && job->pageBuffer) {
    // The page buffer lives in memory: bytes it cannot take would leave the
    // recorded page short, so the document fails.
    if (Store_Append(job->pageBuffer, bytes, count)) return TRUE;
    Core_FailDocument(pdev, ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return Out_Buffered(&pdev->native.out, bytes, count);
}

// ---- job start ---------------------------------------------------------------------------

LONG Job_StartSession(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job) return 0;

  job->recording = Job_NeedsRecording(pdev) ? 1 : 0;
  // A new session: the printer no longer holds the copy-protect stream.
  job->calls->resetCopyProtect(pdev);
  job->selfContained = Job_NeedsSelfContainedPages(pdev) ? 1 : 0;
  if (job->recording) {
    if (!job->pageBuffer) job->pageBuffer = Store_Create(Job_GetJobId(pdev), kStoreMemory);
    if (!job->jobStore) job->jobStore = Store_Create(Job_GetJobId(pdev), kStoreFile);
    // Without both stores the job is printed directly: recorded pages carry
    // no BeginPage and EndPage of their own, so they cannot reach the
    // spooler unframed.
    if (!job->pageBuffer || !job->jobStore) {
      Store_Destroy(job->pageBuffer);
      Store_Destroy(job->jobStore);
      job->pageBuffer = job->jobStore = nullptr;
      job->recording = 0;
    }
  }
  pdev->pageOriginX = pdev->pageOriginY = 0;
  Font_CreateTable(&pdev->native.font);

  if (pdev->jobStarted) return 1;

  // A new job: the facts of its settings, nothing cached.
  BindGraphics(pdev);
  ForgetClip(pdev);

  if (!job->calls->writeHeader(pdev)) return -1;

  const DeviceDescription* desc = pdev->native.desc;
  int n = std::snprintf(job->streamHeader, sizeof job->streamHeader, ") HP-PCL XL;%d;%d;\n",
                        desc ? desc->PDLClass : 0, desc ? desc->PDLRevision : 0);
  if (n > 0) Out_Write(pdev, job->streamHeader, static_cast<DWORD>(n));

  XL_BeginSession(W(pdev));
  LONG result = XL_OpenDataSource(W(pdev));

  if (job->recording && job->jobStore && job->pageBuffer) {
    // A head that cannot be kept (memory ran out) fails the replay, as a lost page does.
    if (!Job_RecordBlock(pdev, 1)) job->pageLost = 1;
    result = 0;
  }
  pdev->jobStarted = 1;
  return result;
}

LONG Job_StartFromHook(CorePDEV* pdev) {
  LONG result = Job_StartSession(pdev);
  if (result < 0) return result;
  pdev->jobState |= kJobSessionOpen;
  return result;
}

// ---- pages -------------------------------------------------------------------------------

BOOL Page_Begin(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  pdev->blankMarks = 0;
  // Settings changed between the pages (paper, tray, imposition): the open
  // sheet goes out as it is and the page begins a new one.
  if (!job->recording && job->sheetOpen && job->settingsChanged) CloseSheet(pdev);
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
static void CloseRecordedPage(CorePDEV* pdev) {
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
      // The page cannot be kept: the replayed job would lack it.
      job->pageLost = 1;
    }
  }
  if (job->pageBuffer) Store_Clear(job->pageBuffer, TRUE);
}

BOOL Page_Close(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (job->recording) {
    CloseRecordedPage(pdev);
  } else if (job->sheetOpen && Nup_Kind(pdev) != 0 && Nup_Kind(pdev) != kNupBooklet) {
    // The sheet stays open until its cells are full (or the job ends).
    Job_DrawNupBorder(pdev, pdev->pageSettings, job->cellsPlaced);
    if (++job->cellsPlaced >= job->nup.cells) CloseSheet(pdev);
  } else {
    CloseSheet(pdev);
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
  ForgetClip(pdev);
  pdev->pageHasMarks = 0;
}

// ---- job end -----------------------------------------------------------------------------

// A job captured for form creation becomes a form file of its first page.
// Only the user's cancel drops the job; when the form cannot be made (no
// desktop to ask on, no dialog library, a write failure) the captured job
// prints, so no work is lost. 1 when nothing is left to print.
BOOL Job_SaveCapturedForm(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!Job_IsFormCapture(pdev) || job->pageLost || job->pageCount == 0) return FALSE;
  const StoredPage& page = job->pages[0];
  if (job->calls->saveOverlayForm(pdev, RecordedForm{page.store, page.start, page.length})) return TRUE;
  return GetLastError() == ERROR_CANCELLED;
}

SHORT Job_EndSession(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (job->recording) {
    // Bytes drawn after the last page close belong to no page.
    if (job->pageBuffer) Store_Clear(job->pageBuffer, TRUE);
    if (!(pdev->jobState & kJobPageEnded)) CloseRecordedPage(pdev);
  } else if (!(pdev->jobState & kJobPageEnded) || job->sheetOpen) {
    CloseSheet(pdev);
  }
  if (!job->recording) Job_WritePendingTabPostPage(pdev);

  Font_RemoveDownloaded(&pdev->native.font);
  Font_FreeTable(&pdev->native.font);
  XL_CloseDataSource(W(pdev));
  XL_EndSession(W(pdev));
  job->calls->writeTrailer(pdev);

  job->sideCounter = 0;
  job->sheetOpen = 0;
  job->settingsChanged = 0;

  if (job->recording && job->jobStore && job->pageBuffer && !pdev->jobDeclined) {
    if (!Job_RecordBlock(pdev, 2)) job->pageLost = 1;
    job->recording = 0;  // the replay goes to the spooler
    if (!Job_SaveCapturedForm(pdev) && (job->pageLost || !Job_ReplayStoredPages(pdev))) {
      // Part of the job never reached the spooler: the job fails rather
      // than print short.
      job->replayFailed = 1;
      pdev->jobState |= kJobWriteFailed;
    }
  }
  job->recording = 0;

  FreeLists(job);
  job->weightedSides = 0;
  ResetPageAttributes(job);
  pdev->pageOriginX = pdev->pageOriginY = 0;
  pdev->cellCounter = 0;
  pdev->sheetOrientationSet = 0;
  MirrorCounters(pdev);
  return CoreOemDev(pdev).nOrientation;
}

BOOL Job_EndFromHook(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job) return FALSE;
  job->replayFailed = 0;
  Job_EndSession(pdev);
  job->pageLost = 0;
  pdev->jobState &= ~kJobSessionOpen;
  return job->replayFailed ? FALSE : TRUE;
}

void Job_ClearPosition(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  pdev->cellCounter = 0;
  pdev->pageOriginX = pdev->pageOriginY = 0;
  pdev->sheetSideCounter = 0;
  if (job) {
    job->sideCounter = job->weightedSides = 0;
    job->sheetOpen = 0;
  }
}

// ---- recording ---------------------------------------------------------------------------

BOOL Job_RecordBlock(CorePDEV* pdev, DWORD kind) {
  JobControl* job = pdev->native.job;
  if (!job->jobStore || !job->pageBuffer) return FALSE;
  StoredPage entry;
  Store_InitPageRecord(&entry, kind, job->jobStore, &pdev->pageSettings);
  DWORD start = 0;
  DWORD length = job->pageBuffer->length;
  if (!MovePageBuffer(job, &start)) return FALSE;
  entry.start = start;
  entry.length = length;
  entry.pageNumber = pdev->pageCounter2;
  StoredPage* grown = static_cast<StoredPage*>(
      GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(StoredPage) * (job->blockCount + 1)));
  if (!grown) return FALSE;
  if (job->blocks) {
    std::memcpy(grown, job->blocks, sizeof(StoredPage) * job->blockCount);
    GlobalFree(job->blocks);
  }
  grown[job->blockCount++] = entry;
  job->blocks = grown;
  if (kind == 1) job->headRecorded = 1;
  return TRUE;
}

BOOL Job_RecordPage(CorePDEV* pdev, DWORD pageNumber) {
  JobControl* job = pdev->native.job;
  if (!job->jobStore || !job->pageBuffer) return FALSE;
  DWORD start = 0;
  DWORD length = job->pageBuffer->length;
  if (!MovePageBuffer(job, &start)) return FALSE;
  StoredPage* grown = static_cast<StoredPage*>(
      GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(StoredPage) * (job->pageCount + 1)));
  if (!grown) return FALSE;  // the page is lost: the replay fails (pageLost)
  if (job->pages) {
    std::memcpy(grown, job->pages, sizeof(StoredPage) * job->pageCount);
    GlobalFree(job->pages);
  }
  StoredPage& entry = grown[job->pageCount++];
  Store_InitPageRecord(&entry, pageNumber, job->jobStore, &pdev->pageSettings);
  entry.pageNumber = pdev->pageCounter2;
  entry.start = start;
  entry.length = length;
  job->pages = grown;
  MirrorCounters(pdev);
  return TRUE;
}

BOOL Job_ExtendLastPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job->jobStore || !job->pageBuffer || job->pageCount == 0) return FALSE;
  DWORD start = 0;
  DWORD length = job->pageBuffer->length;
  if (!MovePageBuffer(job, &start)) return FALSE;
  job->pages[job->pageCount - 1].length += length;
  return TRUE;
}

// ---- DrvResetPDEV ------------------------------------------------------------------------

BOOL Page_DiffersFromPrevious(const PageSettings& a, const PageSettings& b) {
  if (a.nOutPaperSize != b.nOutPaperSize || a.sizOutPaperCx != b.sizOutPaperCx ||
      a.sizOutPaperCy != b.sizOutPaperCy || a.nPaperSize != b.nPaperSize)
    return TRUE;
  if (a.nMediaType != b.nMediaType && b.nMediaType != 256) return TRUE;
  if (a.nDefaultSource != b.nDefaultSource || a.nDuplex != b.nDuplex) return TRUE;
  auto pairOf = [](BYTE code) -> int { return code > 7 ? 100 + code : (code & ~2); };
  return pairOf(a.nBinding) != pairOf(b.nBinding);
}

BOOL Page_ImpositionDiffers(const PageSettings& a, const PageSettings& b) {
  if (Nup_KindOf(a) != Nup_KindOf(b)) return TRUE;
  // Without N-up the layout places nothing. Left-to-right and top-to-bottom
  // place pages alike, and so do their reverses; every other layout only
  // matches itself.
  if (Nup_KindOf(a) == 0) return FALSE;
  auto pairOf = [](BYTE layout) -> int { return layout <= 3 ? (layout & 1) : 100 + layout; };
  return pairOf(a.nPageLayout) != pairOf(b.nPageLayout);
}

void Job_OnResetPDEV(CorePDEV* oldPdev, CorePDEV* newPdev) {
  JobControl* oldJob = oldPdev->native.job;
  JobControl* newJob = newPdev->native.job;
  if (!oldJob || !newJob) return;

  if (oldPdev->jobStarted && oldJob->recording) Job_ExtendLastPage(oldPdev);

  // The job's state moves to the new record; the old record keeps the new
  // record's fresh state, which its DrvDisablePDEV frees.
  newPdev->native.job = oldJob;
  oldPdev->native.job = newJob;
  newJob->pdev = oldPdev;
  newJob->xl.sink = oldPdev;
  oldJob->pdev = newPdev;
  oldJob->xl.sink = newPdev;
  const OEMDEV& newOem = CoreOemDev(newPdev);
  oldJob->xl.resX = static_cast<WORD>(newOem.nResoH);
  oldJob->xl.resY = static_cast<WORD>(newOem.nResoV);
  // Each record's operators follow the writer it now holds; the downloaded
  // fonts go with the job.
  std::swap(newPdev->native.font.table, oldPdev->native.font.table);
  std::swap(newPdev->native.font.FontMemoryUsed, oldPdev->native.font.FontMemoryUsed);
  BindGraphics(newPdev);
  BindGraphics(oldPdev);
  ForgetClip(newPdev);
  oldJob->calls->copyProtectOnReset(oldPdev, newPdev);

  newPdev->cellCounter = oldPdev->cellCounter;
  newPdev->sheetOrientationSet = oldPdev->sheetOrientationSet;
  newPdev->sheetOrientation = oldPdev->sheetOrientation;
  newPdev->pageSettings = oldPdev->pageSettings;
  newPdev->pageOriginX = oldPdev->pageOriginX;
  newPdev->pageOriginY = oldPdev->pageOriginY;
  CoreDevOption(newPdev) = CoreDevOption(oldPdev);

  // The new settings' page-dependent fields over the old job settings.
  PageSettings incoming;
  PageSettings_FromOEMDEV(newOem, &incoming);
  PageSettings previous;
  PageSettings_FromOEMDEV(CoreOemDev(oldPdev), &previous);
  OEMDEV merged = CoreOemDev(oldPdev);
  PageSettings_ToOEMDEV(incoming, &merged);
  OemDevStoreChecksum(merged);
  CoreOemDev(newPdev) = merged;

  if (!oldJob->recording && oldPdev->jobStarted &&
      (Page_DiffersFromPrevious(previous, incoming) || Page_ImpositionDiffers(previous, incoming)))
    oldJob->settingsChanged = 1;
  MirrorCounters(newPdev);
}
