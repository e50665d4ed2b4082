// The job end: the last page or sheet closes, the session and the PJL
// trailer, and a recorded job is saved as a form file when it was captured
// for form creation, else replayed (jobctl/replay.cpp); then the job's lists
// are freed and its page attributes reset for the next job.
#include "jobctl/jobctl_internal.h"
#include "pdev/corepdev.h"
#include "records/oemdev.h"

// A job captured for form creation becomes a form file of its first page.
// Saved, or the user's cancel: nothing is left to print. A form the user
// named that could not be written there (or listed) fails the job, whose
// cause the save noted. When no form could be asked for (no desktop to ask
// on, no dialog library) the captured job prints, so no work is lost.
CapturedForm Job_SaveCapturedForm(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (!Job_IsFormCapture(pdev) || job->pageLost || job->pageCount == 0) return CapturedForm::Print;
  const StoredPage& page = job->pages[0];
  if (job->calls->saveOverlayForm(pdev, RecordedForm{page.store, page.start, page.length})) return CapturedForm::Done;
  const DWORD error = GetLastError();
  if (error == ERROR_CANCELLED) return CapturedForm::Done;
  return error == ERROR_WRITE_FAULT ? CapturedForm::Failed : CapturedForm::Print;
}

SHORT Job_EndSession(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  if (job->recording) {
    // Bytes drawn after the last page close belong to no page.
    if (job->pageBuffer) Store_Clear(job->pageBuffer, TRUE);
    if (!(pdev->jobState & kJobPageEnded)) Job_CloseRecordedPage(pdev);
  } else if (!(pdev->jobState & kJobPageEnded) || job->sheetOpen) {
    Job_CloseSheet(pdev);
  }
  if (!job->recording) Job_WritePendingTabPostPage(pdev);

  Font_RemoveDownloaded(&pdev->native.font);
  Font_FreeTable(&pdev->native.font);
  XL_CloseDataSource(&job->xl);
  XL_EndSession(&job->xl);
  job->calls->writeTrailer(pdev);

  job->sideCounter = 0;
  job->sheetOpen = 0;
  job->settingsChanged = 0;

  if (job->recording && job->jobStore && job->pageBuffer && !pdev->jobDeclined) {
    if (!Job_RecordBlock(pdev, 2)) Job_NoteLostRecord(pdev);
    job->recording = 0;  // the replay goes to the spooler
    const CapturedForm form = Job_SaveCapturedForm(pdev);
    if (form == CapturedForm::Failed ||
        (form == CapturedForm::Print && (job->pageLost || !Job_ReplayStoredPages(pdev)))) {
      // Part of the job never reached the spooler: the job fails rather
      // than print short.
      job->replayFailed = 1;
      pdev->jobState |= kJobWriteFailed;
    }
  }
  job->recording = 0;

  Job_FreeLists(job);
  job->weightedSides = 0;
  Job_ResetPageAttributes(job);
  pdev->pageOriginX = pdev->pageOriginY = 0;
  pdev->cellCounter = 0;
  pdev->sheetOrientationSet = 0;
  Job_MirrorCounters(pdev);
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
