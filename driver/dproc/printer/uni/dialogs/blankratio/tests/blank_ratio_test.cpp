// The blank-page question as the printer interface core asks it, over the
// sample model's texts and templates.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/blankratio/blank_ratio.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/settings/doc_defaults.h"

namespace {

// The mark is filled only when it occurs exactly once. The "%d" and "%n" cases show that other
// conversions pass through as plain text.
TEST(BlankRatioMessage, OnlyOneTextConversionIsFilled) {
  struct Case {
    const char16_t* pattern;
    const char16_t* shown;
  } cases[] = {
      {u"Under %s:", u"Under 75 %:"},
      {u"%s", u"75 %"},
      {u"No conversion", u"No conversion"},
      {u"Two %s and %s", u"Two %s and %s"},
      {u"%d pages under %s", u"%d pages under 75 %"},
      {u"%n%s", u"%n75 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(BlankRatio_Message(c.pattern, u"75 %"), c.shown) << vlmtest::U8(c.pattern);
}

// Ask registers Look as the modal script and opens the dialog; Look then reads the controls and
// clicks a button, which lets the blocked call return its answer to the test.
class BlankRatio : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_.AddPrinter(u"Office");
    OemDevLoadBuiltInDefaults(*oemdev_);
  }
  void TearDown() override {
    // The script holds a pointer to a Seen that lives on a test's stack, so it is cleared before
    // another test can run with it.
    VlmSetModalScript(nullptr, nullptr);
    ClosePrinter(printer_);
  }
  // Carries data both ways: the test sets answer beforehand, and Look fills in the other members.
  struct Seen {
    std::u16string caption, message, pages, question;
    bool stayedOnEscape = false;
    int answer = IDYES;
  };
  static BOOL Look(HWND dialog, int, void* context) {
    auto* seen = static_cast<Seen*>(context);
    WCHAR text[256] = {};
    GetWindowTextW(dialog, text, 256);
    seen->caption = text;
    GetDlgItemTextW(dialog, ctl::kBlankRatioMessage, text, 256);
    seen->message = text;
    GetDlgItemTextW(dialog, ctl::kBlankRatioPages, text, 256);
    seen->pages = text;
    GetDlgItemTextW(dialog, ctl::kBlankRatioQuestion, text, 256);
    seen->question = text;
    // Both ways of closing are tried before the real answer; had either ended the dialog, the
    // window would be gone or hidden at the check below.
    VlmPressKey(VK_ESCAPE);
    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    seen->stayedOnEscape = IsWindow(dialog) && IsWindowVisible(dialog);
    if (const char* dir = std::getenv("VLM_TEST_PICTURES"); dir && *dir)
      VlmSaveWindowPng(dialog, vlmtest::U16(std::string(dir) + "/dialog_3229_blank_ratio.png").c_str());
    // The dialog leaves its modal loop through this click, so it has to come after all the
    // reading.
    VlmClickDlgItem(dialog, seen->answer);
    return FALSE;
  }
  INT Ask(Seen& seen, LPCWSTR pages) {
    VlmSetModalScript(Look, &seen);
    vlmdrvxu::ChkBlankRatioRequest request{oemdev_.get(), &printer_, pages};
    return Popup_ChkBlankRatioDlg(&request);
  }

  pagetest::UiLibrary lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
};

// The question names the printer, the threshold and the pages; only Yes or
// No answers it (Escape and the close box do not).
TEST_F(BlankRatio, YesPrintsNoDeclines) {
  // 75 is an option the sample model lists, so the sentence can name it.
  oemdev_->nChkBlankRatio = 75;
  for (int answer : {IDYES, IDNO}) {
    Seen seen;
    seen.answer = answer;
    EXPECT_EQ(Ask(seen, u"2,5,9"), answer);
    EXPECT_EQ(seen.caption, u"Office [Blank Pages]");
    EXPECT_EQ(seen.message, u"Pages with less than 75 % of printing were found:");
    EXPECT_EQ(seen.pages, u"2,5,9");
    EXPECT_EQ(seen.question, u"Print the document?");
    EXPECT_TRUE(seen.stayedOnEscape);
  }
}

TEST_F(BlankRatio, UnknownThresholdLeavesTheSentenceOut) {
  // 60 has no row in the sample model's list, so the threshold name is empty and the message with
  // it, while the question still appears and can be answered.
  oemdev_->nChkBlankRatio = 60;
  Seen seen;
  EXPECT_EQ(Ask(seen, u"1"), IDYES);
  EXPECT_EQ(seen.message, u"");
  EXPECT_EQ(seen.question, u"Print the document?");
}

TEST(SecurityStub, AnswersFiveWhateverItIsGiven) {
  int anything = 3;
  EXPECT_EQ(Popup_UserSettingSecurityDlg(nullptr), 5);
  EXPECT_EQ(Popup_UserSettingSecurityDlg(&anything), 5);
}

}  // namespace
