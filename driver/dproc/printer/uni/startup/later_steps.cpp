// Empty until the item table and the dialog framework exist in this library; see later_steps.h.
#include "startup/later_steps.h"

#include "inputrules/inputrules.h"

void BuildSettingItemTableAtAttach() {}
void DestroyHintToolWindowsAtDetach() {}
void FreeRuleItemMapAtDetach() {}
void FreeSettingItemTableAtDetach() {}
void FreeInputRulesAtDetach() { FreeFieldRules(); }
