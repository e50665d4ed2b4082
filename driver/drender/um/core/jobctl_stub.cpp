// Minimal job control for builds without jobctl/ (VLM_HAVE_JOBCTL unset): it
// keeps the job state bits the hooks rely on and writes no job bytes.
#ifndef VLM_HAVE_JOBCTL

#include "core/corepdev.h"
#include "jobctl/jobctl.h"

BOOL Job_CreateContext(CorePDEV*) { return TRUE; }
void Job_DestroyContext(CorePDEV*) {}

LONG Job_StartFromHook(CorePDEV* p) {
  if (!p->jobStarted) p->jobStarted = 1;
  p->jobState |= kJobSessionOpen;
  return 1;
}
BOOL Page_BeginFromHook(CorePDEV* p) {
  p->jobState |= kJobPageOpen;
  return TRUE;
}
BOOL Page_CloseFromHook(CorePDEV* p) {
  p->jobState = (p->jobState & ~kJobPageOpen) | kJobPageEnded;
  return TRUE;
}
BOOL Job_EndFromHook(CorePDEV* p) {
  p->jobState &= ~kJobSessionOpen;
  return TRUE;
}
void Job_ClearPosition(CorePDEV* p) {
  p->cellCounter = 0;
  p->sheetSideCounter = 0;
  p->pageOriginX = p->pageOriginY = 0;
}
void Job_OnResetPDEV(CorePDEV*, CorePDEV*) {}
BOOL Out_Write(CorePDEV* p, const void* bytes, DWORD count) {
  if (p->native.out.data == nullptr) return FALSE;
  return Out_Buffered(&p->native.out, bytes, count);
}
DWORD Job_GetJobId(CorePDEV* p) { return p->jobId != 0 ? p->jobId : p->lastJobId; }

#endif  // VLM_HAVE_JOBCTL
