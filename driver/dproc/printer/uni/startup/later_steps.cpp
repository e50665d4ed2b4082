// Empty until the item table, the dialog framework and the input rules exist in this library; see later_steps.h.
#include "startup/later_steps.h"

void BuildSettingItemTableAtAttach() {}
void DestroyHintToolWindowsAtDetach() {}
void FreeRuleItemMapAtDetach() {}
void FreeSettingItemTableAtDetach() {}
void FreeInputRulesAtDetach() {}
