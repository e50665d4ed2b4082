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
  // A failure below names its own cause.
  SetLastError(ERROR_SUCCESS);
  *start = job->jobStore->length;
  DWORD length = job->pageBuffer->length;
  if (length && !Store_Copy(job->pageBuffer, 0, job->jobStore, *start, length)) return FALSE;
  Store_Clear(job->pageBuffer, TRUE);
  return TRUE;
}

// Room for one more entry at the end of a list. The list doubles its room
// when it is full, so a job of many pages records each page in the same
// time, instead of copying the whole list again for every page.
BOOL ReserveEntry(StoredPage** list, DWORD count, DWORD* capacity) {
  if (count < *capacity) return TRUE;
  constexpr DWORD kFirstRoom = 16;
  const DWORD room = count < kFirstRoom ? kFirstRoom : (count <= 0x7FFFFFFF ? count * 2 : 0xFFFFFFFF);
  const SIZE_T bytes = sizeof(StoredPage) * static_cast<SIZE_T>(room);
  auto* grown = room <= count ? nullptr : static_cast<StoredPage*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes));
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (*list) {
    std::memcpy(grown, *list, sizeof(StoredPage) * count);
    GlobalFree(*list);
  }
  *list = grown;
  *capacity = room;
  return TRUE;
}

}  // namespace

BOOL Job_RecordBlock(CorePDEV* pdev, DWORD kind) {
  JobControl* job = pdev->native.job;
  if (!job->jobStore || !job->pageBuffer) return FALSE;
  if (!ReserveEntry(&job->blocks, job->blockCount, &job->blockCapacity)) return FALSE;
  StoredPage entry;
  Store_InitPageRecord(&entry, kind, job->jobStore, &pdev->pageSettings);
  DWORD start = 0;
  DWORD length = job->pageBuffer->length;
  if (!MovePageBuffer(job, &start)) return FALSE;
  entry.start = start;
  entry.length = length;
  entry.pageNumber = pdev->pageCounter2;
  job->blocks[job->blockCount++] = entry;
  if (kind == 1) job->headRecorded = 1;
  return TRUE;
}

BOOL Job_RecordPage(CorePDEV* pdev, DWORD pageNumber) {
  JobControl* job = pdev->native.job;
  if (!job->jobStore || !job->pageBuffer) return FALSE;
  // Without room for its entry the page is lost: the replay fails (pageLost).
  if (!ReserveEntry(&job->pages, job->pageCount, &job->pageCapacity)) return FALSE;
  DWORD start = 0;
  DWORD length = job->pageBuffer->length;
  if (!MovePageBuffer(job, &start)) return FALSE;
  StoredPage& entry = job->pages[job->pageCount++];
  Store_InitPageRecord(&entry, pageNumber, job->jobStore, &pdev->pageSettings);
  entry.pageNumber = pdev->pageCounter2;
  entry.start = start;
  entry.length = length;
  Job_MirrorCounters(pdev);
  return TRUE;
}

void Job_NoteLostRecord(CorePDEV* pdev) {
  pdev->native.job->pageLost = 1;
  const DWORD error = GetLastError();
  Core_FailDocument(pdev, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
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
