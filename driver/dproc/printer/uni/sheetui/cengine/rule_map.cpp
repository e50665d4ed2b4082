// The rule-to-item map and the group ranges.
#include "sheetui/cengine/rule_map.h"

#include "state/state.h"

#include <cstring>

#include "model/device_options.h"

namespace {

RuleItemMap g_map;
RuleGroupRange g_ranges[4];

bool Equals32(const WCHAR* a, const char16_t* b) {
  for (int i = 0; i < CST_TEXT_UNITS; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

bool IsUserPaperCondition(const ConstraintCondition& c) {
  return (Equals32(c.keyword, u"PaperSize") && Equals32(c.value, u"UserPaper")) ||
         (Equals32(c.keyword, u"OutPaperSize") && Equals32(c.value, u"OutUserPaper")) ||
         Equals32(c.keyword, u"UserPaper_Width") || Equals32(c.keyword, u"UserPaper_Length") ||
         Equals32(c.keyword, u"OutUserPaper_Width") || Equals32(c.keyword, u"OutUserPaper_Length");
}

DWORD UserPaperRule(const ConstraintRule& rule) {
  for (int j = 0; j < rule.conditionCount; ++j)
    if (IsUserPaperCondition(rule.conditions[j])) return 1;
  const WCHAR* value = rule.ruleGroup == CST_GROUP_MARKING ? rule.target.value : rule.subject.value;
  if (Equals32(rule.subject.keyword, u"PaperSize") && Equals32(value, u"UserPaper")) return 1;
  if (Equals32(rule.subject.keyword, u"OutPaperSize") && Equals32(value, u"OutUserPaper")) return 1;
  return 0;
}

// A keyword the driver knows at all: a definition row, an installable option,
// a device setting or an alias of the binding edge. Rows a model leaves out
// (the numbering items) count as known: their rules are skipped without a note.
bool KnownKeyword(const WCHAR* keyword, const DeviceOptionRow* optionTable) {
  char narrow[CST_TEXT_UNITS + 1] = {};
  WideCharToMultiByte(CP_ACP, 0, keyword, CST_TEXT_UNITS, narrow, CST_TEXT_UNITS, nullptr, nullptr);
  narrow[CST_TEXT_UNITS] = 0;
  for (const SettingItemDef* d = kSettingItemDefs; d->keyword[0]; ++d)
    if (std::strncmp(d->keyword, narrow, CST_TEXT_UNITS) == 0) return true;
  static const char* const kOthers[] = {"BindingEdge_PRN_Portrait", "BindingEdge_PRN_Landscape", "BindingEdge_PS",
                                        "BindingEdge_MFP", "MediaType_Size", "MediaType_Orientation",
                                        "MediaType_Paper", "MediaType_Weight", "MediaType_Color", "MediaType_Hole",
                                        "Settings_UserName", "Settings_HostName", "Settings_AccessNumber"};
  for (const char* other : kOthers)
    if (std::strcmp(other, narrow) == 0) return true;
  if (optionTable)
    for (const DeviceOptionRow* row = optionTable; row->keyword[0]; ++row)
      if (std::strncmp(row->keyword, narrow, CST_TEXT_UNITS) == 0) return true;
  return false;
}

// A keyword no setting of this driver has is a fault of the rules file: its
// rule can never hold. The rule is skipped like one whose setting the model
// leaves out, and the debugger learns which rule and which keyword.
void NoteUnknownKeyword(LONG rule, const WCHAR* keyword, const DeviceOptionRow* optionTable) {
  if (!keyword[0] || KnownKeyword(keyword, optionTable)) return;
  WCHAR name[CST_TEXT_UNITS + 1] = {};
  std::memcpy(name, keyword, CST_TEXT_UNITS * sizeof(WCHAR));
  WCHAR note[160] = {};
  VlmFormatW(note, 160, u"VLMDRVXC.VPD: rule %ld (from 0) names \"%s\", which is no setting; the rule is skipped\n",
             long(rule), name);
  OutputDebugStringW(note);
}

}  // namespace

LONG GetRuleMapCount() {
  SettingItemsReady();
  return g_map.rowCount;
}
const RuleGroupRange* GetRuleGroupRanges() {
  SettingItemsReady();
  return g_ranges;
}

void FreeRuleItemMap() {
  if (g_map.rows) {
    for (LONG i = 0; i < g_map.rowCount; ++i)
      if (g_map.rows[i].conditionItems) LocalFree(g_map.rows[i].conditionItems);
    LocalFree(g_map.rows);
  }
  g_map.rows = nullptr;
  g_map.rowCount = 0;
  std::memset(g_ranges, 0, sizeof g_ranges);
}

void ComputeRuleGroupRanges(const ConstraintRule* rules, LONG ruleCount, RuleGroupRange (&ranges)[4]) {
  std::memset(ranges, 0, sizeof ranges);
  LONG group = CST_GROUP_LEADING;
  int current = 0;
  for (LONG i = 0; i < ruleCount; ++i) {
    if (rules[i].ruleGroup != group) {
      if (i > 0) ranges[current].count = i - ranges[current].first;
      int range = rules[i].ruleGroup - CST_GROUP_FORCING;
      if (range < 0 || range > 3) return;
      current = range;
      ranges[current].first = i;
      group = rules[i].ruleGroup;
    }
    if (i == ruleCount - 1) ranges[current].count = i - ranges[current].first + 1;
  }
}

BOOL BuildRuleItemMap(const ConstraintRule* rules, LONG ruleCount, const SettingItem* table,
                      const DeviceDescription* desc, const DeviceOptionRow* optionTable) {
  FreeRuleItemMap();
  if (!rules || ruleCount <= 0 || !table) return FALSE;
  g_map.rows = static_cast<RuleItemRow*>(LocalAlloc(LPTR, SIZE_T(ruleCount) * sizeof(RuleItemRow)));
  if (!g_map.rows) return FALSE;
  g_map.rowCount = ruleCount;
  for (LONG i = 0; i < ruleCount; ++i) {
    const ConstraintRule& rule = rules[i];
    RuleItemRow& row = g_map.rows[i];
    row.conditionItemCount = rule.conditionCount;
    if (rule.conditionCount) {
      row.conditionItems = static_cast<LONG*>(LocalAlloc(LPTR, SIZE_T(rule.conditionCount) * sizeof(LONG)));
      if (!row.conditionItems) {
        FreeRuleItemMap();
        return FALSE;
      }
    }
    row.userPaperRule = UserPaperRule(rule);
    for (int j = 0; j < rule.conditionCount; ++j) {
      const ConstraintCondition& c = rule.conditions[j];
      row.conditionItems[j] = c.keyword[0] ? FindItemByKeyword(table, c.keyword, c.value, desc) : NO_ITEM;
      NoteUnknownKeyword(i, c.keyword, optionTable);
    }
    row.subjectItem = FindItemByKeyword(table, rule.subject.keyword, rule.subject.value, desc);
    NoteUnknownKeyword(i, rule.subject.keyword, optionTable);
  }
  ComputeRuleGroupRanges(rules, ruleCount, g_ranges);
  return TRUE;
}

LONG GetConditionItem(LONG rule, LONG condition) {
  SettingItemsReady();
  if (!g_map.rows || rule < 0 || rule >= g_map.rowCount) return NO_ITEM;
  const RuleItemRow& row = g_map.rows[rule];
  if (condition < 0 || condition >= row.conditionItemCount) return NO_ITEM;
  return row.conditionItems[condition];
}

LONG GetRuleSubjectItem(const SettingItem* table, BOOL printerSheet, LONG rule) {
  SettingItemsReady();
  if (!g_map.rows || !table || rule < 0 || rule >= g_map.rowCount) return NO_ITEM;
  LONG item = g_map.rows[rule].subjectItem;
  if (item < 0) return NO_ITEM;  // never read the item before it
  if (printerSheet && !table[item].isDeviceItem) return NO_ITEM;
  return item;
}

DWORD IsUserPaperRule(LONG rule) {
  SettingItemsReady();
  if (!g_map.rows || rule < 0 || rule >= g_map.rowCount) return 0;
  return g_map.rows[rule].userPaperRule;
}
