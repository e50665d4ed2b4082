// The document and page hooks: DrvStartDoc, DrvStartPage, DrvSendPage,
// DrvEndDoc, DrvStartBanding, DrvNextBand.
#include <cstring>

#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "hooks/hooks.h"
#include "intake/intake.h"
#include "jobctl/jobctl.h"
#include "text/device_fonts.h"
#include "exports/export_guard.h"

namespace {

// FALSE when the job cannot start (the last error says why): the page is not
// begun, and the next page tries the start again.
BOOL StartJobAndPage(CorePDEV* p) {
  // DrvStartPage has already raised the counter, so 1 means the document's first page. On failure
  // it goes back to 0, so the next DrvStartPage makes it 1 again; left at 1 it would become 2 and
  // the job start would be skipped.
  if (p->jobPageCounter == 1 && Job_StartFromHook(p) < 0) {
    p->jobPageCounter = 0;
    return FALSE;
  }
  Page_BeginFromHook(p);
  p->currentBand = 0;
  p->bandOriginX = static_cast<LONG>(p->bands[0].left);
  p->bandOriginY = static_cast<LONG>(p->bands[0].top);
  return TRUE;
}

CorePDEV* Validated(SURFOBJ* so) {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return p;
}

// A hook's result once its work is done: a failed spooler write of the
// document, in this call or before, fails it.
BOOL Outcome(const CorePDEV* p) { return Hook_OutputFailed(p) ? FALSE : TRUE; }

}  // namespace

VLM_EXPORT BOOL DrvStartDoc(SURFOBJ* so, LPWSTR docName, DWORD jobId) try {
  CorePDEV* p = Validated(so);
  if (p == nullptr) return FALSE;
  // The loop below writes no terminator, so the name ends in the zeros set here. A null name
  // leaves it empty.
  std::memset(p->documentName, 0, sizeof p->documentName);
  if (docName != nullptr) {
    for (int i = 0; i < 259 && docName[i] != 0 && docName[i] != u'\n'; ++i) p->documentName[i] = docName[i];
  }
  p->jobId = jobId;
  // A job id of 0 keeps the earlier lastJobId; DrvEndDoc clears it.
  if (jobId != 0) p->lastJobId = jobId;
  return Outcome(p);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvStartPage(SURFOBJ* so) try {
  CorePDEV* p = Validated(so);
  if (p == nullptr) return FALSE;
  ++p->jobPageCounter;
  ++p->pageCounter2;
  ++p->pageCounter3;
  Job_ApplySettings(p, &p->job, kSettingsPageStart);
  Font_SetupDeviceFonts(p, &p->job, 4);
  // With banding, the job and page start is left to DrvNextBand.
  if (p->banding) return Outcome(p);
  return StartJobAndPage(p) && Outcome(p);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvSendPage(SURFOBJ* so) try {
  CorePDEV* p = Validated(so);
  if (p == nullptr) return FALSE;
  // With banding, DrvNextBand closes and flushes the page after its last band.
  if (!p->banding) {
    Page_CloseFromHook(p);
    Out_FlushToSpooler(&p->native.out);
  }
  StoredPage* last = Job_LastStoredPage(p);
  if (!Page_MeasureInkRatio(p, last != nullptr ? &last->settings : nullptr)) return FALSE;
  return Outcome(p);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvStartBanding(SURFOBJ* so, POINTL* origin) try {
  CorePDEV* p = Validated(so);
  if (p == nullptr) return FALSE;
  p->currentBand = 0;
  p->bandOriginX = static_cast<LONG>(p->bands[0].left);
  p->bandOriginY = static_cast<LONG>(p->bands[0].top);
  if (origin != nullptr) *origin = POINTL{p->bandOriginX, p->bandOriginY};
  return Outcome(p);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvNextBand(SURFOBJ* so, POINTL* origin) try {
  CorePDEV* p = Validated(so);
  if (p == nullptr) return FALSE;
  // currentBand is also 0 after a finished page, so the page-open bit decides whether a job or
  // page start is still due.
  if (p->currentBand == 0 && !(p->jobState & kJobPageOpen) && !StartJobAndPage(p)) return FALSE;
  const DWORD next = p->currentBand + 1;
  // With bandCount 3, successive calls move to bands 1 and 2; the third finds next = 3, closes the
  // page and returns the origin (-1, -1), which tells GDI that no bands remain.
  if (next >= p->bandCount) {
    Page_CloseFromHook(p);
    Out_FlushToSpooler(&p->native.out);
    p->currentBand = 0;
    p->bandOriginX = p->bandOriginY = -1;
  } else {
    p->currentBand = next;
    p->bandOriginX = static_cast<LONG>(p->bands[next].left);
    p->bandOriginY = static_cast<LONG>(p->bands[next].top);
  }
  if (origin != nullptr) *origin = POINTL{p->bandOriginX, p->bandOriginY};
  return Outcome(p);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvEndDoc(SURFOBJ* so, FLONG flags) try {
  CorePDEV* p = HookRecord(so);
  // The abort must be marked before Job_EndFromHook runs below. The record is checked first, so an
  // invalid one is not written to.
  if ((flags & ED_ABORTDOC) && Core_IsValidPDEV(p)) p->jobState |= kJobWriteFailed;
  p = Validated(so);
  if (p == nullptr) return FALSE;
  p->jobStarted = 0;
  p->lastJobId = 0;
  BOOL ended = (p->jobState & kJobSessionOpen) ? Job_EndFromHook(p) : TRUE;
  // Flushed before the output error is read, so a failure in this last write still counts.
  Out_FlushToSpooler(&p->native.out);
  // The document's output failed: the next document starts afresh.
  const DWORD failed = p->native.outputError;
  p->native.outputError = 0;
  p->jobPageCounter = 0;
  p->pageCounter2 = 0;
  // Cleared only after the session test above; this also drops the abort mark, so it does not
  // reach the next document.
  p->jobState = 0;
  Job_ClearPosition(p);
  Job_ApplySettings(p, &p->job, kSettingsDocEnd);
  Font_SetupDeviceFonts(p, &p->job, 3);
  // Uses the saved error, because outputError is already cleared. It takes precedence over the
  // result of ending the job.
  if (failed != 0) {
    SetLastError(failed);
    return FALSE;
  }
  return ended;
} catch (...) {
  return ExportFailure(FALSE);
}
