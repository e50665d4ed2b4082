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

// A copy of job `id` of the current system root; false when there is none.
bool SnapshotJob(DWORD id, JobSnapshot* out);

}  // namespace vlmplat
