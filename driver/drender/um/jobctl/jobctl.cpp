// Job and page control: the framing of one print job (PJL header, stream
// header, session and data source, one BeginPage/EndPage per printed side,
// closing and PJL trailer) and the decision, once per job, to send the bytes
// straight to the spooler or to record them and replay them at the job end.
//
// N-up pages share a sheet as they come; a recorded job is replayed at its
// end with the copy sets of driver-collated copies and the imposition of its
// pages (N-up cells, booklet sheets, poster tiles; jobctl/impose.cpp), its
// covers (a booklet's as a sheet of four cells), separator sheets and
// transparency interleaves, with the host overlay form on its pages; a job
// captured for form creation is saved as a form file instead.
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

// Sends one stored range through Out_Write in 64 KB pieces.
BOOL Store_SendRange(CorePDEV* pdev, const StoredPage& entry, BYTE* scratch) {
  DWORD done = 0;
  while (done < entry.length) {
    DWORD piece = entry.length - done < kStoreBlockSize ? entry.length - done : kStoreBlockSize;
    DWORD read = 0;
    if (!Store_Read(entry.store, entry.start + done, scratch, piece, &read) || read != piece) return FALSE;
    Out_Write(pdev, scratch, piece);
    done += piece;
  }
  return TRUE;
}

// The cell border after an N-up page, when the job asks for it.
void DrawNupBorder(CorePDEV* pdev, const PageSettings& ps, DWORD n) {
  const OEMDEV& o = CoreOemDev(pdev);
  JobControl* job = pdev->native.job;
  if (o.bNupBorder_ui == 1)
    Nup_DrawCellBorder(pdev, &job->nup, ps, n, (job->sideCounter & 1) != 0, o.bPageBorder == 2);
}

// Opens a sheet for imposed pages: its cells for the page's settings, its
// orientation, and BeginPage with the page's settings.
BOOL OpenImposedSheet(CorePDEV* pdev, int kind, const PageSettings& ps) {
  JobControl* job = pdev->native.job;
  Nup_ComputeCells(pdev, &job->nup, kind, ps);
  pdev->sheetOrientation = job->nup.sheetOrientation;
  pdev->sheetOrientationSet = 1;
  pdev->pageSettings = ps;
  job->cellsPlaced = 0;
  return Page_WriteBeginPage(pdev, ps);
}

// Opens a sheet for the page's settings when none is open (or the settings
// changed), then places the page in the next cell.
BOOL BeginNupCell(CorePDEV* pdev, int kind) {
  JobControl* job = pdev->native.job;
  Page_CaptureSettings(pdev);
  BOOL ok = TRUE;
  if (!job->sheetOpen) {
    ok = OpenImposedSheet(pdev, kind, pdev->pageSettings);
    job->sheetOpen = 1;
  }
  Nup_PlacePage(pdev, &job->nup, pdev->pageSettings, job->cellsPlaced, (job->sideCounter & 1) != 0);
  ++pdev->cellCounter;
  return ok;
}

}  // namespace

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
    DrawNupBorder(pdev, pdev->pageSettings, job->cellsPlaced);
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

// ---- replay ------------------------------------------------------------------------------

namespace {

struct Replay {
  CorePDEV* pdev;
  JobControl* job;
  BYTE* scratch;
  WORD pageCopies;
};

BOOL IsPosterPage(const PageSettings& ps) { return oemval::IsPoster(ps.bNup, ps.nNup); }

// One page on a sheet of its own, placed without imposition.
BOOL ReplaySingle(Replay& r, const StoredPage& page) {
  r.pdev->pageSettings = page.settings;
  Page_WriteBeginPage(r.pdev, page.settings);
  Overlay_Apply(r.pdev, kFormUnderPage);
  PlaceSingle(r.pdev);
  BOOL ok = Store_SendRange(r.pdev, page, r.scratch);
  Overlay_Apply(r.pdev, kFormOverPage);
  // Tab sheets carry their markers where the application marked them.
  if (page.settings.tabPaperMark == 1) Job_WritePendingTabMarker(r.pdev);
  Page_WriteEndPage(r.pdev, r.pageCopies);
  Job_ResetPageState(r.pdev);
  if (page.settings.tabPaperMark == 0) Job_WritePendingTabPostPage(r.pdev);
  return ok;
}

// A poster page: its bytes defined once as stream "P<n>", then one sheet
// per tile, rows then columns. The stream is removed on the last tile's
// sheet, before its EndPage: the printer takes RemoveStream only in a page.
BOOL ReplayPoster(Replay& r, const StoredPage& page, DWORD position) {
  CorePDEV* pdev = r.pdev;
  XLWriter* w = W(pdev);
  char name[16];
  std::snprintf(name, sizeof name, "P%u", static_cast<unsigned>(position));
  if (!Store_DefineStream(pdev, page.store, page.start, page.length, name, r.scratch, kStoreBlockSize)) return FALSE;
  const DWORD tiles = DWORD(oemval::PosterSheetsPerSide(page.settings.nNup));
  pdev->pageSettings = page.settings;
  for (DWORD row = 0; row < tiles; ++row) {
    for (DWORD column = 0; column < tiles; ++column) {
      Page_WriteBeginPage(pdev, page.settings);
      Overlay_Apply(pdev, kFormUnderPage);
      XL_PushGS(w);
      Poster_PlaceTile(pdev, tiles, column, row);
      XL_ExecStream(w, name);
      Poster_MaskTile(pdev, tiles, column, row);
      XL_PopGS(w);
      Gfx_ForgetState(&pdev->native.gfx);
      if (page.settings.bNup && CoreOemDev(pdev).nPosterMarginLine) {
        PlaceSingle(pdev);
        Poster_DrawCutLines(pdev);
      }
      Overlay_Apply(pdev, kFormOverPage);
      if (row + 1 == tiles && column + 1 == tiles) XL_RemoveStream(w, name);
      Page_WriteEndPage(pdev, r.pageCopies);
      Job_ResetPageState(pdev);
    }
  }
  return TRUE;
}

// Transparency interleave: the page's bytes defined once as stream "P<n>";
// the page printed `copies` times, each followed by an interleave sheet from
// the interleave tray (media 257) that carries the page again (mode 2) or
// nothing (mode 1). The last interleave sheet removes the stream.
BOOL ReplayInterleaved(Replay& r, const StoredPage& page, DWORD position) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  XLWriter* w = W(pdev);
  const OEMDEV& o = CoreOemDev(pdev);
  char name[16];
  std::snprintf(name, sizeof name, "P%u", static_cast<unsigned>(position));
  if (!Store_DefineStream(pdev, page.store, page.start, page.length, name, r.scratch, kStoreBlockSize)) return FALSE;
  PageSettings sheet = page.settings;
  sheet.nDefaultSource = o.nOHPTray;
  sheet.nMediaType = 257;
  auto printSheet = [&](const PageSettings& ps, BOOL withPage, SHORT form, BOOL last) {
    pdev->pageSettings = ps;
    Page_WriteBeginPage(pdev, ps);
    if (withPage) {
      Overlay_ApplyForm(pdev, kFormUnderPage, form, nullptr);
      XL_PushGS(w);
      PlaceSingle(pdev);
      XL_ExecStream(w, name);
      XL_PopGS(w);
      Gfx_ForgetState(&pdev->native.gfx);
      Overlay_ApplyForm(pdev, kFormOverPage, form, nullptr);
    }
    if (last) XL_RemoveStream(w, name);
    Page_WriteEndPage(pdev, 1);
    Job_ResetPageState(pdev);
  };
  for (WORD copy = 0; copy < r.pageCopies; ++copy) {
    pdev->pageSettings = page.settings;
    // The interleave sheet's copy of the page looks like the page, form
    // included; the sheet itself is no page of the document.
    const SHORT form = Overlay_FormOfPage(pdev);
    printSheet(page.settings, TRUE, form, FALSE);
    const DWORD before = job->sideCounter;
    printSheet(sheet, o.nOHPMode == 2, form, copy + 1 == r.pageCopies);
    Overlay_SkipSides(pdev, job->sideCounter - before);
  }
  return TRUE;
}

constexpr DWORD kPlaceholder = 0xFFFFFFFF;

// Booklet sheets of `count` positions (a multiple of four; each a page of the
// job or kPlaceholder), ordered into sheets and printed two cells a side.
// Placeholders take the settings `fallback`; `tray` (0x7FFF: the pages' own)
// feeds every sheet.
BOOL ReplayBookletSheets(Replay& r, const DWORD* positions, DWORD count, const PageSettings& fallback, SHORT tray) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  DWORD* order = static_cast<DWORD*>(GlobalAlloc(GMEM_FIXED, sizeof(DWORD) * count));
  if (!order) return FALSE;
  Booklet_Order(count, CoreOemDev(pdev).nBookletOrder, order);
  auto pageAt = [&](DWORD k) -> const StoredPage* {
    return positions[order[k]] == kPlaceholder ? nullptr : &job->pages[positions[order[k]]];
  };
  BOOL ok = TRUE;
  for (DWORD side = 0; ok && side < count / 2; ++side) {
    const StoredPage* leftPage = pageAt(2 * side);
    PageSettings lead = leftPage ? leftPage->settings : fallback;
    if (tray != 0x7FFF) lead.nDefaultSource = tray;
    OpenImposedSheet(pdev, kNupBooklet, lead);
    for (DWORD k = 0; ok && k < 2; ++k) {
      const StoredPage* page = pageAt(2 * side + k);
      const PageSettings& settings = page ? page->settings : fallback;
      const OverlayCell cell{&job->nup, &settings, k, (side & 1) != 0};
      XL_PushGS(W(pdev));
      Nup_PlacePage(pdev, &job->nup, settings, k, cell.backSide);
      // A placeholder is no page of the document: it stays blank.
      if (page) {
        Overlay_Apply(pdev, kFormUnderPage, &cell);
        ok = Store_SendRange(pdev, *page, r.scratch);
        Overlay_Apply(pdev, kFormOverPage, &cell);
      }
      if (CoreOemDev(pdev).bBookletBorder) Nup_DrawCellBorder(pdev, &job->nup, settings, k, cell.backSide, FALSE);
      XL_PopGS(W(pdev));
    }
    Page_WriteEndPage(pdev, r.pageCopies);
    Job_ResetPageState(pdev);
  }
  GlobalFree(order);
  return ok;
}

// A booklet run: padded with placeholders to a multiple of four.
BOOL ReplayBooklet(Replay& r, DWORD first, DWORD count) {
  const DWORD padded = (count + 3) / 4 * 4;
  DWORD* positions = static_cast<DWORD*>(GlobalAlloc(GMEM_FIXED, sizeof(DWORD) * padded));
  if (!positions) return FALSE;
  for (DWORD i = 0; i < padded; ++i) positions[i] = i < count ? first + i : kPlaceholder;
  BOOL ok = ReplayBookletSheets(r, positions, padded, r.job->pages[first + count - 1].settings, 0x7FFF);
  GlobalFree(positions);
  return ok;
}

// The cover of a booklet: one sheet of four cells from the cover tray, the
// first `front` pages of the document inside the front cover, the last
// `back` pages on the back cover, placeholders where there are none.
BOOL ReplayBookletCover(Replay& r, DWORD front, DWORD back, SHORT tray) {
  const DWORD last = r.job->pageCount - 1;
  DWORD positions[4] = {kPlaceholder, kPlaceholder, kPlaceholder, kPlaceholder};
  if (front >= 1) positions[0] = 0;
  if (front >= 2) positions[1] = 1;
  if (back >= 1) positions[3] = last;
  if (back >= 2) positions[2] = last - 1;
  return ReplayBookletSheets(r, positions, 4, r.job->pages[front ? 0 : last].settings, tray);
}

// Recorded N-up pages: a sheet opens at its first cell and closes when its
// cells are full, at a change of the imposition and at the end of the set.
BOOL ReplayNupPage(Replay& r, const StoredPage& page, int kind) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  if (!job->sheetOpen) {
    OpenImposedSheet(pdev, kind, page.settings);
    job->sheetOpen = 1;
  }
  const OverlayCell cell{&job->nup, &page.settings, job->cellsPlaced, (job->sideCounter & 1) != 0};
  Nup_PlacePage(pdev, &job->nup, page.settings, cell.n, cell.backSide);
  Overlay_Apply(pdev, kFormUnderPage, &cell);
  BOOL ok = Store_SendRange(pdev, page, r.scratch);
  Overlay_Apply(pdev, kFormOverPage, &cell);
  DrawNupBorder(pdev, page.settings, job->cellsPlaced);
  Job_ResetPageState(pdev);
  if (++job->cellsPlaced >= job->nup.cells) {
    Page_WriteEndPage(pdev, r.pageCopies);
    job->sheetOpen = 0;
  }
  return ok;
}

void CloseReplayedSheet(Replay& r) {
  if (!r.job->sheetOpen) return;
  Page_WriteEndPage(r.pdev, r.pageCopies);
  Job_ResetPageState(r.pdev);
  r.job->sheetOpen = 0;
  // The next sheet takes its orientation from its own first page.
  r.pdev->sheetOrientationSet = 0;
}

// A cover sheet from the cover tray, without imposition: `count` pages from
// `first` (none: a blank cover), with a blank back side when the sheet is
// two-sided and only its front was printed.
BOOL ReplayCover(Replay& r, SHORT tray, DWORD first, DWORD count) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  BOOL ok = TRUE;
  pdev->sheetOrientationSet = 0;
  PageSettings ps = job->pages[first < job->pageCount ? first : job->pageCount - 1].settings;
  for (DWORD i = 0; ok && i < (count ? count : 1); ++i) {
    if (count) ps = job->pages[first + i].settings;
    if (tray != 0x7FFF) ps.nDefaultSource = tray;
    pdev->pageSettings = ps;
    Page_WriteBeginPage(pdev, ps);
    if (count) {
      Overlay_Apply(pdev, kFormUnderPage);
      PlaceSingle(pdev);
      ok = Store_SendRange(pdev, job->pages[first + i], r.scratch);
      Overlay_Apply(pdev, kFormOverPage);
    }
    Page_WriteEndPage(pdev, r.pageCopies);
    Job_ResetPageState(pdev);
  }
  if (ok && (job->sideCounter & 1) && ps.nDuplex != kDuplexSimplex && Job_CanPrintDuplex(pdev, ps)) {
    Page_WriteBeginPage(pdev, ps);
    Page_WriteEndPage(pdev, r.pageCopies);
  }
  pdev->sheetOrientationSet = 0;
  return ok;
}

// A separator sheet from the separator tray, portrait, with an empty path
// over its printable area and the content the decoration services draw. A pending front side is closed by a blank back first; on a
// two-sided job the separator gets a blank back of its own, except after
// the last copy set.
void Job_WriteSeparatorSheet(Replay& r, BOOL after, BOOL last) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  const OEMDEV& o = CoreOemDev(pdev);
  PageSettings ps = job->pages[after ? job->pageCount - 1 : 0].settings;
  const BOOL duplex = ps.nDuplex != kDuplexSimplex && Job_CanPrintDuplex(pdev, ps);
  pdev->sheetOrientationSet = 0;
  if ((job->sideCounter & 1) && duplex) {
    Page_WriteBeginPage(pdev, ps);
    Page_WriteEndPage(pdev, 1);
  }
  ps.nDefaultSource = o.CoverPrinter.nSeparatorTray == 0x7FFF ? o.nDefaultSource : o.CoverPrinter.nSeparatorTray;
  ps.nOrientation = 1;
  ps.bRotate180 = 0;
  pdev->pageSettings = ps;
  pdev->native.drawingSeparator = 1;
  Page_WriteBeginPage(pdev, ps);
  XLWriter* w = W(pdev);
  XLGfx* g = &pdev->native.gfx;
  XL_SetPageDefaultCTM(w);
  const SheetMetrics m = Page_GetPaperMetrics(pdev, ps, 1);
  w->originX = static_cast<SHORT>(m.left);
  w->originY = static_cast<SHORT>(m.top);
  XL_SetPageOrigin(w);
  XL_SetPageScale(w, 1000000, 1000000);
  XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
  XL_NewPath(g);
  XL_RectanglePath(g, 2, XLBox{0, 0, m.printWidth, m.printHeight});
  XL_PaintPath(g);
  if (Model_SeparatorByDriver(pdev->native.desc)) {
    pdev->native.separatorSheets = Job_GetSheetCount(pdev) - pdev->native.separatorSheetMark;
    // A page without its text is still a separator: the job goes on.
    pdev->native.job->calls->drawSeparatorPage(pdev, 0, 0, m.printWidth, m.printHeight, after);
  }
  Page_WriteEndPage(pdev, 1);
  pdev->native.drawingSeparator = 0;
  Job_ResetPageState(pdev);
  if (duplex && !last) {
    Page_WriteBeginPage(pdev, ps);
    Page_WriteEndPage(pdev, 1);
  }
  pdev->sheetOrientationSet = 0;
}

// Pages a cover mode takes: 1 a blank cover, 2 one page, 3 two pages.
DWORD CoverPages(BYTE mode) { return mode == 2 ? 1 : mode == 3 ? 2 : 0; }

BOOL ReplaySet(Replay& r) {
  JobControl* job = r.job;
  CorePDEV* pdev = r.pdev;
  const OEMDEV& o = CoreOemDev(pdev);
  const BOOL booklet = Job_IsBooklet(pdev);
  const BOOL interleave = Model_IsOhpJob(pdev->native.desc, o) && (o.nOHPMode == 1 || o.nOHPMode == 2);
  const BYTE frontMode = Model_IsFrontCoverJob(pdev->native.desc, o) ? o.nFrontCoverMode : 0;
  const BYTE backMode = Model_IsBackCoverJob(pdev->native.desc, o) ? o.nBackCoverMode : 0;
  if (job->pageCount == 0) return TRUE;
  const DWORD front = std::min(CoverPages(frontMode), job->pageCount);
  // Two back-cover pages count as one when only one page follows the front cover.
  const DWORD back = std::min(CoverPages(backMode), job->pageCount - front);
  BOOL ok = TRUE;
  Overlay_MarkPageBase(pdev);
  if (booklet && (frontMode || backMode)) {
    ok = ReplayBookletCover(r, front, back, frontMode ? o.nFrontCoverTray : o.nBackCoverTray);
  } else if (frontMode) {
    ok = ReplayCover(r, o.nFrontCoverTray, 0, front);
  }
  Overlay_MarkPageBase(pdev);
  for (DWORD p = front; ok && p < job->pageCount - back;) {
    const StoredPage& page = job->pages[p];
    // A page whose paper or imposition differs from the one before it does
    // not join that page's sheet.
    if (p > front && (Page_DiffersFromPrevious(job->pages[p - 1].settings, page.settings) ||
                      Page_ImpositionDiffers(job->pages[p - 1].settings, page.settings)))
      CloseReplayedSheet(r);
    const int kind = Nup_KindOf(page.settings);
    if (booklet) {
      // The run ends where a page changes its paper.
      DWORD end = p + 1;
      while (end < job->pageCount && job->pages[end].settings.nOutPaperSize == page.settings.nOutPaperSize &&
             job->pages[end].settings.nPaperSize == page.settings.nPaperSize)
        ++end;
      ok = ReplayBooklet(r, p, end - p);
      p = end;
      continue;
    }
    if (IsPosterPage(page.settings)) {
      CloseReplayedSheet(r);
      ok = ReplayPoster(r, page, p + 1);
    } else if (interleave) {
      CloseReplayedSheet(r);
      ok = ReplayInterleaved(r, page, p + 1);
    } else if (kind != 0) {
      ok = ReplayNupPage(r, page, kind);
    } else {
      CloseReplayedSheet(r);
      ok = ReplaySingle(r, page);
    }
    ++p;
  }
  CloseReplayedSheet(r);
  if (ok && backMode && !booklet) ok = ReplayCover(r, o.nBackCoverTray, job->pageCount - back, back);
  return ok;
}

}  // namespace

// Replays a recorded job: the head, the copy sets of the pages with their
// imposition (N-up cells, booklet sheets, poster tiles), the tail. FALSE
// when a store read or an allocation failed: what was sent is then short.
BOOL Job_ReplayStoredPages(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kStoreBlockSize));
  if (!scratch) return FALSE;
  const OEMDEV& oem = CoreOemDev(pdev);
  const CopySets copies = Job_CopySets(Job_CopyFacts(pdev));
  const DWORD sets = copies.sets;
  Replay r{pdev, job, scratch, copies.pageCopies};

  BOOL ok = TRUE;
  for (DWORD i = 0; ok && i < job->blockCount; ++i)
    if (job->blocks[i].kind == 1) ok = Store_SendRange(pdev, job->blocks[i], scratch);
  if (ok) Overlay_DefineStreams(pdev, scratch);

  PageSettings saved = pdev->pageSettings;
  job->sheetOpen = 0;
  const BYTE separators = Model_IsSeparatorJob(pdev->native.desc, oem) && job->pageCount ? oem.CoverPrinter.nSeparatorMode : 0;
  if (separators == 1) Job_WriteSeparatorSheet(r, FALSE, FALSE);
  const DWORD firstSide = job->sideCounter;
  for (DWORD set = 0; ok && set < sets; ++set) {
    // Every set starts where the first did: on a front side, with its pages
    // numbered alike.
    job->sideCounter = firstSide;
    if (separators == 2) Job_WriteSeparatorSheet(r, FALSE, FALSE);
    pdev->native.separatorSheetMark = Job_GetSheetCount(pdev);
    ok = ReplaySet(r);
    if (ok && separators == 3) Job_WriteSeparatorSheet(r, TRUE, set + 1 == sets);
    // A copy set of a two-sided job that ends on a front side gets a blank
    // back, so the next set starts on a sheet of its own.
    if (ok && set + 1 < sets && (job->sideCounter & 1) && job->duplexState != kDuplexSimplex) {
      Page_WriteBeginPage(pdev, pdev->pageSettings);
      Page_WriteEndPage(pdev, r.pageCopies);
    }
  }
  if (ok) Job_WritePendingTabPostPage(pdev);
  pdev->pageSettings = saved;

  for (DWORD i = 0; ok && i < job->blockCount; ++i)
    if (job->blocks[i].kind == 2) ok = Store_SendRange(pdev, job->blocks[i], scratch);
  GlobalFree(scratch);
  return ok;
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
