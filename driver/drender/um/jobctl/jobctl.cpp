// Job control: the job's state and its writer (made and freed with the
// record, carried over at DrvResetPDEV, where changed page settings start a
// new sheet), the one write path every byte of a job takes, and the job
// start: the PJL header, the stream header, the session and data source, and
// the decision, once per job, to send the bytes straight to the spooler or to
// record them (jobctl/recording.cpp) and replay them at the job end
// (jobctl/job_end.cpp, jobctl/replay.cpp). The pages between are opened and
// closed in jobctl/pages.cpp.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "jobctl/jobctl_internal.h"
#include "pdev/corepdev.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"

namespace {

BOOL WriterOut(void* sink, const BYTE* bytes, DWORD count) {
  return Out_Write(static_cast<CorePDEV*>(sink), bytes, count);
}

XLWriter* W(CorePDEV* pdev) { return &pdev->native.job->xl; }

void ForgetClipId(CoreClipState* c) {
  c->lastId = 0;
  c->lastComplexity[0] = 0xFF;
}

// A state pop in the device makes the graphics-state cache untrue, the clip
// it remembers sending among it.
void ForgetGraphicsState(void* sink) {
  CorePDEV* pdev = static_cast<CorePDEV*>(sink);
  Gfx_ForgetState(&pdev->native.gfx);
  ForgetClipId(&pdev->native.clip);
}

// The coarse pattern (any pattern choice but the first) draws each pattern
// cell over the resolution row's factor of 8-dot cells; the fine one, or a
// row without a factor of 4 or 8, draws it over 8 dots.
WORD PatternScale(const DeviceDescription* desc, const OEMDEV& oem) {
  if (oem.nColorPattern == 0 || desc == nullptr) return 1;
  const OptionRecord* row = FindOptionById(desc->ResolutionList, oem.byResolution);
  if (row == nullptr || row->rowSize != sizeof(ResolutionRow)) return 1;
  const SHORT factor = reinterpret_cast<const ResolutionRow*>(row)->depthCode;
  return factor == 4 || factor == 8 ? WORD(factor) : WORD(1);
}

// The job facts the graphics operators read.
GfxJobFacts GraphicsFacts(CorePDEV* pdev) {
  const OEMDEV& oem = CoreOemDev(pdev);
  GfxJobFacts facts{};
  facts.colorMode = oem.nColorMode;
  facts.stopBlankPaper = oem.bStopBlankPaper ? TRUE : FALSE;
  facts.printBlack = oem.bPrintBlack ? TRUE : FALSE;
  facts.printBlackMode = oem.nPrintBlack;
  facts.patternScale = PatternScale(pdev->native.desc, oem);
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

}  // namespace

// The clip sent last no longer holds (a new page, a new record).
void Job_ForgetClip(CorePDEV* pdev) {
  CoreClipState& c = pdev->native.clip;
  ForgetClipId(&c);
  c.pageClipSent = FALSE;
  std::free(c.path);
  c.path = nullptr;
  c.pathBytes = 0;
  c.subpathCount = 0;
  pdev->clipSubpathCount = 0;
}

void Job_ResetPageAttributes(JobControl* job) {
  job->lastTray = kNoneWritten;
  job->lastMedia = kNoneWritten;
  job->duplexState = kDuplexSimplex;
  job->lastDuplex = 0;
}

void Job_FreeLists(JobControl* job) {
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
  job->blockCapacity = job->pageCapacity = 0;
  job->headRecorded = 0;
  Store_Destroy(job->pageBuffer);
  Store_Destroy(job->jobStore);
  job->pageBuffer = job->jobStore = nullptr;
}

// The record's public mirrors of the job counters (read by the
// printer-interface library through the record's bytes).
void Job_MirrorCounters(CorePDEV* pdev) {
  pdev->pageListCount = pdev->native.job->pageCount;
  pdev->sheetSideCounter = pdev->native.job->sideCounter;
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
  Job_ResetPageAttributes(job);
  pdev->native.job = job;
  BindGraphics(pdev);
  Job_ForgetClip(pdev);
  return TRUE;
}

void Job_DestroyContext(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job) return;
  Job_FreeLists(job);
  Font_FreeTable(&pdev->native.font);
  Gfx_Release(&pdev->native.gfx);
  pdev->native.gfx.w = nullptr;
  Job_ForgetClip(pdev);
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

  // What killed jobs left of their recordings goes before this one records.
  Store_RemoveDeadFiles();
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
  Job_ForgetClip(pdev);

  if (!job->calls->writeHeader(pdev)) return -1;

  const DeviceDescription* desc = pdev->native.desc;
  int n = std::snprintf(job->streamHeader, sizeof job->streamHeader, ") HP-PCL XL;%d;%d;\n",
                        desc ? desc->PDLClass : 0, desc ? desc->PDLRevision : 0);
  if (n > 0) Out_Write(pdev, job->streamHeader, static_cast<DWORD>(n));

  XL_BeginSession(W(pdev));
  LONG result = XL_OpenDataSource(W(pdev));

  if (job->recording && job->jobStore && job->pageBuffer) {
    // A head that cannot be kept fails the replay, as a lost page does.
    if (!Job_RecordBlock(pdev, 1)) Job_NoteLostRecord(pdev);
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

// ---- DrvResetPDEV ------------------------------------------------------------------------

BOOL Page_DiffersFromPrevious(const PageSettings& a, const PageSettings& b) {
  if (a.nOutPaperSize != b.nOutPaperSize || a.sizOutPaperCx != b.sizOutPaperCx ||
      a.sizOutPaperCy != b.sizOutPaperCy || a.nPaperSize != b.nPaperSize)
    return TRUE;
  if (a.nMediaType != b.nMediaType && b.nMediaType != 256) return TRUE;
  if (a.nDefaultSource != b.nDefaultSource || a.nDuplex != b.nDuplex) return TRUE;
  auto pairOf = [](BYTE code) -> int { return oemval::IsFourPositionBindingCode(code) ? (code & ~2) : 100 + code; };
  return pairOf(a.nBinding) != pairOf(b.nBinding);
}

BOOL Page_ImpositionDiffers(const PageSettings& a, const PageSettings& b) {
  if (Nup_KindOf(a) != Nup_KindOf(b)) return TRUE;
  // Without N-up or booklet the layout places nothing. Left-to-right and
  // top-to-bottom place pages alike, and so do their reverses; every other
  // layout only matches itself.
  const bool booklet = oemval::IsBookletDuplex(a.nDuplex) || oemval::IsBookletDuplex(b.nDuplex);
  if (Nup_KindOf(a) == 0 && !booklet) return FALSE;
  auto layoutPair = [](BYTE layout) -> int { return layout <= 3 ? (layout & 1) : 100 + layout; };
  if (layoutPair(a.nPageLayout) != layoutPair(b.nPageLayout)) return TRUE;
  // A booklet that opens on the left reads as one that opens at the top
  // (the same order turned with its pages), and right as bottom; a change
  // between the two starts a booklet of its own.
  auto orderPair = [](BYTE order) -> int { return oemval::IsBookletOrderCode(order) ? (order - 1) % 2 : 100 + order; };
  return booklet && orderPair(a.nBookletOrder) != orderPair(b.nBookletOrder);
}

void Job_OnResetPDEV(CorePDEV* oldPdev, CorePDEV* newPdev) {
  JobControl* oldJob = oldPdev->native.job;
  JobControl* newJob = newPdev->native.job;
  if (!oldJob || !newJob) return;

  // Bytes the last page could not take leave it short.
  if (oldPdev->jobStarted && oldJob->recording && oldJob->pageCount > 0 && !Job_ExtendLastPage(oldPdev))
    Job_NoteLostRecord(oldPdev);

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
  Job_ForgetClip(newPdev);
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
  Job_MirrorCounters(newPdev);
}
