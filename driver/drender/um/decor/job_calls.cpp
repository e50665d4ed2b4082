#include "decor/job_calls.h"

#include "decor/copy_protect.h"
#include "decor/overlay_form.h"
#include "decor/separator_page.h"

JobCalls Decor_JobCalls(BOOL (*writeHeader)(CorePDEV* pdev), void (*writeTrailer)(CorePDEV* pdev)) {
  JobCalls calls{};
  calls.writeHeader = writeHeader;
  calls.writeTrailer = writeTrailer;
  calls.tileCopyProtect = Decor_TileCopyProtect;
  calls.resetCopyProtect = Decor_ResetCopyProtect;
  calls.copyProtectOnReset = Decor_OnResetPDEV;
  calls.drawSeparatorPage = Decor_DrawSeparatorPage;
  calls.saveOverlayForm = Form_SaveOverlayForm;
  calls.loadOverlayForm = Form_LoadIntoStore;
  return calls;
}
