// GetJobW: what the spooler knows of one job of a printer, as information
// levels 1 and 2, each a record with its texts behind it in the caller's
// buffer.
#include "spooler/job_table.h"
#include "spooler/spooler_internal.h"

#include <cstring>

namespace vlmplat {
namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Lays texts out behind a record: first measures, then copies.
class TextArea {
 public:
  TextArea(BYTE* base, DWORD recordSize) : base_(base), used_(recordSize) {}
  // Reserves room for `text` and, when writing, copies it; null for no text.
  LPWSTR Put(const std::u16string* text) {
    if (!text) return nullptr;
    const DWORD bytes = static_cast<DWORD>((text->size() + 1) * sizeof(char16_t));
    LPWSTR at = nullptr;
    if (base_) {
      at = reinterpret_cast<LPWSTR>(base_ + used_);
      std::memcpy(at, text->c_str(), bytes);
    }
    used_ += bytes;
    return at;
  }
  DWORD used() const { return used_; }

 private:
  BYTE* base_;
  DWORD used_;
};

DWORD StatusOf(const JobSnapshot& job) {
  return job.state == VLM_JOB_SPOOLING ? JOB_STATUS_SPOOLING : JOB_STATUS_COMPLETE;
}

const std::u16string kProcessor = u"WinPrint";

// Fills level 1 or 2 into `base` (none: only measures); the bytes needed.
DWORD Layout(DWORD level, const JobSnapshot& job, const PrinterRow& printer, BYTE* base) {
  if (level == 1) {
    TextArea texts(base, sizeof(JOB_INFO_1W));
    JOB_INFO_1W info{};
    info.JobId = job.id;
    info.pPrinterName = texts.Put(&printer.name);
    info.pMachineName = texts.Put(&job.machine);
    info.pUserName = texts.Put(&job.owner);
    info.pDocument = texts.Put(&job.document);
    info.pDatatype = texts.Put(&job.datatype);
    info.Status = StatusOf(job);
    info.Priority = 1;
    info.Position = 1;
    info.TotalPages = job.pages;
    info.Submitted = job.submitted;
    if (base) std::memcpy(base, &info, sizeof info);
    return texts.used();
  }
  TextArea texts(base, sizeof(JOB_INFO_2W));
  JOB_INFO_2W info{};
  info.JobId = job.id;
  info.pPrinterName = texts.Put(&printer.name);
  info.pMachineName = texts.Put(&job.machine);
  info.pUserName = texts.Put(&job.owner);
  info.pDocument = texts.Put(&job.document);
  info.pNotifyName = texts.Put(&job.owner);
  info.pDatatype = texts.Put(&job.datatype);
  info.pPrintProcessor = texts.Put(&kProcessor);
  info.pDriverName = texts.Put(&printer.driver);
  info.Status = StatusOf(job);
  info.Priority = 1;
  info.Position = 1;
  info.TotalPages = job.pages;
  info.Size = job.bytes;
  info.Submitted = job.submitted;
  if (base) std::memcpy(base, &info, sizeof info);
  return texts.used();
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  PrinterRow row;
  {
    DbSession s;
    DWORD err = ResolvePrinter(s, printer, &row, nullptr);
    if (err != ERROR_SUCCESS) return Fail(err);
  }
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  *needed = 0;
  JobSnapshot job;
  // A job of another printer is not this printer's job; an aborted or printed job is gone.
  if ((!SnapshotJob(jobId, &job) && !SnapshotJobElsewhere(jobId, &job)) || job.printerId != row.id || job.state == VLM_JOB_ABORTED ||
      job.state == VLM_JOB_PRINTED)
    return Fail(ERROR_INVALID_PARAMETER);
  const DWORD need = Layout(level, job, row, nullptr);
  *needed = need;
  if (!buffer || size < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Layout(level, job, row, buffer);
  return TRUE;
}
