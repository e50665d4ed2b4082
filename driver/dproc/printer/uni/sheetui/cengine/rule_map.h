// The rule-to-item map: every keyword of every loaded constraint rule turned
// into an item index once, so that the engine never searches by name, and
// the four rule-group ranges the walk iterates.
#pragma once

#include <vlmplat/windows.h>

#include "sheetui/cengine/setting_items.h"
#include "stores/constraints/constraint_records.h"

struct RuleItemRow {
  LONG conditionItemCount;
  LONG* conditionItems;  // NO_ITEM for an empty keyword or one that names no item
  LONG subjectItem;
  DWORD userPaperRule;
};

// The map: one row per rule, in rule order, with the row count.
struct RuleItemMap {
  RuleItemRow* rows;
  LONG rowCount;
};

// {first rule, rule count} of groups 1022, 1023, 1024, 1025.
#define RULE_RANGE_FORCING 0
#define RULE_RANGE_MARKING 1
#define RULE_RANGE_HINT 2
#define RULE_RANGE_LISTING 3
struct RuleGroupRange {
  LONG first;
  LONG count;
};

// Builds the map for `rules` (replacing an old one). 0 when an argument is
// missing or memory runs out. A keyword that names no item maps to NO_ITEM and
// the engine skips its rule; one that is no setting of this driver at all (a
// fault of the rules file) also leaves a debugger note naming the rule.
BOOL BuildRuleItemMap(const ConstraintRule* rules, LONG ruleCount, const SettingItem* table,
                      const DeviceDescription* desc, const DeviceOptionRow* optionTable);
void FreeRuleItemMap();

LONG GetRuleMapCount();
const RuleGroupRange* GetRuleGroupRanges();  // four ranges
// Group ranges of a rule list, as the map computes them (also for tests).
void ComputeRuleGroupRanges(const ConstraintRule* rules, LONG ruleCount, RuleGroupRange (&ranges)[4]);

LONG GetConditionItem(LONG rule, LONG condition);
// The subject item; NO_ITEM when the index is out of range, the rule names no
// item, or the printer-sheet flag is set and the item is not a device item.
LONG GetRuleSubjectItem(const SettingItem* table, BOOL printerSheet, LONG rule);
DWORD IsUserPaperRule(LONG rule);
