// Recording of a job: the head and tail blocks and the closed pages move from
// the page buffer to the end of the job store, each with its settings, for
// the replay at the job end.
#include <cstring>

#include "jobctl/jobctl_internal.h"
#include "pdev/corepdev.h"

namespace {

// Moves the page buffer's bytes to the end of the job store; the new bytes'
// start offset in `start`.
BOOL MovePageBuffer(JobControl* job, DWORD* start) {
  *start = job->jobStore->length;
  DWORD length = job->pageBuffer->length;
  if (length && !Store_Copy(job->pageBuffer, 0, job->jobStore, *start, length)) return FALSE;
  Store_Clear(job->pageBuffer, TRUE);
  return TRUE;
}

}  // namespace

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
  Job_MirrorCounters(pdev);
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
