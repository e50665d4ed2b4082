// The Settings page of the printer sheet on the sample model: its control
// map, what the model and the caller show, the EMF spooling rules, the words
// stored on leaving, the shared form's folder question and a sheet without
// permission.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/spooler.h>

#include <cstring>

#include "pages/settings/settings_page.h"
#include "records/devoption.h"
#include "stores/mytab/mytab_store.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/sheet/tests/fixture.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kSettingsPage = Trampoline<Prc_PrnSettingsProc>;

TEST(SettingsControlMap, CoversTheTemplateWithItsHelpAndReadOnlySets) {
  pagetest::ExpectMapCoversTemplate(SettingsPageDef(), 107);
  const std::map<int, LONG> help = {{1083, 8010}, {2266, 8040}, {1106, 8050}, {1238, 8060}, {860, 8200},
                                    {1232, 8070}, {1104, 11100}, {1200, 11100}, {1864, 8075}, {1863, 8080},
                                    {2189, 8082}, {2190, 8084}, {3287, 8089}, {3288, 8091}, {1015, -1},
                                    {1016, -1}};
  EXPECT_EQ(pagetest::MapHelp(SettingsPageDef()), help);
  // The page's list and the two boxes that change settings too (1864, 1863).
  const std::set<int> readOnly = {2266, 1106, 1238, 2189, 2190, 860, 1232, 3287, 3288, 1864, 1863};
  EXPECT_EQ(pagetest::MapReadOnly(SettingsPageDef()), readOnly);
}

class SettingsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_->AddPrinter(u"Office");
    Make();
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    VlmSetUserIsAdmin(TRUE);
  }
  void Make(DWORD permission = 1) {
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{107, kSettingsPage}},
                                         kSheetModePrinter, permission);
  }
  TestSheet& s() { return *sheet_; }
  DevOption& option() { return s().data().working.devDMode.devOption; }
  bool Checked(int id) { return SendMessageW(s().item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }
  bool Visible(int id) { return IsWindowVisible(s().item(id)) != FALSE; }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// The sample model has EMF spooling, the first sheet for all, verified
// attestation and the shared overlay folder; no switch shows the hardening
// security mode. My Tab Setting shows for an administrator ("MyTab_Open" on)
// and not for a user ("only").
TEST_F(SettingsPage, ShowsWhatTheModelAndTheCallerHave) {
  struct Case {
    BOOL admin;
    bool myTab;
  } cases[] = {{TRUE, true}, {FALSE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.admin);
    VlmSetUserIsAdmin(c.admin);
    Make();
    s().Open();
    EXPECT_EQ(Visible(ctl::kMyTabSettingButton), c.myTab);
    EXPECT_TRUE(Visible(ctl::kEmfSpool));
    EXPECT_TRUE(Visible(ctl::kFirstSheetAll));
    EXPECT_FALSE(Visible(ctl::kHardSecurityMode));
    EXPECT_TRUE(Visible(ctl::kVerifyAuthentic));
    EXPECT_TRUE(Visible(ctl::kOverlayShared));
    EXPECT_TRUE(Visible(ctl::kUseServerForm));
    EXPECT_TRUE(Visible(ctl::kCustomPaperButton));
  }
}

// With EMF spooling on both authentication boxes are disabled; switching it
// off frees them and is reported once; each box stores its word.
TEST_F(SettingsPage, EmfSpoolingAndTheWordsOfTheBoxes) {
  option().EMFSpool = 1;
  option().DisplayConstMsg = 0;
  s().Open();
  EXPECT_TRUE(Checked(ctl::kEmfSpool));
  EXPECT_FALSE(Enabled(ctl::kVerifyAuthentic));
  EXPECT_FALSE(Enabled(ctl::kPopupAuthenticDlg));
  VlmClick(s().item(ctl::kEmfSpool));
  EXPECT_EQ(option().EMFSpool, 0);
  EXPECT_TRUE(Enabled(ctl::kVerifyAuthentic));
  EXPECT_TRUE(Enabled(ctl::kPopupAuthenticDlg));
  EXPECT_EQ(s().changed().size(), 1u);
  struct Case {
    int box;
    SHORT DevOption::*word;
  } cases[] = {{ctl::kDisplayConstMsg, &DevOption::DisplayConstMsg},
               {ctl::kUseServerForm, &DevOption::UseServerForm},
               {ctl::kFirstSheetAll, &DevOption::FirstSheetAll},
               {ctl::kVerifyAuthentic, &DevOption::VerifyAuthentic},
               {ctl::kPopupAuthenticDlg, &DevOption::PopupAuthenticDlg}};
  for (const Case& c : cases) {
    const SHORT before = option().*c.word;
    VlmClick(s().item(c.box));
    EXPECT_NE(option().*c.word, before) << c.box;
  }
  EXPECT_EQ(s().changed().size(), 6u);
  // Leaving stores the boxes as shown.
  const SHORT shown = Checked(ctl::kDisplayConstMsg) ? 1 : 0;
  option().DisplayConstMsg = 7;
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(option().DisplayConstMsg, shown);
}

// The print-server form box is hidden in a plug-in host's own context, and
// then leaving never writes its word back.
TEST_F(SettingsPage, HiddenServerFormBoxKeepsItsWord) {
  s().data().contextFlag = 1;
  option().UseServerForm = 1;
  s().Open();
  EXPECT_FALSE(Visible(ctl::kUseServerForm));
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(option().UseServerForm, 1);
}

// Switching the shared form on asks for the folder first; cancelling the
// folder dialog leaves the form off, its folder button disabled and the sheet
// unchanged.
TEST_F(SettingsPage, CancelledFolderLeavesTheSharedFormOff) {
  option().OverlayShared = 0;
  s().Open();
  EXPECT_FALSE(Enabled(ctl::kOverlayFolderButton));
  const DevOption before = option();
  VlmClick(s().item(ctl::kOverlayShared));
  EXPECT_FALSE(Checked(ctl::kOverlayShared));
  EXPECT_EQ(std::memcmp(&before, &option(), sizeof before), 0);
  EXPECT_FALSE(Enabled(ctl::kOverlayFolderButton));
  EXPECT_TRUE(s().changed().empty());
}

// A printer whose My Tab management is on but not shared: opening the page
// takes the guide from the user's flag (none stored: shown), and Apply
// writes the user's flag back from the sheet; with the management off
// nothing is written.
TEST_F(SettingsPage, MyTabManagementFollowsTheUserAndIsPublishedOnApply) {
  auto guideFlag = [&] {
    DWORD size = 0, flag = 7;
    BYTE* info = MyTab_ReadUserInfo(printer_, &size);
    if (info && size == sizeof flag) std::memcpy(&flag, info, sizeof flag);
    if (info) GlobalFree(info);
    return flag;
  };
  NMHDR apply{nullptr, 0, UINT(PSN_APPLY)};
  MyTabMngByte(&option(), kMyTabMngOpen) = 0;
  s().Open();
  apply.hwndFrom = s().sheet();
  SendMessageW(s().page(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(guideFlag(), 7u) << "management off: nothing stored";

  Make();
  MyTabMngByte(&option(), kMyTabMngOpen) = 1;
  MyTabMngByte(&option(), kMyTabMngShare) = 0;
  MyTabMngByte(&option(), kMyTabMngGuide) = 0;
  s().Open();
  EXPECT_EQ(MyTabMngByte(&option(), kMyTabMngGuide), 1) << "no flag stored: the guide shows";
  MyTabMngByte(&option(), kMyTabMngGuide) = 0;
  apply.hwndFrom = s().sheet();
  SendMessageW(s().page(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(guideFlag(), 1u) << "the guide switched off reaches the user's flag";
}

// Without the printer's permission every control that changes a setting is
// disabled, and a command that reaches the page anyway changes nothing.
TEST_F(SettingsPage, ReadOnlySheetRefusesEveryChange) {
  Make(0);
  s().Open();
  for (const PageControl* row : PageControlRows(SettingsPageDef()))
    if ((row->flags & kCtlReadOnly) && IsWindowVisible(s().item(row->id))) {
      EXPECT_FALSE(Enabled(row->id)) << row->id;
    }
  const DevOption before = option();
  for (const PageControl* row : PageControlRows(SettingsPageDef()))
    if (row->flags & kCtlSetting) Prc_PrnSettingsProc(s().page(), WM_COMMAND, Command(row->id, BN_CLICKED), 0);
  EXPECT_EQ(std::memcmp(&before, &option(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

}  // namespace
