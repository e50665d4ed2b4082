/*
 * Binds copy protect, separator page and overlay form functions into one table returned by value,
 * beside the caller's two function pointers.
 */
#include "decor/job_calls.h"

#include "decor/copy_protect.h"
#include "decor/overlay_form.h"
#include "decor/separator_page.h"

JobCalls Decor_JobCalls(BOOL (*writeHeader)(CorePDEV* pdev), void (*writeTrailer)(CorePDEV* pdev)) {
  // Designators must follow the order in which JobCalls declares its members, or this does not
  // compile.
  return JobCalls{.writeHeader = writeHeader,
                  .writeTrailer = writeTrailer,
                  .tileCopyProtect = Decor_TileCopyProtect,
                  .resetCopyProtect = Decor_ResetCopyProtect,
                  .copyProtectOnReset = Decor_OnResetPDEV,
                  .drawSeparatorPage = Decor_DrawSeparatorPage,
                  .saveOverlayForm = Form_SaveOverlayForm,
                  .loadOverlayForm = Form_LoadIntoStore};
}
