/*
 * Checks the input rules at three levels: unit conversion, formatting and parsing as plain
 * functions; loading from a description file; and the text and dialog operations that apply a
 * loaded rule. The fixture compiles a textual description to a binary file, opens it and fills the
 * global rule table. Dialog tests then install a host that redirects window access to one global
 * fake dialog, so no real window is needed. Rule table and host outlive a single test, which is
 * why the fixture clears both at the end. Control ids are written as numbers and must agree with
 * the table in rules.cpp.
 */
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <map>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "stores/inputrules/inputrules.h"
#include "model/device_description.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace {

// A rule entry: range block, the four lists from +112 and the two tails.
// `digits` makes list 1 an allow list of the digits 0-9 and list 0 an allow
// list of "ab"; list 2 refuses "-".
std::string RuleEntry(const std::string& name, int kind, int minLen, int maxLen, const std::string& minimum,
                      const std::string& maximum, int checkMode, int lengthCheck) {
  // Bounds come in as text so that a test can pass "-2147483648", the value of FIELD_NO_BOUND. The
  // other arguments are the numeric constants from the header, such as 101 for UTF-16 length.
  std::string s = "entry " + name + " none\n";
  s += "  range set3=" + std::to_string(kind) + "," + std::to_string(minLen) + "," + std::to_string(maxLen) +
       " min=" + minimum + " max=" + maximum + " default=0\n";
  // The loader finds each list by walking, so these offsets must leave no gaps: 112 + 8 + 2 = 122,
  // 122 + 8 + 10 = 140, 140 + 8 + 2 = 150, 150 + 8 = 158. Changing the length of a list moves
  // everything behind it.
  s += "  at 112 u32 107\n  at 116 u32 2\n  at 120 bytes[2] 6162\n";        // list 0: allow a, b
  s += "  at 122 u32 107\n  at 126 u32 10\n  at 130 bytes[10] 30313233343536373839\n";  // list 1: digits
  s += "  at 140 u32 108\n  at 144 u32 1\n  at 148 u16 45\n";               // list 2: refuse '-'
  s += "  at 150 u32 0\n  at 154 u32 0\n";                                   // list 3: not applied
  // The message ids 1 to 7 are all different, so a tail field read from the wrong place shows up.
  // LoadedRulesAndMissingEntries expects 6 for lengthText.
  s += "  at 158 s32 " + std::to_string(checkMode) + "\n  at 162 s32 1\n  at 166 s32 2\n  at 170 s32 3\n  at 174 s32 4\n";
  s += "  at 178 s32 " + std::to_string(lengthCheck) + "\n  at 182 s32 5\n  at 186 s32 6\n  at 190 s32 7\n  at 194 s32 0\n";
  s += "end\n";
  return s;
}

class InputRules : public ::testing::Test {
 protected:
  // A failing ASSERT here leaves only this function; the test body goes on with whatever rules are
  // in the table. The file is closed before the rules are used, so the tests would also notice a
  // rule that still depended on it.
  void Load(const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(vpdc::Compile(source, std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/x.vpds", bytes, error))
        << error;
    std::string path = folder_.file("VLMDRVXD.VPD");
    ASSERT_TRUE(vpdc::WriteBinaryFile(path, bytes, error));
    std::u16string p = vlmtest::U16(path);
    DataFile* file = DataFile_OpenW(p.c_str());
    ASSERT_NE(file, nullptr);
    DeviceDescription* desc = CreateDeviceDescription(file, ModelReader::UiLibrary);
    LoadFieldRules(file, desc);
    DestroyDeviceDescription(desc);
    DataFile_Close(file);
  }
  void TearDown() override {
    FreeFieldRules();
    SetFieldDialogHost(nullptr);
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
};

TEST(ConvertUnit, DirectionsAndNegatives) {
  // Units are the header's numbers: 1 millimetre, 2 tenths of it, 3 and 4 hundredths and
  // thousandths of an inch. 394 hundredths are 1000.76 tenths of a millimetre, so Up gives 1001
  // and Down 1000. The rows 25 and 24 from unit 2 to 1 show that the requested direction is
  // ignored there, and unit 9 is unknown.
  const struct {
    LONG v;
    int from, to;
    FieldRounding r;
    LONG want;
  } rows[] = {
      {1000, 2, 3, FieldRounding::Up, 394},     {4318, 2, 3, FieldRounding::Down, 1700},
      {1000, 2, 3, FieldRounding::Nearest, 394}, {1000, 2, 4, FieldRounding::Down, 3937},
      {394, 3, 2, FieldRounding::Up, 1001},     {394, 3, 2, FieldRounding::Down, 1000},
      {50, 3, 4, FieldRounding::Up, 500},       {505, 4, 3, FieldRounding::Down, 50},
      {505, 4, 3, FieldRounding::Up, 51},       {25, 1, 2, FieldRounding::Up, 250},
      {25, 2, 1, FieldRounding::Down, 3},       {24, 2, 1, FieldRounding::Up, 2},
      {-1000, 2, 3, FieldRounding::Up, -393},   {-1000, 2, 3, FieldRounding::Down, -394},
      {-5, 2, 1, FieldRounding::Nearest, -1},   {7, 2, 2, FieldRounding::Up, 7},
      {7, 9, 3, FieldRounding::Up, 7},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ConvertUnit(r.v, r.from, r.to, r.r), r.want) << r.v << " " << r.from << "->" << r.to;
}

TEST(FormatAndParse, Table) {
  EXPECT_EQ(FormatFieldValue(2105, 2, 2), u"210.5");
  EXPECT_EQ(FormatFieldValue(1000, 2, 3), u"3.94");
  EXPECT_EQ(FormatFieldValue(1000, 2, 4), u"3.937");
  EXPECT_EQ(FormatFieldValue(827, 3, 2), u"210.1");
  EXPECT_EQ(FormatFieldValue(2105, 2, 1), u"211");
  EXPECT_EQ(FormatFieldValue(-15, 2, 2), u"-1.5");
  EXPECT_EQ(FormatFieldValue(42, 0, 0), u"42");
  // One known and one unknown unit do not combine and give an empty text, while two unknown units,
  // as in the line before, print the plain integer.
  EXPECT_EQ(FormatFieldValue(42, 2, 0), u"");
  EXPECT_EQ(ParseFieldText(u"  210.5", 2), 2105);
  // Decimals beyond the unit's precision are cut, not rounded: the 7 is dropped.
  EXPECT_EQ(ParseFieldText(u"210.57", 2), 2105);
  EXPECT_EQ(ParseFieldText(u"-3.9", 3), -390);
  EXPECT_EQ(ParseFieldText(u"8.5", 4), 8500);
  EXPECT_EQ(ParseFieldText(u"21.7", 1), 21);
  EXPECT_EQ(ParseFieldText(u"12x", 0), 12);
  EXPECT_EQ(ParseFieldText(nullptr, 2), 0);
}

TEST(RangeLabel, InchesOfATenthsField) {
  FieldRule rule = {};
  rule.minimum = 1000;
  rule.maximum = 4318;
  LONG lower, upper;
  // 1000 tenths of a millimetre are 393.7 hundredths of an inch, shown as 3.94; 4318 are exactly
  // 1700, shown as 17.00. The limit of 5 is the length of "17.00".
  FieldBounds(rule, rule.maximum, 2, 3, &lower, &upper);
  int limit = 0;
  EXPECT_EQ(FieldRangeLabel(lower, upper, 2, 3, &limit), u"inch [3.94...17.00]");
  EXPECT_EQ(limit, 5);
  FieldBounds(rule, rule.maximum, 2, 2, &lower, &upper);
  EXPECT_EQ(FieldRangeLabel(lower, upper, 2, 2, nullptr), u"mm [100.0...431.8]");
  rule.minimum = FIELD_NO_BOUND;
  // The upper bound comes from the argument 9, not from the 4318 still in the rule. The missing
  // lower bound leaves its side of the label empty.
  FieldBounds(rule, 9, 0, 0, &lower, &upper);
  EXPECT_EQ(FieldRangeLabel(lower, upper, 0, 0, nullptr), u"[...9]");
}

// ---- a fake dialog --------------------------------------------------------------------

struct FakeDialog {
  std::map<LONG, std::u16string> texts;
  // One selection serves the whole dialog, whatever control id is asked for.
  DWORD selStart = 0, selEnd = 0;
  std::map<LONG, LONG> limits;
  LONG upMax = 0, upMin = 0;
  int boxes = 0;
  std::u16string lastBox, lastCaption;
  LONG focus = 0;
};
// Global because the host consists of plain function pointers, so its lambdas can't capture a
// dialog object.
FakeDialog g_dialog;

// The initialisers are positional and must keep the member order of FieldDialogHost; note that the
// up-down range passes the maximum before the minimum. The window handle is ignored, so tests pass
// null. The last member, sheetDevOption, stays null.
const FieldDialogHost kHost = {
    [](HWND, LONG id) { return g_dialog.texts[id]; },
    [](HWND, LONG id, const std::u16string& t) { g_dialog.texts[id] = t; },
    [](HWND, LONG, DWORD* s, DWORD* e) { *s = g_dialog.selStart, *e = g_dialog.selEnd; },
    [](HWND, LONG, DWORD s, DWORD e) { g_dialog.selStart = s, g_dialog.selEnd = e; },
    [](HWND, LONG id, LONG n) { g_dialog.limits[id] = n; },
    [](HWND, LONG, LONG mx, LONG mn) { g_dialog.upMax = mx, g_dialog.upMin = mn; },
    [](HWND, const std::u16string& t, const std::u16string& c) { ++g_dialog.boxes, g_dialog.lastBox = t, g_dialog.lastCaption = c; },
    [](HWND, LONG id) { g_dialog.focus = id; },
    nullptr,
};

TEST_F(InputRules, LoadedRulesAndMissingEntries) {
  // Three outcomes in one file: two complete entries, a Paper_Name entry whose first list claims
  // 99999 bytes, and no entry at all for JobNameCustom (1417). The broken one must not stop the
  // others from loading.
  Load(RuleEntry("Copies", 101, 1, 4, "1", "999", 113, 0) + RuleEntry("SecurePrintId", 102, 2, 8,
       "-2147483648", "-2147483648", 112, 114) + "entry Paper_Name none\n  range min=1 max=2\n  at 112 u32 107\n  at 116 u32 99999\nend\n");
  const FieldRule* copies = FindFieldRule(1011);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->maxLength, 4);
  EXPECT_EQ(copies->maximum, 999);
  EXPECT_EQ(copies->checkMode, 113);
  EXPECT_EQ(copies->lists[1].count, 10u);
  EXPECT_EQ(copies->lists[2].units[0], u'-');
  EXPECT_EQ(copies->lengthText, 6);
  EXPECT_NE(FindFieldRule(1424), nullptr);
  EXPECT_EQ(FindFieldRule(1553), nullptr) << "a list count past the end of the file loads no rule";
  EXPECT_EQ(FindFieldRule(1417), nullptr) << "missing entry";
}

TEST_F(InputRules, TypingRemovesRefusedCharactersAndCuts) {
  // UTF-16 length up to 6, no numeric bounds, check mode 112 (typing). The limit of 100 passed to
  // CorrectFieldText is too large to matter, so the cut to six comes from the rule.
  Load(RuleEntry("SecurePrintId", 101, 0, 6, "-2147483648", "-2147483648", 112, 0));
  SetFieldDialogHost(&kHost);
  const struct {
    const char16_t* typed;
    DWORD caret;
    const char16_t* want;
    DWORD wantCaret;
  } rows[] = {
      {u"ab12c", 5, u"ab12", 4},      // 'c' is not in the letter allow list
      {u"a-1", 2, u"a1", 1},          // '-' is refused
      {u"12345678", 8, u"123456", 6},  // cut to six, the caret after them
      {u"abab", 4, u"abab", 4},
  };
  for (const auto& r : rows) {
    // A fresh dialog per row keeps the text and caret of one row out of the next.
    g_dialog = {};
    g_dialog.texts[1424] = r.typed;
    g_dialog.selStart = g_dialog.selEnd = r.caret;
    EXPECT_EQ(CorrectFieldText(nullptr, nullptr, 1424, FALSE, 0, 0, 100), 1);
    EXPECT_EQ(g_dialog.texts[1424], r.want);
    EXPECT_EQ(g_dialog.selStart, r.wantCaret);
  }
}

TEST_F(InputRules, CommitChecks) {
  // One control per behaviour: Copies (113) refuses values outside 1 to 999 with a message, BoxNum
  // (mode 0) silently clamps to 1 to 50, JobNameCustom (length check 114) wants 2 to 5 characters,
  // and CSE_Password (115) accepts anything although its length check is set. A refusal returns 0
  // and leaves the text alone; clamping returns 1 and changes it.
  Load(RuleEntry("Copies", 101, 1, 4, "1", "999", 113, 0) + RuleEntry("BoxNum", 101, 0, 4, "1", "50", 0, 0) +
       RuleEntry("JobNameCustom", 101, 2, 5, "-2147483648", "-2147483648", 0, 114) +
       RuleEntry("CSE_Password", 101, 0, 5, "0", "9", 115, 114));
  SetFieldDialogHost(&kHost);
  const struct {
    const char* name;
    LONG control;
    BOOL numeric;
    const char16_t* text;
    LONG want;
    const char16_t* wantText;
    int wantBoxes;
  } rows[] = {
      {"RangeBelowMinimum", 1011, TRUE, u"0", 0, u"0", 1},
      {"RangeInside", 1011, TRUE, u"12", 1, u"12", 0},
      {"RangeAbove", 1011, FALSE, u"1000", 0, u"1000", 1},
      {"RangeRefusedCharacter", 1011, FALSE, u"1-2", 0, u"1-2", 1},
      {"RangeEmptyWithMinimumLength", 1011, FALSE, u"", 0, u"", 1},
      {"ClampBelow", 1419, TRUE, u"0", 1, u"1", 0},
      {"ClampAbove", 1419, FALSE, u"77", 1, u"50", 0},
      {"ClampLeavesLetters", 1419, FALSE, u"ab", 1, u"ab", 0},
      {"LengthTooShort", 1417, FALSE, u"a", 0, u"a", 1},
      {"LengthTooLong", 1417, FALSE, u"ababab", 0, u"ababab", 1},
      {"LengthFits", 1417, FALSE, u"abab", 1, u"abab", 0},
      {"SwitchedOff", 3174, FALSE, u"anything-at-all", 1, u"anything-at-all", 0},
      {"NoRule", 9999, FALSE, u"x", 1, u"x", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    g_dialog = {};
    g_dialog.texts[r.control] = r.text;
    EXPECT_EQ(ValidateFieldText(nullptr, nullptr, r.control, r.numeric, 0, 0, 100), r.want);
    EXPECT_EQ(g_dialog.texts[r.control], r.wantText);
    EXPECT_EQ(g_dialog.boxes, r.wantBoxes);
    // Focus is compared only after a message, when it has to be on the offending control.
    if (r.wantBoxes) {
      EXPECT_EQ(g_dialog.focus, r.control);
    }
  }
}

TEST_F(InputRules, ImportByName) {
  // The password rule allows 2 to 6 ANSI bytes. Length kind 104 measures nothing, so twelve
  // characters pass despite a maximum of 0, but the character lists still apply and "c" fails. A
  // name without a rule accepts the text.
  Load(RuleEntry("DepartmentPassword", 102, 2, 6, "-2147483648", "-2147483648", 0, 0) +
       RuleEntry("DepartmentName", 104, 0, 0, "-2147483648", "-2147483648", 0, 0));
  const struct {
    const char* name;
    const char16_t* text;
    BOOL want;
  } rows[] = {
      {"DepartmentPassword", u"abab", TRUE}, {"departmentpassword", u"ab", TRUE},
      {"DepartmentPassword", u"a", FALSE},   {"DepartmentPassword", u"abababa", FALSE},
      {"DepartmentPassword", u"ab-", FALSE}, {"DepartmentName", u"abababababab", TRUE},
      {"DepartmentName", u"c", FALSE},       {"Department", u"c", TRUE},  // no prefix matches
      {"", u"c", TRUE},                      {"Unknown", u"c", TRUE},
  };
  for (const auto& r : rows) EXPECT_EQ(ValidateFieldTextByName(r.name, r.text, 100), r.want) << r.name;
}

TEST_F(InputRules, AnsiByteLengthCountsDoubleByteCharacters) {
  VlmLocaleSettings saved, japanese;
  VlmGetLocaleSettings(&saved);
  japanese = saved;
  // Code page 932 stores these kana in two bytes each, so five characters measure 10. A maximum of
  // 8 bytes then keeps four whole characters.
  japanese.ansiCodePage = 932;
  VlmSetLocaleSettings(&japanese);
  FieldRule rule = {};
  rule.lengthKind = FIELD_LENGTH_ANSI;
  rule.maxLength = 8;
  std::u16string text = u"\u3042\u3044\u3046\u3048\u304A";  // five double-byte characters
  EXPECT_EQ(MeasureFieldText(rule, text), 10);
  CutToLengthRule(rule, text, 100);
  EXPECT_EQ(text.size(), 4u);
  rule.lengthKind = FIELD_LENGTH_UTF8;
  // UTF-8 needs 1, 2 and 3 bytes for these characters, 6 in all.
  EXPECT_EQ(MeasureFieldText(rule, u"a\u00e9\u3042"), 6);
  // Puts the settings saved at the start back, so later tests don't run with code page 932.
  VlmSetLocaleSettings(&saved);
}

TEST_F(InputRules, LimitAndRangeText) {
  // Two entries share a name. The expected limit of 5 belongs to the first, the only one that sets
  // a maximum length; control 9999 has no row and gets the caller's default of 12.
  Load(RuleEntry("UserPaper_Width", 101, 0, 5, "0", "0", 113, 0) +
       "entry UserPaper_Width none\n  range min=1000 max=4318\nend\n");
  SetFieldDialogHost(&kHost);
  g_dialog = {};
  LimitEditText(nullptr, nullptr, 9999, 12);
  LimitEditText(nullptr, nullptr, 1555, 12);
  EXPECT_EQ(g_dialog.limits[9999], 12);
  EXPECT_EQ(g_dialog.limits[1555], 5);
}

TEST_F(InputRules, SampleModelEntries) {
  // These rules come from an included description instead of RuleEntry, so editing that text can
  // break the values expected below.
  Load("include \"inputrules.vpds\"\n");
  const FieldRule* id = FindFieldRule(1424);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->maxLength, 8);
  EXPECT_EQ(id->checkMode, FIELD_CHECK_TYPING);
  EXPECT_EQ(id->lengthCheck, FIELD_LENGTH_CHECK);
  const FieldRule* job = FindFieldRule(1417);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->lists[2].mode, static_cast<DWORD>(FIELD_LIST_REFUSE));
  EXPECT_EQ(job->lists[2].units[1], u'\\');
  EXPECT_FALSE(ValidateFieldTextByName("JobNameCustom", u"say \"hi\"", 100));
  const FieldRule* box = FindFieldRule(1419);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->maximum, 99);
  EXPECT_EQ(box->checkMode, FIELD_CHECK_RANGE);
}

}  // namespace
