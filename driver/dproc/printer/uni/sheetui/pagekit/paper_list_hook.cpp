// The paper-list hook of the page chain.
#include "sheetui/cengine/setting_items.h"
#include "model/device_description.h"
#include "stores/papers/sheet_paper_lists.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "sheetui/pagekit/page_proc.h"
#include "state/state.h"

namespace {

// The paper items go back to the model's lists before the sheet's are freed
// (the engine points them at the lists of the sheet that runs it).
void UnbindSheetLists(const PROPSHEETPAGEW* page) {
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  const DeviceDescription* desc = GetDeviceDescription();
  if (!native || !GetSettingItemTable()) return;
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  struct {
    LONG index;
    const void* sheetList;
    OptionRecord* modelList;
  } items[] = {{special.paperSize, native->pPaperSizeList, desc ? desc->PaperSizeList : nullptr},
               {special.outPaperSize, native->pOutPaperSizeList, desc ? desc->OutPaperSizeList : nullptr}};
  for (const auto& i : items)
    if (SettingItem* item = ItemAt(i.index); item && i.sheetList && item->optionList == i.sheetList)
      item->optionList = i.modelList;
}

}  // namespace

void SheetPaperListProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Sheet_BuildPaperLists(reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
  } else if (message == WM_DESTROY) {
    const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
    if (Sheet_IsPlaceholder(page)) return;
    UnbindSheetLists(page);
    Sheet_FreePaperLists(page);
  }
}
