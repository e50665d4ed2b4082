// The engine's view of a dialog's sheet, read through the sheet context
// accessors.
#include <cstring>

#include "sheetui/cengine/constraint_engine.h"
#include "stores/easyset/easyset.h"
#include "model/device_description.h"
#include "stores/overlay/form_lists.h"
#include "records/paperlist.h"
#include "sheetui/pagekit/page_state.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

BOOL ResolveSheetFromContext(HWND dialog, ConstraintSheet* out) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(dialog);
  if (!page || Sheet_IsPlaceholder(page) || !page->lParam) return FALSE;
  std::memset(out, 0, sizeof *out);
  out->key = reinterpret_cast<const void*>(page->lParam);
  out->engineState = PageState_EngineSlot(page);
  out->oemdev = Sheet_GetOEMDEV(page);
  out->devOption = Sheet_GetDevOption(page);
  HANDLE printer = Sheet_GetPrinter(page);
  out->printer = printer == INVALID_HANDLE_VALUE ? nullptr : printer;
  out->isCoreSheet = Sheet_IsPropSheetData(page);
  out->isPrinterSheet = out->isCoreSheet ? Sheet_GetKind(page) != 0 : Sheet_GetKind(page) == 2;
  out->editedTray = -1;
  out->hostSpoolsRaw = !out->isCoreSheet && !Sheet_TestCoreOptItem(page);
  if (UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page); native && native->pEasySetList) {
    const auto* favourites = static_cast<const EasySetList*>(native->pEasySetList);
    out->sharedFavourites = EasySet_CountShared(favourites);
    out->personalFavourites = EasySet_CountPersonal(favourites);
  }
  if (UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page); native && native->pFormList) {
    // The list cache keeps host form files for overlay dialog types 1 and 2,
    // device forms otherwise.
    const DeviceDescription* desc = GetDeviceDescription();
    if (desc && (desc->Overlay_DlgType == 1 || desc->Overlay_DlgType == 2)) {
      const auto* forms = static_cast<const FormFileList*>(native->pFormList);
      for (const FormFileNode* n = FormList_GetFirstShared(forms); n; n = n->next) ++out->sharedOverlayForms;
      out->overlayForms = out->sharedOverlayForms;
      for (const FormFileNode* n = FormList_GetFirst(forms); n; n = n->next) ++out->overlayForms;
    } else {
      const auto* forms = static_cast<const DevFormList*>(native->pFormList);
      for (const DevFormNode* n = DevFormList_GetFirst(forms); n; n = n->next) out->overlayForms += n->registered ? 1 : 0;
    }
  }
  if (UIWorkArea* work = Sheet_GetWorkArea(page)) {
    out->userPaperListsBuilt = work->bPaperListsBuilt != 0;
    if (UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page); native && work->bPaperListsBuilt) {
      out->binding.paperSizeList = static_cast<PaperListEntry*>(native->pPaperSizeList);
      out->binding.outPaperSizeList = static_cast<PaperListEntry*>(native->pOutPaperSizeList);
    }
    out->ruleFlags = reinterpret_cast<BYTE*>(&work->uUiFlags);
    out->excelJobControl = work->nExcelJobCtrl == 1;
    out->hasDeviceHostName = work->szDeviceHost[0] != 0;
    out->customPaperCount = work->CustomPaperData.count;
    out->devicePasswordUsable = work->bDevInfoPassSet != 0;
    out->fixSettings = &work->FixSetting;
  }
  return TRUE;
}
