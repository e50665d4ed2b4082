// The PJL job header and trailer of a device context: the per-job PJL context
// filled from the device record, written through job control's Out_Write.
#include <cstring>

#include "core/core_internal.h"
#include "jobctl/jobctl.h"

#ifdef VLM_HAVE_PJL
#include "pjl/pjl.h"

namespace {

BOOL WriteThroughJob(void* user, const void* data, DWORD length) {
  return Out_Write(static_cast<CorePDEV*>(user), data, length);
}

void FillJob(CorePDEV* p, PjlJob& job) {
  std::memset(&job, 0, sizeof job);
  job.templates = p->native.pjlTemplates;
  job.oemdev = &p->job.oemdev;
  job.devOption = &p->job.devDMode.devOption;
  job.devDMode = &p->job.devDMode;
  job.dmCollate = p->job.dm.dmCollate;
  job.desc = p->native.desc;
  job.deviceOptions = p->native.deviceOptions;
  job.uiEncryption.encKeyId = 1;
  job.printer = CorePrinter(p);
  job.spoolJobId = Job_GetJobId(p);
  job.documentName = p->documentName;
  std::memcpy(job.driverJobId, p->jobIdentifier, sizeof job.driverJobId);
  job.driverJobId[sizeof job.driverJobId - 1] = 0;
  job.interim = p->interimUI;
  job.interimSize = sizeof p->interimUI;
  job.outPaperId = p->job.oemdev.nOutPaperSize;
  job.outPaperWidth = p->job.oemdev.sizOutPaper.cx;
  job.outPaperLength = p->job.oemdev.sizOutPaper.cy;
  job.jobPaperId = p->job.oemdev.nPaperSize;
  job.write = &WriteThroughJob;
  job.writeUser = p;
}

}  // namespace

void Core_WriteJobHeader(CorePDEV* p) {
  if (p->native.pjlTemplates == nullptr) return;
  std::memset(p->pjlState, 0, 4);  // the header state word
  PjlJob job;
  FillJob(p, job);
  PJL_WriteJobHeader(&job);
}

void Core_WriteJobTrailer(CorePDEV* p) {
  if (p->native.pjlTemplates == nullptr) return;
  PjlJob job;
  FillJob(p, job);
  PJL_WriteJobTrailer(&job);
}

#else

void Core_WriteJobHeader(CorePDEV*) {}
void Core_WriteJobTrailer(CorePDEV*) {}

#endif
