// Loading the constraint file: what each kind of file leaves in the tables.
#include "stores/constraints/constraint_file.h"

#include "testsupport/sysroot.h"
#include "vpdc-cst/vpdccst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using vlmtest::U16;

// Loads constraint files of known shape and checks what is left in the process-wide tables and
// header. The sources are compiled, or raw bytes written, as VLMDRVXC.VPD in the fixture's own
// folder, then loaded by path and read back through the getters. The parameterised suites run one
// body over a table of broken files and one of version headers; the sample test compares a
// compiled model with its raw bytes. Because the tables outlive a test, the fixture frees them at
// its end.
class ConstraintFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The tables belong to the process and not to the fixture, so without this the next test would
    // start with the rules of this one.
    FreeConstraintTables(GetConstraintHeader());
    EXPECT_EQ(GetConstraintRules(), nullptr);
  }

  // Compiles `source` into the folder and loads it.
  void LoadSource(const std::string& source) {
    std::string error;
    // ASSERT_TRUE returns from the function it stands in, so a source that does not compile is
    // never loaded. It also needs a function returning void, which is why the loaders have no
    // result.
    ASSERT_TRUE(vpdccst::CompileToFile(source, dir_.file("VLMDRVXC.VPD"), error)) << error;
    LoadConstraintTablesFromPath(U16(dir_.file("VLMDRVXC.VPD")).c_str(), GetConstraintHeader());
  }

  void LoadBytes(const std::vector<uint8_t>& bytes) {
    std::string error;
    // The bytes go to disk as given, without the rule compiler, so that a test can lay out header
    // fields itself, such as text without a terminator.
    ASSERT_TRUE(vpdccst::WriteBinaryFile(dir_.file("VLMDRVXC.VPD"), bytes, error)) << error;
    LoadConstraintTablesFromPath(U16(dir_.file("VLMDRVXC.VPD")).c_str(), GetConstraintHeader());
  }

  vlmtest::TempSysRoot root_;
  // gtest builds a new fixture object for each test, so a test that writes no file into this
  // folder loads from a path where none exists.
  vlmtest::TempDir dir_;
};

// Every loaded rule's rows lie inside their tables, and the tables hold one
// zero row more than they count.
void ExpectRulesInsideTables() {
  ConstraintRule* rules = GetConstraintRules();
  ASSERT_NE(rules, nullptr);
  ASSERT_NE(GetConstraintConditions(), nullptr);
  ASSERT_NE(GetConstraintIds(), nullptr);
  ASSERT_NE(GetConstraintActions(), nullptr);
  // The load replaces the header's count by the number of rules kept, so both must agree even when
  // the file claimed more.
  EXPECT_EQ(GetConstraintRuleCount(), GetConstraintHeader()->ruleCount);
  for (DWORD r = 0; r < GetConstraintRuleCount(); ++r) {
    const ConstraintRule& rule = rules[r];
    // The count is signed. With a negative one, `rule.ids + rule.idCount` would lie before the
    // rule's first id and still pass the upper bound below, so it is ruled out first.
    ASSERT_GE(rule.idCount, 0) << r;
    EXPECT_GE(rule.conditions, GetConstraintConditions()) << r;
    // Equality is allowed: the last rule's rows may end exactly at the table's end, and a rule
    // without rows may start there.
    EXPECT_LE(rule.conditions + rule.conditionCount, GetConstraintConditions() + GetConstraintConditionCount()) << r;
    EXPECT_GE(rule.ids, GetConstraintIds()) << r;
    EXPECT_LE(rule.ids + rule.idCount, GetConstraintIds() + GetConstraintIdCount()) << r;
    EXPECT_GE(rule.actions, GetConstraintActions()) << r;
    EXPECT_LE(rule.actions + rule.actionCount, GetConstraintActions() + GetConstraintActionCount()) << r;
  }
}

void ExpectHeaderZero(const ConstraintHeader& header) {
  // The header is packed to 240 bytes without padding, so comparing the bytes compares the fields
  // and nothing else.
  ConstraintHeader zero{};
  EXPECT_EQ(std::memcmp(&header, &zero, sizeof zero), 0);
}

TEST_F(ConstraintFileTest, MissingFileGivesTheEmptyTables) {
  // Filled with a non-zero pattern first, so that the zeros found afterwards must come from the
  // load.
  std::memset(GetConstraintHeader(), 0x5A, sizeof(ConstraintHeader));
  LoadConstraintTablesFromPath(U16(dir_.file("VLMDRVXC.VPD")).c_str(), GetConstraintHeader());
  ExpectHeaderZero(*GetConstraintHeader());
  EXPECT_EQ(GetConstraintRuleCount(), 0u);
  // With no rules there is still one zero row, and its three pointers lead to the first rows of
  // the other tables, so that following them reaches valid memory. Its compare code 0 is none of
  // the CST_CMP codes.
  ConstraintRule* rule = GetConstraintRules();
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->conditions, GetConstraintConditions());
  EXPECT_EQ(rule->ids, GetConstraintIds());
  EXPECT_EQ(rule->actions, GetConstraintActions());
  EXPECT_EQ(GetConstraintConditions()->compareOp, 0);

  // A zeroed header has no version key, so the call must fail and leave the caller's text alone.
  WCHAR version[CST_VERSION_TEXT_UNITS] = u"kept";
  EXPECT_FALSE(GetConstraintVersionText(GetConstraintHeader(), version));
  EXPECT_EQ(std::u16string(version), u"kept");
}

TEST_F(ConstraintFileTest, ModuleFolderWithoutFileGivesTheEmptyTables) {
  // The test program's folder holds no constraint file.
  EXPECT_EQ(OpenConstraintFile(nullptr), nullptr);
  // The load has no result to test. That the file was not found shows only in the rule count 0
  // beside a rule table that is still there.
  LoadConstraintTables(nullptr, GetConstraintHeader());
  EXPECT_EQ(GetConstraintRuleCount(), 0u);
  EXPECT_NE(GetConstraintRules(), nullptr);
}

// The three rules have 2, 0 and 3 conditions, 4, 0 and 6 ids, and 1, 2 and 1 actions. Each start
// is the sum of the counts before it: conditions at 0, 2 and 2, ids at 0, 4 and 4, actions at 0, 1
// and 3.
TEST_F(ConstraintFileTest, RulesFindTheirRowsByRunningCounts) {
  LoadSource(R"(
rule forcing
  subject S0
  target S0 = T0
  if A = 1
  if B != 2
  action disable
end
rule forcing
  subject S1
  action icon 4
  action message 5
end
rule marking
  if C < 3
  if D > 4
  if E <= 5
  expr 0 1 and 2 or end
  action mark 6
end
)");
  ExpectRulesInsideTables();
  ASSERT_EQ(GetConstraintRuleCount(), 3u);
  ConstraintRule* rules = GetConstraintRules();
  ConstraintCondition* conditions = GetConstraintConditions();
  EXPECT_EQ(rules[0].conditions, conditions + 0);
  EXPECT_EQ(rules[1].conditions, conditions + 2);  // no rows of its own
  // The rule before adds nothing to the running count, so both rules start at row 2.
  EXPECT_EQ(rules[2].conditions, conditions + 2);
  // Index 2 counts from the rule's own first row: 2 + 2 is row 4 of the table, the last of the
  // five.
  EXPECT_EQ(std::u16string(rules[2].conditions[2].keyword), u"E");
  EXPECT_EQ(rules[2].conditions[2].compareOp, CST_CMP_LESS_EQUAL);
  EXPECT_EQ(rules[0].ids, GetConstraintIds());
  EXPECT_EQ(rules[1].ids, GetConstraintIds() + 4);  // "0 1 and end"
  EXPECT_EQ(rules[2].ids, GetConstraintIds() + 4);
  // The program is 0, 1, and, 2, or, end, so the two operators stand at positions 2 and 4.
  EXPECT_EQ(rules[2].ids[2], DWORD(CST_ID_AND));
  EXPECT_EQ(rules[2].ids[4], DWORD(CST_ID_OR));
  EXPECT_EQ(rules[1].actions, GetConstraintActions() + 1);
  EXPECT_EQ(rules[1].actions[1].actionCode, CST_ACTION_MESSAGE);
  EXPECT_EQ(rules[1].actions[1].actionArg, 5);
  EXPECT_EQ(rules[2].actions, GetConstraintActions() + 3);
  EXPECT_EQ(rules[0].ruleGroup, CST_GROUP_FORCING);
  EXPECT_EQ(std::u16string(rules[0].target.value), u"T0");
  EXPECT_EQ(rules[0].target.compareOp, CST_CMP_EQUAL);
  EXPECT_EQ(std::u16string(rules[1].subject.keyword), u"S1");
  EXPECT_EQ(rules[2].reserved1[0] | rules[2].reserved2[2], 0);
}

// How far each broken file loads: the rules kept and the rows of each table.
struct LoadCase {
  const char* name;
  const char* source;
  // The last three are the rows of the whole tables, not of the rules kept: cutting a rule leaves
  // its rows in place. ConditionsBeyondHeader keeps 2 rules but still has all 10 ids.
  DWORD rules, conditions, ids, actions;
};

class ConstraintLoadCases : public ConstraintFileTest, public ::testing::WithParamInterface<LoadCase> {};

// The containment check runs before the counts, so each broken file also proves that no kept rule
// points past a table.
TEST_P(ConstraintLoadCases, KeepsWhatFitsAndNothingBeyond) {
  LoadSource(GetParam().source);
  ExpectRulesInsideTables();
  EXPECT_EQ(GetConstraintRuleCount(), GetParam().rules);
  EXPECT_EQ(GetConstraintConditionCount(), GetParam().conditions);
  EXPECT_EQ(GetConstraintIdCount(), GetParam().ids);
  EXPECT_EQ(GetConstraintActionCount(), GetParam().actions);
}

// Three rules with 2, 0 and 3 conditions, 4, 0 and 6 ids, 1, 2 and 1 actions:
// rules at 240, conditions at 1116, ids at 1776, actions at 1816, end at 1848.
#define THREE_RULES \
  "rule forcing\n if A = 1\n if B = 2\n action disable\nend\n" \
  "rule forcing\n action icon 1\n action icon 2\nend\n" \
  "rule hint\n if A = 1\n if B = 2\n if C = 3\n action evaluate 9\nend\n"

// The `size` line sets the file's length, `set` overrides a header field and `counts` a rule's own
// count. Rules are kept up to the first that does not fit: with 1840 bytes three actions remain,
// the first two rules use 1 + 2 of them and the third needs a fourth, so two rules stay. A
// conditions offset past the end leaves no condition rows, and the first rule, needing two,
// already fails. A rule count of 100000000 times 292 bytes exceeds 32 bits, yet only the one row
// in the file may count.
const LoadCase kLoadCases[] = {
    {"AllCountsZero", "version \"1\"\n", 0, 0, 0, 0},
    {"ThreeRules", THREE_RULES, 3, 5, 10, 4},
    {"ShortHeader", THREE_RULES "size 10\n", 0, 0, 0, 0},
    {"HeaderOnly", THREE_RULES "size 240\n", 0, 0, 0, 0},
    // Rows of a rule cut by the end of the file still count: the rest reads as zero.
    {"LastActionCutInHalf", THREE_RULES "size 1844\n", 3, 5, 10, 4},
    // The last action row lies wholly past the end: the last rule no longer fits.
    {"LastActionMissing", THREE_RULES "size 1840\n", 2, 5, 10, 3},
    {"RuleCountBeyondFile", "rule forcing\nend\nset ruleCount 100000000\n", 1, 0, 0, 0},
    {"TableOffsetBeyondFile", THREE_RULES "set conditionsOffset 0xFFFFFF00\n", 0, 0, 10, 4},
    {"ConditionsBeyondHeader", THREE_RULES "set conditionCount 2\n", 2, 2, 10, 4},
    {"IdsBeyondHeader", THREE_RULES "set idCount 9\n", 2, 5, 9, 4},
    {"ActionsBeyondHeader", THREE_RULES "set actionCount 0\n", 0, 5, 10, 0},
    {"RuleClaimsMoreConditionsThanExist", "rule forcing\n if A = 1\n counts conditions=255\nend\n", 0, 1, 2, 0},
    {"NegativeIdCount", THREE_RULES "rule listing\n counts ids=-1\nend\n", 3, 5, 10, 4},
    {"HugeIdCount", "rule listing\n counts ids=2147483647\nend\nset idCount 0xFFFFFFFF\n", 0, 0, 0, 0},
};

// The case name becomes part of the test's name, so it must be unique in the table and made of
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Files, ConstraintLoadCases, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConstraintFileTest, CutRowReadsAsZeroBehindTheEnd) {
  LoadSource(THREE_RULES "size 1844\n");
  ASSERT_EQ(GetConstraintRuleCount(), 3u);
  // The last action row covers bytes 1840 to 1847. A file of 1844 bytes keeps its code and loses
  // its argument.
  const ConstraintAction& last = GetConstraintRules()[2].actions[0];
  EXPECT_EQ(last.actionCode, CST_ACTION_EVALUATE);
  EXPECT_EQ(last.actionArg, 0);  // the 9 lay past the end
}

struct VersionCase {
  const char* name;
  const char* source;
  bool taken;
  // What the buffer holds after the call; for a refused key that is the text it held before.
  const char16_t* text;
};

class ConstraintVersionCases : public ConstraintFileTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ConstraintVersionCases, TakesTheValueOnlyUnderItsKey) {
  LoadSource(GetParam().source);
  WCHAR text[CST_VERSION_TEXT_UNITS] = u"before";
  // Compared with TRUE and FALSE themselves, so another non-zero result would fail.
  EXPECT_EQ(GetConstraintVersionText(GetConstraintHeader(), text), GetParam().taken ? TRUE : FALSE);
  EXPECT_EQ(std::u16string(text), GetParam().text);
}

// A key one letter short and one a letter too long are both refused, so the whole key must match,
// not a prefix. The 40 digits are cut to 31, which leaves the last of the 32 units for the
// terminator.
const VersionCase kVersionCases[] = {
    {"Exact", "version \"1.00.000\"\n", true, u"1.00.000"},
    {"OtherLetterCase", "versionkey \"vER_cST\"\nversion \"2.0\"\n", true, u"2.0"},
    {"OtherKey", "versionkey \"Ver_Cs\"\nversion \"2.0\"\n", false, u"before"},
    {"KeyWithSuffix", "versionkey \"Ver_Cst2\"\nversion \"2.0\"\n", false, u"before"},
    {"NoKey", "rule hint\nend\n", false, u"before"},
    {"AnsiText", "version \"caf\\xe9\"\n", true, u"caf\u00e9"},
    {"LongValueIsCut", "version \"0123456789012345678901234567890123456789\"\n", true,
     u"0123456789012345678901234567890"},
};

INSTANTIATE_TEST_SUITE_P(Keys, ConstraintVersionCases, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConstraintFileTest, UnterminatedVersionFieldsStayInside) {
  // Only the header exists: no rules, the rules offset at 240 (0xF0) and the other ten numbers
  // zero. The key is terminated, but the 128 bytes of the value are all 'A', so the reader has to
  // stop at the field's end by itself.
  std::vector<uint8_t> bytes(240, 'A');
  std::memcpy(bytes.data(), "\0\0\0\0\xF0\0\0\0", 8);
  std::memset(bytes.data() + 8, 0, 40);
  std::memcpy(bytes.data() + 48, "Ver_Cst", 8);
  LoadBytes(bytes);
  WCHAR text[CST_VERSION_TEXT_UNITS] = {};
  EXPECT_TRUE(GetConstraintVersionText(GetConstraintHeader(), text));
  EXPECT_EQ(std::u16string(text), std::u16string(31, u'A'));
  // Now the key has no terminator either. The call reads the header it is given each time, so
  // changing it in place is enough.
  std::memset(GetConstraintHeader()->versionKey, 'V', CST_VERSION_KEY_SIZE);
  EXPECT_FALSE(GetConstraintVersionText(GetConstraintHeader(), text));
}

// The compiled sample model loads whole: every rule, and every row of every
// table as the file holds it.
TEST_F(ConstraintFileTest, SampleModelLoadsEveryTable) {
  const std::string path = std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXC.VPD";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header is copied out of the bytes next, which needs all 240 of them.
  ASSERT_GE(file.size(), 240u);
  ConstraintFileHeader header;
  std::memcpy(&header, file.data(), sizeof header);

  LoadConstraintTablesFromPath(U16(path).c_str(), GetConstraintHeader());
  ExpectRulesInsideTables();
  EXPECT_GT(header.ruleCount, 20u);
  EXPECT_EQ(GetConstraintRuleCount(), header.ruleCount);
  // The load puts the loaded counts into the header, so equal bytes mean that no table was cut.
  EXPECT_EQ(std::memcmp(GetConstraintHeader(), &header, sizeof header), 0);
  ASSERT_EQ(GetConstraintConditionCount(), header.conditionCount);
  // Condition rows have the same packed layout in the file and in memory, so the table can be
  // compared as one block. Rules cannot, as their loaded form is wider, and are compared field by
  // field below.
  EXPECT_EQ(std::memcmp(GetConstraintConditions(), file.data() + header.conditionsOffset,
                        header.conditionCount * sizeof(ConstraintCondition)), 0);
  EXPECT_EQ(std::memcmp(GetConstraintIds(), file.data() + header.idsOffset, header.idCount * 4), 0);
  EXPECT_EQ(std::memcmp(GetConstraintActions(), file.data() + header.actionsOffset, header.actionCount * 8), 0);

  // Running sums worked out from the raw rows, independent of the loader; they give the row where
  // each rule must start.
  DWORD conditions = 0, ids = 0, actions = 0;
  for (DWORD r = 0; r < header.ruleCount; ++r) {
    ConstraintRuleRow row;
    // Copied into a local row, since nothing aligns the rows inside the byte vector.
    std::memcpy(&row, file.data() + header.rulesOffset + r * sizeof row, sizeof row);
    const ConstraintRule& rule = GetConstraintRules()[r];
    EXPECT_EQ(rule.ruleGroup, row.ruleGroup);
    EXPECT_EQ(rule.conditionCount, row.conditionCount);
    EXPECT_EQ(rule.idCount, row.idCount);
    EXPECT_EQ(rule.actionCount, row.actionCount);
    EXPECT_EQ(std::memcmp(&rule.subject, &row.subject, sizeof row.subject), 0);
    EXPECT_EQ(std::memcmp(&rule.target, &row.target, sizeof row.target), 0);
    EXPECT_EQ(rule.conditions, GetConstraintConditions() + conditions);
    EXPECT_EQ(rule.ids, GetConstraintIds() + ids);
    EXPECT_EQ(rule.actions, GetConstraintActions() + actions);
    conditions += row.conditionCount;
    ids += DWORD(row.idCount);
    actions += row.actionCount;
  }
  // The sums must use up each table exactly, so no row of the sample is left without a rule.
  EXPECT_EQ(conditions, header.conditionCount);
  EXPECT_EQ(ids, header.idCount);
  EXPECT_EQ(actions, header.actionCount);

  WCHAR version[CST_VERSION_TEXT_UNITS] = {};
  EXPECT_TRUE(GetConstraintVersionText(GetConstraintHeader(), version));
  EXPECT_EQ(std::u16string(version), u"1.00.000");
}

TEST_F(ConstraintFileTest, ReloadAndFreeLeaveNothingBehind) {
  LoadSource(THREE_RULES);
  LoadSource("rule hint\n if A = 1\nend\n");  // replaces, frees the first tables
  // One rule and not four: the second load replaces the first and does not add to it.
  EXPECT_EQ(GetConstraintRuleCount(), 1u);
  InitEmptyConstraintTables(GetConstraintHeader());
  EXPECT_EQ(GetConstraintRuleCount(), 0u);
  EXPECT_NE(GetConstraintRules(), nullptr);
  // The empty tables already left the header zero. A non-zero count makes sure that the zeros
  // below come from the free.
  GetConstraintHeader()->ruleCount = 7;
  FreeConstraintTables(GetConstraintHeader());
  ExpectHeaderZero(*GetConstraintHeader());
  EXPECT_EQ(GetConstraintRules(), nullptr);
  EXPECT_EQ(GetConstraintConditions(), nullptr);
  EXPECT_EQ(GetConstraintIds(), nullptr);
  EXPECT_EQ(GetConstraintActions(), nullptr);
  EXPECT_EQ(GetConstraintRuleCount(), 0u);
  FreeConstraintTables(nullptr);  // twice, and without a header: nothing to do
}

}  // namespace
