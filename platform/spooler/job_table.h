// What GetJobW reads of the spooler's job table (jobs.cpp).
#pragma once

#include <vlmplat/spooler.h>

#include <cstdint>
#include <string>

namespace vlmplat {

struct JobSnapshot {
  DWORD id = 0;
  int64_t printerId = 0;  // the printer record the job was started on
  DWORD state = 0;        // VLM_JOB_*
  DWORD pages = 0;
  DWORD bytes = 0;
  std::u16string owner, machine, document, datatype;
  SYSTEMTIME submitted{};
};

// A copy of job `id` of the current system root that this process spools;
// false when there is none.
bool SnapshotJob(DWORD id, JobSnapshot* out);
// A copy of job `id` that another process of the system root spools while
// that process lives (its state spooling, its pages not counted and its
// document not named); false when there is none.
bool SnapshotJobElsewhere(DWORD id, JobSnapshot* out);

// The spooler's playback of a job spooled as EMF: a handle of the job's
// printer takes part in job `id` while it is still spooling, as the
// print processor's device context writes the job's output. Its
// StartPagePrinter, EndPagePrinter and WritePrinter go to that job; its
// EndDocPrinter leaves the job without ending it (its starting handle ends
// it); its AbortPrinter cancels the job, as SetJobW does. False with
// ERROR_INVALID_PARAMETER for a job that is not spooling on that printer,
// ERROR_INVALID_PRINTER_STATE when the handle has a job already.
bool JoinJob(HANDLE printer, DWORD id);

}  // namespace vlmplat
