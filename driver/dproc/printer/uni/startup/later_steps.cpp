// Steps of start-up and teardown whose work lives in other parts of the
// library; see later_steps.h.
#include "startup/later_steps.h"

#include "cengine/constraint_engine.h"
#include "cengine/rule_map.h"
#include "cengine/setting_items.h"
#include "constraints/constraint_file.h"
#include "hints/stop_icons.h"
#include "inputrules/inputrules.h"
#include "settings/doc_defaults.h"
#include "startup/startup.h"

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
void FreeRuleItemMapAtDetach() { FreeRuleItemMap(); }
void FreeSettingItemTableAtDetach() { FreeItemTable(); }
void FreeInputRulesAtDetach() { FreeFieldRules(); }
