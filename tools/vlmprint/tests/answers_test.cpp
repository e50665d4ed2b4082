// The --answer lines: what each means, what is refused, and that they fill
// the authentication popup of the built UI library as a user would.
#include <gtest/gtest.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "answers.h"
#include "exports/vlmdrvxu.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "testsupport/sysroot.h"

namespace {

TEST(Answers, LinesAndRefusals) {
  struct Case {
    const char* line;
    bool ok;
    vlmprint::Answer::Kind kind;
    int control;
  } cases[] = {
      {"user=alice", true, vlmprint::Answer::Field, 1874},
      {"password=", true, vlmprint::Answer::Field, 2028},
      {"department=Sales", true, vlmprint::Answer::Field, 1870},
      {"department-password=1234", true, vlmprint::Answer::Field, 2029},
      {"public", true, vlmprint::Answer::Field, 1871},
      {"ok", true, vlmprint::Answer::Button, IDOK},
      {"cancel", true, vlmprint::Answer::Button, IDCANCEL},
      {"verify", true, vlmprint::Answer::Button, 2177},
      {"no", true, vlmprint::Answer::Button, IDNO},
      {"picture=login.png", true, vlmprint::Answer::Picture, 0},
      {"picture=", false, vlmprint::Answer::Picture, 0},
      {"box=yes", true, vlmprint::Answer::Box, 0},
      {"box=maybe", false, vlmprint::Answer::Box, 0},
      {"OK", false, vlmprint::Answer::Field, 0},
      {"mail=x", false, vlmprint::Answer::Field, 0},
      {"field=PIN=4711", true, vlmprint::Answer::Labelled, 0},
      {"field=Note=a=b", true, vlmprint::Answer::Labelled, 0},
      {"field=PIN", false, vlmprint::Answer::Field, 0},
      {"field==x", false, vlmprint::Answer::Field, 0},
  };
  for (const Case& c : cases) {
    vlmprint::Answer a;
    std::string error;
    EXPECT_EQ(vlmprint::ParseAnswer(c.line, &a, &error), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(a.kind, c.kind) << c.line;
    EXPECT_EQ(a.control, c.control) << c.line;
  }
  vlmprint::Answer a;
  std::string error;
  EXPECT_FALSE(vlmprint::ParseAnswer("user=" + std::string(81, 'x'), &a, &error));
  ASSERT_TRUE(vlmprint::ParseAnswer("field=Note=a=b", &a, &error));
  EXPECT_EQ(a.label, u"Note");
  EXPECT_EQ(a.text, u"a=b");
}

// The lines of --answers: comments, blank lines and CR LF line ends pass by;
// a bad line is named by its number; the answers go after those already given.
TEST(Answers, LinesOfAFile) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int> controls;  // of the answers after the one given first
    const char* error;
  } cases[] = {
      {"password=secret\r\n# the user type\n\npublic\nok", true, {2028, 1871, IDOK}, ""},
      {"", true, {}, ""},
      {"user=bob\npasword=x\nok\n", false, {}, "answers.txt line 2: --answer: unknown line \"pasword=x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<vlmprint::Answer> answers(1);
    std::string error;
    EXPECT_EQ(vlmprint::ParseAnswerLines(c.text, "answers.txt", &answers, &error), c.ok);
    EXPECT_EQ(error, c.error);
    if (!c.ok) continue;
    std::vector<int> controls;
    for (size_t i = 1; i < answers.size(); ++i) controls.push_back(answers[i].control);
    EXPECT_EQ(controls, c.controls);
  }
}

TEST(Answers, FillTheAuthenticationPopup) {
  vlmtest::TempSysRoot root;
  HMODULE ui = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXU.DLL").c_str());
  ASSERT_NE(ui, nullptr);
  auto popup = BindExport(ui, vlmdrvxu::kPopup_UserAuthenticDlg);
  ASSERT_NE(popup, nullptr);
  std::vector<vlmprint::Answer> answers;
  for (const char* line : {"department=Sales", "department-password=1234", "ok"}) {
    vlmprint::Answer a;
    std::string error;
    ASSERT_TRUE(vlmprint::ParseAnswer(line, &a, &error)) << error;
    answers.push_back(a);
  }
  vlmprint::InstallAnswers(&answers);
  auto oem = std::make_unique<OEMDEV>();
  std::memset(oem.get(), 0, sizeof(OEMDEV));
  DevOption option{};
  option.OptionCount = 8;
  option.OptionIndex[7] = 1;  // the sample model's eighth option, DevAccountTrack: on
  HANDLE printer = nullptr;
  vlmdrvxu::AuthPopupRequest request{oem.get(), &option, &printer, nullptr};
  EXPECT_EQ(popup(&request), IDOK);
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(std::u16string(oem->szDeptName), u"Sales");
  EXPECT_GT(oem->wDeptPassLen, 0);
  FreeLibrary(ui);
}

}  // namespace
