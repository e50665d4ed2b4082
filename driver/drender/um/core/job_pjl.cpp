// The PJL job header and trailer of a device context: the per-job PJL context
// filled from the device record, written through job control's Out_Write.
#include <cstring>
#include <memory>
#include <new>

#include "core/job_pjl.h"
#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "folder/driver_files.h"
#include "jobctl/jobctl.h"
#include "layout/layout.h"
#include "model/paper_ranges.h"
#include "pjl/pjl.h"

namespace {

BOOL WriteThroughJob(void* user, const void* data, DWORD length) {
  return Out_Write(static_cast<CorePDEV*>(user), data, length);
}

BOOL WriteNowhere(void*, const void*, DWORD) { return TRUE; }

// Who prints: the user the calling thread acts for (a spooler thread acts
// for the job's client).
BOOL CallingUser(void*, WCHAR* out, DWORD units) {
  DWORD size = units;
  if (GetUserNameW(out, &size)) return TRUE;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= units) return FALSE;
  // A name longer than the room is still the user's: its start goes out, as
  // the header cuts every name to its limit anyway.
  std::unique_ptr<WCHAR[]> whole(new (std::nothrow) WCHAR[size]);
  if (!whole || !GetUserNameW(whole.get(), &size)) return FALSE;
  Str_CopyWideTerm(out, whole.get(), static_cast<int>(units));
  return TRUE;
}

// The user who started the spooler job.
BOOL PJL_GetJobOwner(void*, HANDLE printer, DWORD jobId, WCHAR* out, DWORD units) {
  if (printer == nullptr || jobId == 0 || units == 0) return FALSE;
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return FALSE;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetJobW(printer, jobId, 2, buffer.get(), needed, &needed)) return FALSE;
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.get());
  if (info->pUserName == nullptr) return FALSE;
  Str_CopyWideTerm(out, info->pUserName, static_cast<int>(units));
  return TRUE;
}

// The colour-setting commands as the header walk reads them: one row per
// {colour mode, header group}, ended by an empty row. None when the model
// has no table (the colour groups then write nothing), or when memory is
// short (ERROR_NOT_ENOUGH_MEMORY).
PjlColorSettingRow* FlattenColorSettings(const ColorSettingCmd* table) {
  if (table == nullptr) return nullptr;
  DWORD rows = 0;
  for (const ColorSettingCmd* c = table; c->name[0] != 0; ++c)
    for (const ColorSettingPair* p = c->pairs; p != nullptr && p->key[0] != 0; ++p) ++rows;
  auto* out = static_cast<PjlColorSettingRow*>(GlobalAlloc(GPTR, (rows + 1) * sizeof(PjlColorSettingRow)));
  if (out == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD n = 0;
  for (const ColorSettingCmd* c = table; c->name[0] != 0; ++c) {
    for (const ColorSettingPair* p = c->pairs; p != nullptr && p->key[0] != 0; ++p, ++n) {
      static_assert(sizeof out[n].mode >= sizeof c->name && sizeof out[n].group >= sizeof p->key &&
                    sizeof out[n].templateName >= sizeof p->value);
      std::memcpy(out[n].mode, c->name, sizeof c->name);
      std::memcpy(out[n].group, p->key, sizeof p->key);
      std::memcpy(out[n].templateName, p->value, sizeof p->value);
    }
  }
  return out;
}

// The output paper of the header: the special output ids (the same-as-input
// and automatic ones after the merge's output-paper fix-up, double size
// always) print on the input paper.
void SetOutputPaper(const OEMDEV& o, PjlJob& job) {
  if (layout::IsSpecialOutPaper(o.nOutPaperSize)) {
    job.outPaperId = o.nPaperSize;
    job.outPaperWidth = o.sizPaper.cx;
    job.outPaperLength = o.sizPaper.cy;
  } else {
    job.outPaperId = o.nOutPaperSize;
    job.outPaperWidth = o.sizOutPaper.cx;
    job.outPaperLength = o.sizOutPaper.cy;
  }
}

void FillJob(CorePDEV* p, PjlJob& job, PjlColorSettingRow* colorRows) {
  std::memset(&job, 0, sizeof job);
  const OEMDEV& o = p->job.oemdev;
  job.templates = p->native.pjlTemplates;
  job.oemdev = &p->job.oemdev;
  job.devOption = &p->job.devDMode.devOption;
  job.devDMode = &p->job.devDMode;
  job.dmCollate = p->job.dm.dmCollate;
  job.desc = p->native.desc;
  job.deviceOptions = p->native.deviceOptions;
  job.colorSettings = colorRows;
  const ModelUiEncryption ui = Model_UiEncryption();
  job.uiEncryption = PjlUiEncryption{ui.mode, ui.encKeyId, ui.modelId};
  job.keys = p->native.cipherKeys;
  job.printer = CorePrinter(p);
  job.spoolJobId = Job_GetJobId(p);
  job.documentName = p->documentName;
  std::memcpy(job.driverJobId, p->jobIdentifier, sizeof job.driverJobId);
  job.driverJobId[sizeof job.driverJobId - 1] = 0;
  job.interim = p->interimUI;
  job.interimSize = sizeof p->interimUI;
  SetOutputPaper(o, job);
  if (p->native.desc != nullptr) {
    PaperExtent low{}, high{};
    GetUserPaperSizeRange(&p->job.devDMode.devOption, p->native.deviceOptions, p->native.desc, &low, &high);
    job.customMinWidth = low.width;
    job.customMinLength = low.length;
    job.customMaxWidth = high.width;
    job.customMaxLength = high.length;
  }
  job.getCallingUser = &CallingUser;
  job.getJobOwner = &PJL_GetJobOwner;
  job.write = &WriteThroughJob;
  job.writeUser = p;
}

}  // namespace

BOOL Core_WriteJobHeader(CorePDEV* p) {
  const PjlTemplateSet* templates = p->native.pjlTemplates;
  if (templates == nullptr || templates->startCommand == nullptr || templates->damaged) {
    // A model that declares its PJL version or names header templates for
    // its colour modes is printed with a PJL header; without its template
    // file, or with a cut one, the job would print without it or with part.
    const DeviceDescription* desc = p->native.desc;
    if ((desc != nullptr && desc->VLPJLVer > 0) || p->native.colorSettings != nullptr) {
      SetLastError(VLM_ERROR_TEMPLATE_FILE);
      return FALSE;
    }
    return TRUE;
  }
  std::memset(p->pjlState, 0, 4);  // the header state word
  PjlColorSettingRow* colorRows = FlattenColorSettings(p->native.colorSettings);
  // Without its rows the header would leave the colour groups out.
  if (colorRows == nullptr && p->native.colorSettings != nullptr) return FALSE;
  PjlJob job;
  FillJob(p, job, colorRows);
  if (job.keys == nullptr) {
    // Without the key file a password field would go out empty: the header
    // is walked into nothing first, and the job fails when a field needed a key.
    PjlJob trial = job;
    trial.write = &WriteNowhere;
    PJL_WriteJobHeader(&trial);
    if (trial.keysMissing) {
      GlobalFree(colorRows);
      SetLastError(VLM_ERROR_KEY_FILE);
      return FALSE;
    }
  }
  PJL_WriteJobHeader(&job);
  GlobalFree(colorRows);
  if (job.outOfMemory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

void Core_WriteJobTrailer(CorePDEV* p) {
  if (p->native.pjlTemplates == nullptr) return;
  PjlColorSettingRow* colorRows = FlattenColorSettings(p->native.colorSettings);
  if (colorRows == nullptr && p->native.colorSettings != nullptr) {
    Core_FailDocument(p, ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  PjlJob job;
  FillJob(p, job, colorRows);
  PJL_WriteJobTrailer(&job);
  GlobalFree(colorRows);
  if (job.outOfMemory) Core_FailDocument(p, ERROR_NOT_ENOUGH_MEMORY);
}

