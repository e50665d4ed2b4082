// The job state the private escapes of the printer-interface library reach:
// the recorded page list, tab-paper marks and the capture of drawing into a
// user stream.
#include <cstring>

#include "jobctl/jobctl_internal.h"
#include "coremodel/model.h"

DWORD Job_StoredPageCount(CorePDEV* pdev) { return pdev->native.job ? pdev->native.job->pageCount : 0; }

const StoredPage* Job_StoredPageAt(CorePDEV* pdev, DWORD index) {
  JobControl* job = pdev->native.job;
  return job && index < job->pageCount ? &job->pages[index] : nullptr;
}

StoredPage* Job_LastStoredPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  return job && job->pageCount != 0 ? &job->pages[job->pageCount - 1] : nullptr;
}

void Job_SetTabMark(CorePDEV* pdev, DWORD index, BYTE value) {
  JobControl* job = pdev->native.job;
  if (job && index < job->pageCount)
    job->pages[index].settings.byTabPaperMark = value;
  else
    pdev->pageSettings.byTabPaperMark = value;
}

void Job_ApplyPageSettings(const PageSettings& ps, OEMDEV* oem) { PageSettings_ToOEMDEV(ps, oem); }

// ---- tab paper ------------------------------------------------------------------------------

namespace {

void Job_WriteTabMarker(CorePDEV* pdev, const char* name) {
  Font_RemoveDownloaded(&pdev->native.font);
  XL_ExecStream(&pdev->native.job->xl, name);
  XL_RemoveStream(&pdev->native.job->xl, name);
}

}  // namespace

void Job_WritePendingTabMarker(CorePDEV* pdev) {
  if (!pdev->native.job || !pdev->esc20011 || !pdev->esc20012) return;
  Job_WriteTabMarker(pdev, "TABPROC");
  pdev->esc20011 = pdev->esc20012 = 0;
}

BOOL Job_WritePendingTabPostPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job || !pdev->esc20013) return FALSE;
  // A sheet of its own in the last written sheet's settings, which the
  // sheet count does not see.
  const DWORD side = job->sideCounter, weighted = job->weightedSides, mirrored = pdev->sheetSideCounter;
  Page_WriteBeginPage(pdev, pdev->pageSettings);
  Job_WriteTabMarker(pdev, "TABPROCPOST");
  Page_WriteEndPage(pdev, job->lastCopies ? job->lastCopies : 1);
  Job_ResetPageState(pdev);
  job->sideCounter = side;
  job->weightedSides = weighted;
  pdev->sheetSideCounter = mirrored;
  pdev->esc20013 = 0;
  return TRUE;
}

BOOL Job_WriteTabPostPageNow(CorePDEV* pdev) {
  if (!pdev->native.job || !pdev->jobStarted || (pdev->jobState & kJobPageOpen)) return FALSE;
  return Job_WritePendingTabPostPage(pdev);
}

BOOL Job_BeginTabPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job || !pdev->jobStarted || job->tabCapturing || job->tabInPlace || job->captureBuffer) return FALSE;
  job->tabSavedSide = job->sideCounter;
  if (!pdev->esc20014) {
    job->tabInPlace = 1;
    return Page_BeginCurrent(pdev);
  }
  PageStore* capture = Store_Create(Job_GetJobId(pdev), kStoreMemory);
  if (!capture) return FALSE;
  Font_RemoveDownloaded(&pdev->native.font);
  Job_ResetPageState(pdev);
  job->tabSavedRecording = job->recording;
  job->tabSavedPageBuffer = job->pageBuffer;
  Store_Destroy(job->tabPage);
  job->tabPage = capture;
  job->pageBuffer = capture;
  job->recording = 1;
  job->tabCapturing = 1;
  return TRUE;
}

BOOL Job_EndTabPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job) return FALSE;
  if (job->tabCapturing) {
    Font_RemoveDownloaded(&pdev->native.font);
    job->pageBuffer = job->tabSavedPageBuffer;
    job->recording = job->tabSavedRecording;
    job->tabSavedPageBuffer = nullptr;
    job->tabCapturing = 0;
    pdev->esc20014 = 0;
    return TRUE;
  }
  if (!job->tabInPlace) return FALSE;
  BOOL ok = Page_EndCurrent(pdev);
  Job_ResetPageState(pdev);
  job->sideCounter = job->tabSavedSide;
  pdev->sheetSideCounter = job->sideCounter;
  job->tabInPlace = 0;
  return ok;
}

BOOL Job_SendCapturedTabPage(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job || !job->tabPage || job->tabCapturing) return TRUE;
  PageStore* page = job->tabPage;
  job->tabPage = nullptr;
  BOOL ok = Page_BeginCurrent(pdev);
  BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kStoreBlockSize));
  ok = scratch != nullptr && ok;
  for (DWORD done = 0; ok && done < page->length;) {
    const DWORD piece = page->length - done < kStoreBlockSize ? page->length - done : kStoreBlockSize;
    DWORD read = 0;
    ok = Store_Read(page, done, scratch, piece, &read) && read == piece && Out_Write(pdev, scratch, piece);
    done += piece;
  }
  if (scratch) GlobalFree(scratch);
  ok = Page_EndCurrent(pdev) && ok;
  Job_ResetPageState(pdev);
  Store_Destroy(page);
  return ok;
}

BOOL Job_BeginStreamCapture(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  // One capture at a time: each gives back the page buffer it took.
  if (!job || job->captureBuffer || job->tabCapturing) return FALSE;
  PageStore* capture = Store_Create(Job_GetJobId(pdev), kStoreMemory);
  if (!capture) return FALSE;
  Font_RemoveDownloaded(&pdev->native.font);
  XL_PushGS(&job->xl);
  Job_ResetPageState(pdev);
  job->savedRecording = job->recording;
  job->savedPageBuffer = job->pageBuffer;
  job->captureBuffer = capture;
  job->pageBuffer = capture;
  job->recording = 1;
  return TRUE;
}

BOOL Job_EndStreamCapture(CorePDEV* pdev, const char* name) {
  JobControl* job = pdev->native.job;
  if (!job || !job->captureBuffer) return FALSE;
  Font_RemoveDownloaded(&pdev->native.font);
  PageStore* capture = job->captureBuffer;
  job->pageBuffer = job->savedPageBuffer;
  job->recording = job->savedRecording;
  job->captureBuffer = job->savedPageBuffer = nullptr;
  BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kStoreBlockSize));
  BOOL ok = scratch && Store_DefineStream(pdev, capture, 0, capture->length, name, scratch, kStoreBlockSize);
  if (scratch) GlobalFree(scratch);
  XL_PopGS(&job->xl);
  Job_ResetPageState(pdev);
  Store_Destroy(capture);
  return ok;
}

BOOL Store_DefineStream(CorePDEV* pdev, PageStore* store, DWORD start, DWORD length, const char* name, BYTE* scratch,
                        DWORD scratchSize) {
  static const char kStreamHeader[] = ") HP-PCL XL;2;1\n";
  constexpr DWORD kHeaderLength = sizeof kStreamHeader - 1;
  XLWriter* w = &pdev->native.job->xl;
  BOOL ok = XL_BeginStream(w, name);
  ok = XL_ReadStream(w, length + kHeaderLength) && ok;
  ok = XL_WriteRaw(w, kStreamHeader, kHeaderLength) && ok;
  DWORD done = 0;
  while (done < length) {
    DWORD piece = length - done < scratchSize ? length - done : scratchSize;
    DWORD read = 0;
    if (!Store_Read(store, start + done, scratch, piece, &read) || read != piece) return FALSE;
    ok = XL_WriteRaw(w, scratch, piece) && ok;
    done += piece;
  }
  return XL_EndStream(w) && ok;
}
