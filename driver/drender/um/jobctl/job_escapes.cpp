// The job state the private escapes of the printer-interface library reach:
// the recorded page list, tab-paper marks and the capture of drawing into a
// user stream.
#include <cstring>

#include "jobctl/jobctl_internal.h"
#include "model/model.h"

DWORD Job_StoredPageCount(CorePDEV* pdev) { return pdev->native.job ? pdev->native.job->pageCount : 0; }

const StoredPage* Job_StoredPageAt(CorePDEV* pdev, DWORD index) {
  JobControl* job = pdev->native.job;
  return job && index < job->pageCount ? &job->pages[index] : nullptr;
}

void Job_SetTabMark(CorePDEV* pdev, DWORD index, BYTE value) {
  JobControl* job = pdev->native.job;
  if (job && index < job->pageCount)
    job->pages[index].settings.tabPaperMark = value;
  else
    pdev->pageSettings.tabPaperMark = value;
}

void Job_ApplyPageSettings(const PageSettings& ps, OEMDEV* oem) { PageSettings_ToOEMDEV(ps, oem); }

BOOL Job_BeginStreamCapture(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!job || job->captureBuffer) return FALSE;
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
