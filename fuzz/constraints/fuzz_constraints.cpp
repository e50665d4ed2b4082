// Arbitrary bytes as VLMDRVXC.VPD: loaded into the constraint tables, walked
// the way the engine walks them (every rule's conditions, ids and actions
// through its list pointers), the version text read, and freed again.
#include "constraints/constraint_file.h"

#include <cstdint>

#include "../common/fuzz_file.h"

namespace {

// Keeps the walk from being optimised away.
volatile uint32_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_constraints", ".VPD");
  if (!input.Write(data, size)) return 0;

  ConstraintHeader* header = GetConstraintHeader();
  LoadConstraintTablesFromPath(input.wide(), header);
  uint32_t sum = 0;
  ConstraintRule* rules = GetConstraintRules();
  for (DWORD r = 0; r < GetConstraintRuleCount(); ++r) {
    const ConstraintRule& rule = rules[r];
    sum += uint32_t(rule.ruleGroup) + rule.subject.keyword[0] + rule.target.value[31];
    for (int c = 0; c < rule.conditionCount; ++c) sum += rule.conditions[c].keyword[0] + uint32_t(rule.conditions[c].compareOp);
    for (LONG i = 0; i < rule.idCount; ++i) sum += rule.ids[i];
    for (int a = 0; a < rule.actionCount; ++a) sum += uint32_t(rule.actions[a].actionArg);
    // One row past each list is the next rule's first row or the zero row behind the table.
    sum += rule.conditions[rule.conditionCount].compareOp;
    sum += rule.ids[rule.idCount];
    sum += uint32_t(rule.actions[rule.actionCount].actionCode);
  }
  g_sink = sum;
  WCHAR version[CST_VERSION_TEXT_UNITS] = {};
  GetConstraintVersionText(header, version);
  FreeConstraintTables(header);
  return 0;
}
