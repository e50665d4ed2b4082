// Steps of start-up and teardown whose work lives in other parts of the
// library; see later_steps.h.
#include "startup/later_steps.h"

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/rule_map.h"
#include "sheetui/cengine/setting_items.h"
#include "stores/constraints/constraint_file.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/inputrules/inputrules.h"
#include "stores/settings/doc_defaults.h"
#include "state/state.h"

void BuildSettingItemTableAtAttach() {
  const DeviceDescription* desc = GetDeviceDescription();
  BuildItemTable(kSettingItemDefs, desc, GetDeviceOptionTable());
  SelectBindingEdgeItem(desc, GetDocumentTemplate());
  BuildRuleItemMap(GetConstraintRules(), LONG(GetConstraintRuleCount()), GetSettingItemTable(), desc,
                   GetDeviceOptionTable());
}
void DestroyHintToolWindowsAtDetach() {
  DestroyHintToolWindows();
  DestroySheetStopIconToolWindows();
}
void FreeRuleItemMapAtDetach() {
  BuildSettingItemsOnFirstUse(nullptr);  // a build still pending ends with the library
  FreeRuleItemMap();
}
void FreeSettingItemTableAtDetach() {
  BuildSettingItemsOnFirstUse(nullptr);
  FreeItemTable();
}
void FreeInputRulesAtDetach() { FreeFieldRules(); }
