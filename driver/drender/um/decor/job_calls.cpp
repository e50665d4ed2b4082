#include "decor/job_calls.h"

#include "decor/copy_protect.h"
#include "decor/overlay_form.h"
#include "decor/separator_page.h"

void Decor_FillJobCalls(JobCalls* calls) {
  calls->tileCopyProtect = Decor_TileCopyProtect;
  calls->resetCopyProtect = Decor_ResetCopyProtect;
  calls->copyProtectOnReset = Decor_OnResetPDEV;
  calls->drawSeparatorPage = Decor_DrawSeparatorPage;
  calls->saveOverlayForm = Form_SaveOverlayForm;
  calls->loadOverlayForm = Form_LoadIntoStore;
}
