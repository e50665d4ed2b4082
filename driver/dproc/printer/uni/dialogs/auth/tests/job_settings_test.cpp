// The job settings popups of the document pages, opened from a sheet of the
// sample model as a user opens them, with the model's texts, rules and
// cipher; and their address and lock rules as tables.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string.h>
#include <vector>

#include "cipher/secure.h"
#include "dialogs/auth/job_settings.h"
#include "dialogs/launch/launch.h"
#include "pages/basics/basics_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/sibling_rules.h"
#include "stores/auth/password_setup.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/stop_icons.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kBasicsPage = Trampoline<Prc_DocPaper1Proc>;

// ---- the rules as tables --------------------------------------------------------------------------

class CodePage {
 public:
  explicit CodePage(UINT page) {
    VlmGetLocaleSettings(&saved_);
    VlmLocaleSettings s = saved_;
    s.ansiCodePage = page;
    VlmSetLocaleSettings(&s);
  }
  ~CodePage() { VlmSetLocaleSettings(&saved_); }

 private:
  VlmLocaleSettings saved_{};
};

TEST(MailAddress, OneAtSignInsideTheAddressUnderBothCodePages) {
  struct Case {
    const char16_t* address;
    bool valid1252, valid932;
  } cases[] = {
      {u"", true, true},
      {u"taro@example.com", true, true},
      {u"@example.com", false, false},
      {u"taro@", false, false},
      {u"a@b@c", false, false},
      {u"no-at-sign", false, false},
      // U+FF20 (fullwidth at) is 0x81 0x97 in 932 and '?' in 1252: never an at sign.
      {u"taro\uFF20example", false, false},
      {u"\u8868@example.com", true, true},  // 0x95 0x5C in 932
      // U+3000 is 0x81 0x40 in 932: its trail byte is no at sign.
      {u"\u3000@x", true, true},
      {u"a@\u3000", true, true},
      {u"ab\u3000", false, false},
  };
  for (const Case& c : cases) {
    {
      CodePage page(1252);
      EXPECT_EQ(MailDlg_IsValidAddress(c.address), c.valid1252) << "1252 " << vlmtest::U8(c.address);
    }
    CodePage page(932);
    EXPECT_EQ(MailDlg_IsValidAddress(c.address), c.valid932) << "932 " << vlmtest::U8(c.address);
  }
}

TEST(MailAddress, TrimKeepsWholeCharactersWithinTheLimit) {
  const std::u16string ascii(130, u'a');
  const std::u16string kana(70, u'\u3042');                   // two bytes each in 932
  const std::u16string odd = u"a" + std::u16string(70, u'\u3042');  // the 128th byte would be a lead byte
  struct Case {
    UINT page;
    std::u16string text;
    size_t units;
    bool cut;
  } cases[] = {
      {1252, ascii, 128, true},
      {1252, std::u16string(128, u'a'), 128, false},
      {1252, kana, 70, false},  // unmappable characters are one byte each
      {932, ascii, 128, true},
      {932, kana, 64, true},
      {932, odd, 64, true},  // 1 + 63 x 2 = 127 bytes
      {932, std::u16string(64, u'\u3042'), 64, false},
  };
  for (const Case& c : cases) {
    CodePage page(c.page);
    std::u16string text = c.text;
    EXPECT_EQ(MailDlg_TrimText(text, 128), c.cut) << c.page << " " << c.text.size();
    EXPECT_EQ(text.size(), c.units) << c.page << " " << c.text.size();
    EXPECT_EQ(text, c.text.substr(0, c.units));
  }
}

TEST(UserSetting, LockBitsAndModeDecideWhatIsEnabled) {
  struct Case {
    DWORD flags;
    bool templateEnabled;
    BYTE mode;
    bool editable;
    UserSetEnabling expected;
  } cases[] = {
      {0x00, true, 1, true, {true, true, true}},
      {0x00, true, 0, true, {true, false, true}},
      {0x08, true, 1, true, {false, false, true}},
      {0x10, true, 1, true, {false, false, false}},
      {0x18, true, 1, true, {false, false, false}},
      {0x00, false, 1, true, {true, true, false}},
      {0x00, true, 1, false, {false, false, false}},
  };
  for (const Case& c : cases) {
    const UserSetEnabling e = UserSetDlg_Enabling(c.flags, c.templateEnabled, c.mode, c.editable);
    EXPECT_EQ(e.jobNameGroup, c.expected.jobNameGroup) << c.flags << " " << int(c.mode);
    EXPECT_EQ(e.jobNameEdit, c.expected.jobNameEdit) << c.flags << " " << int(c.mode);
    EXPECT_EQ(e.password, c.expected.password) << c.flags << " " << int(c.mode);
  }
}

// ---- the dialogs on a sheet ---------------------------------------------------------------------------

// A user's steps, one per call of the modal script; a step that leaves the
// dialog open (a refused OK) is followed by the next one.
struct Script {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
};

BOOL RunStep(HWND dialog, int, void* context) {
  auto* s = static_cast<Script*>(context);
  if (s->next >= s->steps.size()) return FALSE;
  s->steps[s->next++](dialog);
  return s->next < s->steps.size();
}

void Picture(HWND dialog, const char* name) {
  const char* dir = std::getenv("VLM_TEST_PICTURES");
  if (!dir || !*dir) return;
  VlmSaveWindowPng(dialog, vlmtest::U16(std::string(dir) + "/" + name + ".png").c_str());
}

std::u16string Text(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

class JobSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}});
    sheet_->Open();
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), Script& script) {
    VlmSetModalScript(RunStep, &script);
    const INT_PTR result = launcher(sheet_->page(), reinterpret_cast<LPARAM>(sheet_->context()));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size()) << "the dialog closed before the user was done";
    return result;
  }
  std::vector<std::u16string> Boxes() { return pagetest::Boxes(); }
  // The stored password as the printer would decipher it.
  std::string Password(const BYTE* field, DWORD capacity, WORD length) {
    BYTE plain[128] = {};
    std::memcpy(plain, field, capacity);
    if (!length || DecryptPassword(printer_, plain, length, capacity) <= 0) return {};
    return reinterpret_cast<const char*>(plain);
  }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// From the Basics page's button: a custom job name must be given (the
// dialog stays open with the message), then name and password are stored,
// the password enciphered and never in clear.
TEST_F(JobSettings, UserSettingFromTheBasicsPage) {
  Script s;
  s.steps = {[](HWND w) {
               EXPECT_FALSE(Enabled(w, ctl::kJobName));  // automatic name
               VlmClick(GetDlgItem(w, ctl::kJobNameCustom));
               EXPECT_TRUE(Enabled(w, ctl::kJobName));
               VlmClickDlgItem(w, IDOK);
             },
             [](HWND w) {
               VlmTypeText(GetDlgItem(w, ctl::kJobName), u"Quarterly report");
               VlmTypeText(GetDlgItem(w, ctl::kJobPassword), u"8642");
               Picture(w, "dialog_131_user_setting");
               VlmClickDlgItem(w, IDOK);
             }};
  VlmSetModalScript(RunStep, &s);
  sheet_->changed().clear();
  EXPECT_TRUE(VlmClick(sheet_->item(ctl::kUserSettingButton)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(s.next, s.steps.size());
  auto boxes = Boxes();
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_NE(boxes.back().find(u"Enter the job name."), std::u16string::npos);
  EXPECT_EQ(d().nJobNameMode, 1);
  EXPECT_EQ(std::u16string(d().szJobName), u"Quarterly report");
  EXPECT_EQ(Password(d().szJobPass, sizeof d().szJobPass, d().wJobPassLen), "8642");
  EXPECT_EQ(memmem(d().szJobPass, sizeof d().szJobPass, "8642", 4), nullptr);
  EXPECT_FALSE(sheet_->changed().empty());
}

// Clearing "Hide Password" empties the field, so a stored password is
// never revealed; OK of a secure job runs the password's field rule (the
// sample model has none, so the typed one is taken). Cancel then leaves
// every byte as it was.
TEST_F(JobSettings, UserSettingHidePasswordAndCancel) {
  d().nOutputMethod = 3;
  d().bHidePassword = 1;
  Script keep;
  keep.steps = {[](HWND w) {
    VlmTypeText(GetDlgItem(w, ctl::kJobPassword), u"1357");
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(Popup_UserSettingDlg, keep), IDOK);
  EXPECT_EQ(Password(d().szJobPass, sizeof d().szJobPass, d().wJobPassLen), "1357");
  const OEMDEV before = d();
  Script s;
  s.steps = {[](HWND w) {
    EXPECT_EQ(Text(w, ctl::kJobPassword), u"1357");  // shown masked
    VlmClick(GetDlgItem(w, ctl::kHideJobPassword));
    EXPECT_EQ(Text(w, ctl::kJobPassword), u"");
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_UserSettingDlg, s), IDCANCEL);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
}

// The work area's lock bits as the Basics page sets them before it opens
// the dialog for a secure output method.
TEST_F(JobSettings, UserSettingLockBits) {
  struct Case {
    DWORD flags;
    bool name, password;
  } cases[] = {{0x08, false, true}, {0x10, false, false}};
  for (const Case& c : cases) {
    Sheet_GetWorkArea(sheet_->context())->uUiFlags = c.flags;
    Script s;
    s.steps = {[&](HWND w) {
      EXPECT_EQ(Enabled(w, ctl::kJobNameAuto), c.name) << c.flags;
      EXPECT_EQ(Enabled(w, ctl::kJobPassword), c.password) << c.flags;
      VlmClickDlgItem(w, IDCANCEL);
    }};
    EXPECT_EQ(Run(Popup_UserSettingDlg, s), IDCANCEL);
  }
  Sheet_GetWorkArea(sheet_->context())->uUiFlags = 0;
}

// "Public User" disables name and password and tells the sheet at once; a
// registered user's entries are checked and stored, the password enciphered.
TEST_F(JobSettings, AttestationSetting) {
  d().nUserType = 1;
  Script s;
  s.steps = {[&](HWND w) {
               EXPECT_TRUE(Enabled(w, ctl::kAttestUserName));
               sheet_->changed().clear();
               VlmClick(GetDlgItem(w, ctl::kAttestPublicUser));
               EXPECT_FALSE(Enabled(w, ctl::kAttestUserName));
               EXPECT_FALSE(Enabled(w, ctl::kAttestUserPassword));
               EXPECT_FALSE(sheet_->changed().empty());
               VlmClick(GetDlgItem(w, ctl::kAttestRecordUser));
               VlmClickDlgItem(w, IDOK);  // no name
             },
             [](HWND w) {
               VlmTypeText(GetDlgItem(w, ctl::kAttestUserName), u"hanako");
               VlmTypeText(GetDlgItem(w, ctl::kAttestUserPassword), u"secret-77");
               Picture(w, "dialog_158_attestation");
               VlmClickDlgItem(w, IDOK);
             }};
  EXPECT_EQ(Run(Popup_AttestationSettingDlg, s), IDOK);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"The entry is empty or too long.\r\nEnter 1 to 80 characters.");
  EXPECT_EQ(d().nUserType, 1);
  EXPECT_EQ(std::u16string(d().szAuthUserName), u"hanako");
  EXPECT_EQ(Password(d().szAuthUserPass, sizeof d().szAuthUserPass, d().wAuthUserPassLen), "secret-77");

  // A public user confirms without a name or password.
  Script p;
  p.steps = {[](HWND w) {
    VlmClick(GetDlgItem(w, ctl::kAttestPublicUser));
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(Popup_AttestationSettingDlg, p), IDOK);
  EXPECT_EQ(d().nUserType, 0);
}

// Department name and password: both checked on OK, then stored; Default
// brings back the sheet's default department.
TEST_F(JobSettings, DepartmentSetting) {
  Script s;
  s.steps = {[](HWND w) {
               VlmTypeText(GetDlgItem(w, ctl::kDeptName), u"Sales");
               VlmTypeText(GetDlgItem(w, ctl::kDeptPassword), u"24x68");  // digits only
               EXPECT_EQ(Text(w, ctl::kDeptPassword), u"2468");
               Picture(w, "dialog_160_department");
               VlmClickDlgItem(w, IDOK);
             }};
  EXPECT_EQ(Run(Popup_DepartmentSettingDlg, s), IDOK);
  EXPECT_EQ(std::u16string(d().szDeptName), u"Sales");
  EXPECT_EQ(Password(d().szDeptPass, sizeof d().szDeptPass, d().wDeptPassLen), "2468");

  Script back;
  back.steps = {[](HWND w) {
    VlmClickDlgItem(w, ctl::kDefaultButton);
    EXPECT_EQ(Text(w, ctl::kDeptName), u"");
    EXPECT_EQ(Text(w, ctl::kDeptPassword), u"");
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_DepartmentSettingDlg, back), IDCANCEL);
  EXPECT_EQ(std::u16string(d().szDeptName), u"Sales");
}

// The address: required while notification is on, exactly one at sign
// inside it; each refusal keeps the dialog open with its message.
TEST_F(JobSettings, EmailSetting) {
  d().byEmailNotify = 1;
  Script s;
  s.steps = {[](HWND w) { VlmClickDlgItem(w, IDOK); },
             [](HWND w) {
               VlmTypeText(GetDlgItem(w, ctl::kMailAddress), u"taro@@example.com");
               VlmClickDlgItem(w, IDOK);
             },
             [](HWND w) {
               SetDlgItemTextW(w, ctl::kMailAddress, u"");
               VlmTypeText(GetDlgItem(w, ctl::kMailAddress), u"taro@example.com");
               Picture(w, "dialog_159_email");
               VlmClickDlgItem(w, IDOK);
             }};
  EXPECT_EQ(Run(Popup_EmailSettingDlg, s), IDOK);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(u"Enter the e-mail address to notify."), std::u16string::npos);
  EXPECT_NE(boxes[1].find(u"The e-mail address is not valid."), std::u16string::npos);
  EXPECT_EQ(std::u16string(d().szEmailAddress), u"taro@example.com");
}

// Typing past 128 bytes of the ANSI code page is cut at once, never in the
// middle of a double-byte character.
TEST_F(JobSettings, EmailTypingStopsAtTheLimitUnderCodePage932) {
  CodePage page(932);
  Script s;
  s.steps = {[](HWND w) {
    SetDlgItemTextW(w, ctl::kMailAddress, (u"a" + std::u16string(70, u'\u3042')).c_str());
    EXPECT_EQ(Text(w, ctl::kMailAddress).size(), 64u);
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_EmailSettingDlg, s), IDCANCEL);
}

// A sheet that may not be edited shows the settings but takes no input.
TEST_F(JobSettings, ReadOnlySheetDisablesTheInputs) {
  sheet_.reset();
  sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}},
                                       kSheetModePreferences, 0);
  sheet_->Open();
  struct Case {
    INT_PTR (*launcher)(HWND, LPARAM);
    std::vector<int> inputs;
  } cases[] = {
      {Popup_UserSettingDlg, {ctl::kJobNameAuto, ctl::kJobPassword, ctl::kHideJobPassword, ctl::kDefaultButton}},
      {Popup_AttestationSettingDlg, {ctl::kAttestPublicUser, ctl::kAttestUserName, ctl::kDefaultButton}},
      {Popup_DepartmentSettingDlg, {ctl::kDeptName, ctl::kDeptPassword, ctl::kDefaultButton}},
      {Popup_EmailSettingDlg, {ctl::kMailAddress, ctl::kDefaultButton}},
  };
  for (const Case& c : cases) {
    Script s;
    s.steps = {[&](HWND w) {
      for (int id : c.inputs) EXPECT_FALSE(Enabled(w, id)) << id;
      VlmClickDlgItem(w, IDCANCEL);
    }};
    EXPECT_EQ(Run(c.launcher, s), IDCANCEL);
  }
}

// ---- the job name's stop icon on a sibling whose rules keep the automatic name --------------------

// The sample's rules with one more: a job that is not kept on the printer
// takes the automatic name, so "Custom" is off and its icon says why.
std::string JobNameRuleFile() {
  static const std::string path = pagetest::SiblingRules(
      "rule forcing\n"
      "  subject JobName JobNameCustom\n"
      "  target JobName = JobNameAuto\n"
      "  if JobRetention = JobRetention_Off\n"
      "  if JobName = JobNameCustom\n"
      "  action disable\n"
      "  action icon 409\n"
      "end\n");
  return path;
}

class JobNameRule : public JobSettings {
 protected:
  void SetUp() override {
    lib_.reset();
    lib_ = std::make_unique<UiLibrary>(
        pagetest::SiblingModel({{"  Too_410 ", "  Too_409 \"Only a job kept on the printer has a name of its own.\"\n  Too_410 "}}),
        "", JobNameRuleFile());
    JobSettings::SetUp();
  }
};

TEST_F(JobNameRule, StopIconExplainsWhyCustomIsOff) {
  const struct {
    BYTE outputMethod;  // 0: not kept (JobRetention_Off)
    bool ruled;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    d().nOutputMethod = c.outputMethod;
    bool shown = false, customEnabled = false;
    std::u16string tip;
    Script s;
    s.steps = {[&](HWND w) {
      HWND icon = GetDlgItem(w, ctl::kJobNameStopIcon);
      customEnabled = Enabled(w, ctl::kJobNameCustom);
      // The icon control stays; the table decides whether it is drawn.
      const StopIconRow* table = StopIconTableOfDialog(w);
      const int row = FindStopIconRowIndex(table, ctl::kJobNameStopIcon);
      shown = row >= 0 && table[row].shown;
      if (shown && table[row].tooltip) {
        WCHAR text[512] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = icon;
        tool.lpszText = text;
        SendMessageW(table[row].tooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
        tip = text;
      }
      if (c.ruled) Picture(w, "dialog_131_user_setting_stop_icon");
      VlmClickDlgItem(w, IDCANCEL);
    }};
    EXPECT_EQ(Run(Popup_UserSettingDlg, s), IDCANCEL);
    EXPECT_EQ(shown, c.ruled) << int(c.outputMethod);
    EXPECT_EQ(customEnabled, !c.ruled) << int(c.outputMethod);
    if (c.ruled) {
      EXPECT_NE(tip.find(u"Only a job kept on the printer has a name of its own."), std::u16string::npos)
          << vlmtest::U8(tip);
    }
  }
}

}  // namespace
