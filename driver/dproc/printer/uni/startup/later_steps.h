// Steps of start-up and teardown whose work belongs to parts of the library
// that come later: the setting item table with its rule-to-item map, the
// dialogs' hint tooltips and the per-control input rules. The start-up calls
// each at its place in the sequence; each is empty until that work fills it.
#pragma once

// Attach, after the model-dependent library is bound and only when the model
// record exists: build the SettingItemTable from the static item definitions
// and the installable-option table, give the binding-edge item its keyword
// and list for the document template, and build the rule-to-item map from the
// loaded constraint rules.
void BuildSettingItemTableAtAttach();

// Detach, after the hint blocks are freed: destroy the tooltip windows the
// dialogs left in their hint records.
void DestroyHintToolWindowsAtDetach();
// Detach, after the constraint tables are freed.
void FreeRuleItemMapAtDetach();
// Detach, after the model record is freed.
void FreeSettingItemTableAtDetach();
// Part of FreeDeviceDescription, after the installable-option table.
void FreeInputRulesAtDetach();
