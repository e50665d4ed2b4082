// The sheet's paper lists in its work area.
#include "stores/papers/sheet_paper_lists.h"

#include "stores/papers/papers.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

// Fills a sheet's work area with its input and output paper lists on the first call and releases
// them again on request. The output list takes its forms from the finished input list, so the
// input list has to be built first. bPaperListsBuilt ties the two functions together: it is set
// only after both pointers and counts are stored, and freeing does nothing unless it is set.
BOOL Sheet_BuildPaperLists(const PROPSHEETPAGEW* page) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  const DeviceDescription* desc = GetDeviceDescription();
  if (!work || !native || !desc) return FALSE;
  if (work->bPaperListsBuilt) return TRUE;
  HANDLE printer = Sheet_GetPrinter(page);
  // An invalid handle becomes null, so the plain test of the handle below also leaves out the
  // forms.
  if (printer == INVALID_HANDLE_VALUE) printer = nullptr;
  GetCustomPaperData(printer, &work->CustomPaperData);
  // Custom papers belong to the documents of this system's own sheets; the
  // spooler's forms only when the printer offers them and the sheet is not
  // a plug-in's special context.
  const CustomPaperData* custom = Sheet_IsPropSheetData(page) ? &work->CustomPaperData : nullptr;
  const DevOption* devOption = Sheet_GetDevOption(page);
  const bool withForms = devOption && devOption->UseServerForm && Sheet_GetContextFlag(page) == 0 && printer;
  SpoolerFormList forms = withForms ? SpoolerFormList(printer) : SpoolerFormList();
  PaperList in = BuildSheetPaperSizeList(desc, GetDeviceOptionTable(), devOption, custom, withForms ? &forms : nullptr);
  PaperList out = BuildSheetOutPaperSizeList(desc, GetDeviceOptionTable(), devOption, custom, in);
  native->pPaperSizeList = in.entries;
  work->nPaperSizes = DWORD(in.count);
  native->pOutPaperSizeList = out.entries;
  work->nOutPaperSizes = DWORD(out.count);
  work->bPaperListsBuilt = 1;
  return TRUE;
}

void Sheet_FreePaperLists(const PROPSHEETPAGEW* page) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!work || !native || !work->bPaperListsBuilt) return;
  // The work area keeps pointer and count apart, so they are joined again for FreePaperList.
  PaperList in{static_cast<PaperListEntry*>(native->pPaperSizeList), LONG(work->nPaperSizes)};
  PaperList out{static_cast<PaperListEntry*>(native->pOutPaperSizeList), LONG(work->nOutPaperSizes)};
  FreePaperList(&in);
  FreePaperList(&out);
  // With pointers, counts and mark cleared, a second free returns early and a later build starts
  // afresh.
  native->pPaperSizeList = native->pOutPaperSizeList = nullptr;
  work->nPaperSizes = work->nOutPaperSizes = 0;
  work->bPaperListsBuilt = 0;
}
