// The constraint-rule compiler: the file it lays out, and its messages for
// bad sources.
#include "vpdc-cst/vpdccst.h"

#include "stores/constraints/constraint_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  EXPECT_LE(offset + sizeof value, bytes.size());
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::vector<uint8_t> CompileOk(const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vpdccst::Compile(source, "t.vpcs", bytes, error)) << error;
  return bytes;
}

std::u16string Text(const WCHAR (&field)[CST_TEXT_UNITS]) { return std::u16string(field); }

TEST(VpdcCst, LaysOutHeaderAndTablesBackToBack) {
  auto bytes = CompileOk(R"(
version "2.10"
rule forcing
  subject DoubleSides
  target DoubleSides = Simplex
  if MediaType = OHP
  if MediaType = OHP2
  expr 0 1 or end
  action disable
  action message 201
end
rule marking
  subject MediaType Sub
  target MediaType != "\u00e9t\u00e9"
  if Copies >= 2
  action mark 7
end
rule listing
  subject TonerSave
end
)");
  auto header = At<ConstraintFileHeader>(bytes, 0);
  EXPECT_EQ(header.ruleCount, 3u);
  EXPECT_EQ(header.rulesOffset, 240u);
  EXPECT_EQ(header.conditionCount, 3u);
  EXPECT_EQ(header.conditionsOffset, 240u + 3 * 292);
  EXPECT_EQ(header.idCount, 6u);
  EXPECT_EQ(header.idsOffset, header.conditionsOffset + 3 * 132);
  EXPECT_EQ(header.actionCount, 3u);
  EXPECT_EQ(header.actionsOffset, header.idsOffset + 6 * 4);
  EXPECT_EQ(bytes.size(), header.actionsOffset + 3 * 8u);
  EXPECT_STREQ(header.versionKey, "Ver_Cst");
  EXPECT_STREQ(header.versionValue, "2.10");
  EXPECT_EQ(header.rulesBytes, 3u * 292);

  auto r0 = At<ConstraintRuleRow>(bytes, 240);
  EXPECT_EQ(r0.ruleGroup, CST_GROUP_FORCING);
  EXPECT_EQ(r0.conditionCount, 2);
  EXPECT_EQ(r0.idCount, 4);
  EXPECT_EQ(r0.actionCount, 2);
  EXPECT_EQ(Text(r0.subject.keyword), u"DoubleSides");
  EXPECT_EQ(Text(r0.subject.value), u"");
  EXPECT_EQ(r0.subject.compareOp, 0);
  EXPECT_EQ(Text(r0.target.value), u"Simplex");
  EXPECT_EQ(r0.target.compareOp, CST_CMP_EQUAL);
  EXPECT_EQ(r0.conditions, 0u);  // list slots carry nothing in the file

  auto r1 = At<ConstraintRuleRow>(bytes, 240 + 292);
  EXPECT_EQ(r1.ruleGroup, CST_GROUP_MARKING);
  EXPECT_EQ(Text(r1.subject.value), u"Sub");
  EXPECT_EQ(Text(r1.target.value), u"\u00e9t\u00e9");
  EXPECT_EQ(r1.target.compareOp, CST_CMP_NOT_EQUAL);
  EXPECT_EQ(r1.idCount, 2);  // one condition: "0 end" written by the compiler

  auto c1 = At<ConstraintCondition>(bytes, header.conditionsOffset + 132);
  EXPECT_EQ(Text(c1.keyword), u"MediaType");
  EXPECT_EQ(Text(c1.value), u"OHP2");
  EXPECT_EQ(c1.compareOp, CST_CMP_EQUAL);
  auto c2 = At<ConstraintCondition>(bytes, header.conditionsOffset + 264);
  EXPECT_EQ(c2.compareOp, CST_CMP_GREATER_EQUAL);

  std::vector<DWORD> ids;
  for (DWORD i = 0; i < header.idCount; ++i) ids.push_back(At<DWORD>(bytes, header.idsOffset + 4 * i));
  EXPECT_EQ(ids, (std::vector<DWORD>{0, 1, CST_ID_OR, CST_ID_END, 0, CST_ID_END}));
}

TEST(VpdcCst, WritesDefaultExpressionsActionsAndOverrides) {
  auto bytes = CompileOk(R"(
rule hint
  if A = 1
  if B = 2
  if C = 3
  action evaluate 200
  action code 7 -3
  action icon 400
end
set conditionCount 2
set rulesBytes 0xdead
size 1000
)");
  auto header = At<ConstraintFileHeader>(bytes, 0);
  EXPECT_EQ(header.conditionCount, 2u);
  EXPECT_EQ(header.rulesBytes, 0xdeadu);
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(header.versionKey[0], 0);  // no version line: no key
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < header.idCount; ++i) ids.push_back(At<DWORD>(bytes, header.idsOffset + 4 * i));
  EXPECT_EQ(ids, (std::vector<DWORD>{0, 1, CST_ID_AND, 2, CST_ID_AND, CST_ID_END}));
  auto a1 = At<ConstraintAction>(bytes, header.actionsOffset + 8);
  EXPECT_EQ(a1.actionCode, 7);
  EXPECT_EQ(a1.actionArg, -3);
  EXPECT_EQ(At<ConstraintAction>(bytes, header.actionsOffset).actionCode, CST_ACTION_EVALUATE);
  EXPECT_EQ(At<ConstraintAction>(bytes, header.actionsOffset + 16).actionCode, CST_ACTION_STOP_ICON);
}

TEST(VpdcCst, RawCountsAndIdsForBrokenFiles) {
  auto bytes = CompileOk(R"(
versionkey "VER_CST"
version "x"
rule 1020
  if A = 1
  ids 5 99 1017
  counts conditions=200 ids=-1 actions=3
end
)");
  auto header = At<ConstraintFileHeader>(bytes, 0);
  EXPECT_STREQ(header.versionKey, "VER_CST");
  auto row = At<ConstraintRuleRow>(bytes, 240);
  EXPECT_EQ(row.ruleGroup, 1020);
  EXPECT_EQ(row.conditionCount, 200);
  EXPECT_EQ(row.idCount, -1);
  EXPECT_EQ(row.actionCount, 3);
  EXPECT_EQ(header.idCount, 3u);
  EXPECT_EQ(At<DWORD>(bytes, header.idsOffset + 4), 99u);
}

TEST(VpdcCst, EmptySourceIsAHeaderOnly) {
  auto bytes = CompileOk("# nothing\n\n");
  ASSERT_EQ(bytes.size(), 240u);
  auto header = At<ConstraintFileHeader>(bytes, 0);
  EXPECT_EQ(header.ruleCount, 0u);
  EXPECT_EQ(header.conditionsOffset, 240u);
}

// The sample model's rule set uses every group, compare code, action code and
// expression id that the engine knows, and every special value.
TEST(VpdcCst, SampleRulesExerciseEveryCode) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(vpdccst::CompileFile(std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/constraints.vpcs", bytes, error))
      << error;
  auto header = At<ConstraintFileHeader>(bytes, 0);
  std::set<LONG> groups, compares, actions;
  std::set<DWORD> ids;
  std::set<std::u16string> values;
  LONG lastGroup = 0;
  for (DWORD r = 0; r < header.ruleCount; ++r) {
    auto row = At<ConstraintRuleRow>(bytes, header.rulesOffset + 292 * r);
    EXPECT_GE(row.ruleGroup, lastGroup) << "rule " << r;
    lastGroup = row.ruleGroup;
    groups.insert(row.ruleGroup);
    values.insert(Text(row.target.value));
  }
  for (DWORD c = 0; c < header.conditionCount; ++c) {
    auto condition = At<ConstraintCondition>(bytes, header.conditionsOffset + 132 * c);
    compares.insert(condition.compareOp);
    values.insert(Text(condition.value));
  }
  for (DWORD i = 0; i < header.idCount; ++i) ids.insert(At<DWORD>(bytes, header.idsOffset + 4 * i));
  for (DWORD a = 0; a < header.actionCount; ++a) actions.insert(At<ConstraintAction>(bytes, header.actionsOffset + 8 * a).actionCode);

  EXPECT_EQ(groups, (std::set<LONG>{1019, 1022, 1023, 1024, 1025}));
  EXPECT_EQ(compares, (std::set<LONG>{1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014}));
  for (LONG code : {1028, 1029, 1030, 1031, 1032}) EXPECT_TRUE(actions.count(code)) << code;
  EXPECT_GT(actions.size(), 5u) << "an action code the engine ignores";
  for (DWORD id : {CST_ID_AND, CST_ID_OR, CST_ID_END}) EXPECT_TRUE(ids.count(id)) << id;
  for (const char16_t* value : {CST_VALUE_DEFAULT_PAPER, CST_VALUE_USER_PAPER, CST_VALUE_USER_LONG_PAPER,
                                CST_VALUE_USER_LARGE_PAPER, CST_VALUE_OUT_USER_PAPER, u""}) {
    EXPECT_TRUE(values.count(value)) << std::u16string(value).size();
  }
  EXPECT_STREQ(header.versionKey, "Ver_Cst");
}

struct BadSource {
  const char* name;
  const char* source;
  const char* message;  // the whole "file:line: what"
};

class VpdcCstErrors : public ::testing::TestWithParam<BadSource> {};

TEST_P(VpdcCstErrors, NamesLineAndFault) {
  std::vector<uint8_t> bytes{1, 2, 3};
  std::string error;
  EXPECT_FALSE(vpdccst::Compile(GetParam().source, "t.vpcs", bytes, error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_TRUE(bytes.empty());
}

const BadSource kBadSources[] = {
    {"UnknownStatement", "bogus 1\n", "t.vpcs:1: unknown statement 'bogus'"},
    {"UnknownRuleStatement", "rule forcing\n  when A = 1\nend\n", "t.vpcs:2: unknown statement 'when' in a rule"},
    {"EndWithoutRule", "\nend\n", "t.vpcs:2: 'end' without 'rule'"},
    {"RuleWithoutEnd", "rule hint\n  if A = 1\n", "t.vpcs:1: rule without 'end'"},
    {"RuleInsideRule", "rule hint\nrule hint\n", "t.vpcs:2: 'rule' inside a rule (missing 'end')"},
    {"UnknownGroup", "rule forcin\nend\n",
     "t.vpcs:1: unknown rule group 'forcin' (leading, forcing, marking, hint, listing or 1019 to 1025)"},
    {"GroupOutOfRange", "rule 1026\nend\n", "t.vpcs:1: number out of range for a rule group: 1026 (1019 to 1025)"},
    {"GroupsNotSorted", "rule marking\nend\nrule forcing\nend\n",
     "t.vpcs:3: rule of group 1022 after a rule of group 1023: rules must be sorted by group"},
    {"UnknownCompare", "rule hint\n  if A =~ 1\nend\n",
     "t.vpcs:2: unknown compare '=~' (=, !=, <, >, <=, >=, never or a code)"},
    {"IfNeedsThreeParts", "rule hint\n  if A 1\nend\n", "t.vpcs:2: 'if' takes a keyword, a compare and a value"},
    {"KeywordTooLong", "rule hint\n  if ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 = 1\nend\n",
     "t.vpcs:2: keyword 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345' is longer than 31 UTF-16 units"},
    {"ValueTooLong", "rule hint\n  target A = \"0123456789012345678901234567890123\"\nend\n",
     "t.vpcs:2: value '0123456789012345678901234567890123' is longer than 31 UTF-16 units"},
    {"TwoSubjects", "rule hint\n  subject A\n  subject B\nend\n", "t.vpcs:3: rule has two 'subject' lines"},
    {"ExprIndexBeyondConditions", "rule hint\n  if A = 1\n  expr 0 1 or end\nend\n",
     "t.vpcs:3: condition index 1 in 'expr', but the rule has 1 conditions"},
    {"ExprUnderflow", "rule hint\n  if A = 1\n  expr 0 and end\nend\n",
     "t.vpcs:3: 'and' needs two results before it"},
    {"ExprWithoutEnd", "rule hint\n  if A = 1\n  expr 0\nend\n", "t.vpcs:3: 'expr' must end with 'end'"},
    {"ExprLeavesTwo", "rule hint\n  if A = 1\n  if B = 1\n  expr 0 1 end\nend\n",
     "t.vpcs:4: 'end' needs exactly one result on the stack, found 2"},
    {"ExprAfterEnd", "rule hint\n  if A = 1\n  expr 0 end 0\nend\n", "t.vpcs:3: 'end' must be the last id of 'expr'"},
    {"ExprStackOverflow",
     "rule hint\n  if A = 1\n  expr 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 end\nend\n",
     "t.vpcs:3: expression needs more than 20 stack entries"},
    {"UnknownAction", "rule hint\n  action shout 1\nend\n",
     "t.vpcs:2: unknown action 'shout' (disable, message, mark, icon, evaluate or code)"},
    {"MessageNeedsNumber", "rule hint\n  action message\nend\n", "t.vpcs:2: 'action message' needs a message number"},
    {"BadNumber", "rule hint\n  action icon 4x\nend\n", "t.vpcs:2: expected a number for an action argument, got '4x'"},
    {"CountsOutOfRange", "rule hint\n  counts conditions=256\nend\n",
     "t.vpcs:2: number out of range for conditions: 256 (0 to 255)"},
    {"UnterminatedString", "version \"1.0\n", "t.vpcs:1: unterminated string"},
    {"VersionTooLong",
     "version \"012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678"
     "90123456789012345678901234567\"\n",
     "t.vpcs:1: version is longer than 127 bytes"},
    {"VersionNotAscii", "version \"\u00e9\"\n", "t.vpcs:1: non-ASCII character in an 8-bit text (use \\xHH)"},
    {"UnknownHeaderField", "set ruleCounts 3\n", "t.vpcs:1: unknown header field 'ruleCounts'"},
    {"UnknownEscape", "rule hint\n  subject \"a\\q\"\nend\n", "t.vpcs:2: unknown escape \\q"},
};

INSTANTIATE_TEST_SUITE_P(Sources, VpdcCstErrors, ::testing::ValuesIn(kBadSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
