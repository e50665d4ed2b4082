/*
 * Checks the Initialize page on a test property sheet: its control map, the range of the access
 * number, the switches with the controls they enable, Default, and a sheet without permission. The
 * fixture gives a page test its own library, printer and sheet. A test sets the settings block
 * before it opens the sheet, acts through the controls, and then reads the block, the control
 * states and the list of reported changes. That list grows with the actions, so some tests clear
 * it just before the step whose reports they count.
 */
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pages/initialize/initialize_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/sheet/tests/fixture.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kInitializePage = Trampoline<Prc_DocInitializeProc>;

// Both expected sets are compared whole. A control that gains, loses or changes its help context,
// or gains or loses the read-only flag, fails here, so these lists must change together with the
// control map.
TEST(InitializeControlMap, CoversTheTemplateWithItsHelpAndReadOnlySets) {
  pagetest::ExpectMapCoversTemplate(InitializePageDef(), 161);
  const std::map<int, LONG> help = {
      {1199, -1},   {1235, -1},   {1123, -1},   {1069, -1},   {1135, -1},   {1074, -1},   {1015, -1},
      {1016, -1},   {1131, 9570}, {1132, 9570}, {1133, 9580}, {1134, 9590}, {1866, 13010}, {1867, 13020},
      {1229, 13030}, {1220, 13040}, {1868, 13050}, {1875, 13050}, {1869, 13050}, {1218, 13060}, {1233, 13070},
      {1865, 13080}, {1201, 9520}, {1130, 11000}, {1032, 9510}};
  EXPECT_EQ(pagetest::MapHelp(InitializePageDef()), help);
  // The favourites label and the access number's label and range grey with
  // their controls.
  const std::set<int> readOnly = {1235, 1123, 1130, 1201, 1131, 1132, 1133, 1134, 1866, 1867, 1229,
                                  1220, 1868, 1875, 1869, 1218, 1233, 1865, 1032};
  EXPECT_EQ(pagetest::MapReadOnly(InitializePageDef()), readOnly);
}

// The accepted cases are the two ends of the range and the empty string, which means no number.
// 0001 lies one below the lower end. " 123" has four characters and the value 123, so a check of
// length and value alone would let it through.
TEST(AccessNumber, FourDigitsFrom0002To9999) {
  const struct {
    const char* number;
    bool accepted;
  } cases[] = {{"", true},      {"0002", true},  {"9999", true},  {"0001", false}, {"0000", false},
               {"123", false},  {"12a4", false}, {"12345", false}, {" 123", false}, {"-123", false}};
  for (const auto& c : cases) EXPECT_EQ(IsAccessNumberAcceptable(c.number) != FALSE, c.accepted) << c.number;
}

class InitializePage : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_->AddPrinter(u"Office");
    Make();
    VlmResetMessageBoxes();
  }
  // The sheet goes before the printer handle it was built on. The handle is closed while lib_
  // still exists, since members are destroyed only after TearDown has run.
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  // A test may call this again before Open to get a sheet of another mode or permission. The new
  // sheet is built while the old one still exists.
  void Make(LONG mode = kSheetModePreferences, DWORD permission = 1) {
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{161, kInitializePage}},
                                         mode, permission);
  }
  TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return sheet_->oemdev(); }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }
  // Whether the four digits stand anywhere in the settings block.
  bool InClear(const char* digits) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&d());
    // Tries all byte offsets instead of szAccessNumber alone, so a copy left in another field is
    // found too. The bound keeps the last compare inside the block.
    for (size_t i = 0; i + 4 <= sizeof(OEMDEV); ++i)
      if (std::memcmp(bytes + i, digits, 4) == 0) return true;
    return false;
  }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// Each setting button follows its switch; the access number follows
// department administration.
TEST_F(InitializePage, ButtonsFollowTheirSwitches) {
  // The three switches start off, so a click below turns its switch on and the controls that
  // follow must go from disabled to enabled.
  d().byUserAuthentication = 0;
  d().byAccountTrack = 0;
  d().byEmailNotify = 0;
  s().Open();
  const struct {
    int check;
    std::vector<int> follow;
  } cases[] = {{ctl::kUserAuthCheck, {ctl::kUserAuthButton}},
               {ctl::kAccountTrackCheck, {ctl::kAccountTrackButton, ctl::kAccessNumber}},
               {ctl::kEmailNotify, {ctl::kEmailSettingButton}}};
  for (const auto& c : cases) {
    for (int id : c.follow) EXPECT_FALSE(Enabled(id)) << id;
    VlmClick(s().item(c.check));
    for (int id : c.follow) EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_EQ(d().byUserAuthentication, 1);
  EXPECT_EQ(d().byAccountTrack, 1);
  EXPECT_EQ(d().byEmailNotify, 1);
  EXPECT_EQ(s().changed().size(), 3u);
  s().Type(ctl::kAccessNumber, u"0042");
  EXPECT_TRUE(VlmSaveWindowPng(s().sheet(), vlmtest::U16(std::string(VLM_SHOTS_DIR) + "/initialize.png").c_str()));
}

// The number typed is kept enciphered, never in clear; leaving checks it,
// also while its field is disabled, and keeps the user on the page with the
// warning until it is right.
TEST_F(InitializePage, AccessNumberIsCheckedAndKeptEnciphered) {
  d().byAccountTrack = 1;
  s().Open();
  s().Type(ctl::kAccessNumber, u"0123");
  EXPECT_FALSE(s().changed().empty());
  EXPECT_FALSE(InClear("0123"));
  EXPECT_GT(WORD(d().wAccessNumberLen), 0);
  EXPECT_EQ(d().szAccessNumber[0], 0);
  EXPECT_EQ(OpenAccessNumber(printer_, d()), "0123");
  EXPECT_TRUE(s().Leave());
  s().Back();
  EXPECT_EQ(s().Text(ctl::kAccessNumber), u"0123") << "shown again, deciphered";
  s().Type(ctl::kAccessNumber, u"0001");
  VlmClick(s().item(ctl::kAccountTrackCheck));
  EXPECT_FALSE(Enabled(ctl::kAccessNumber));
  EXPECT_FALSE(s().Leave()) << "a disabled number is still checked";
  const std::vector<std::u16string> boxes = pagetest::Boxes();
  // Exactly one box also proves that the earlier Leave with 0123 raised none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"The value is out of range.\n\n\nEnter four digits from 0002 to 9999.");
  s().Type(ctl::kAccessNumber, u"");
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(WORD(d().wAccessNumberLen), 0);
}

// Default puts the switches and the number back; only a number that
// differs is reported.
TEST_F(InitializePage, DefaultRestoresWithoutAReportUnlessTheNumberDiffers) {
  const OEMDEV& defaults = *Sheet_GetDefaultOEMDEV(s().context());
  s().Open();
  VlmClick(s().item(ctl::kUserAuthCheck));
  // Drops the report of the click itself, so that only what Default reports is counted.
  s().changed().clear();
  VlmClick(s().item(ctl::kDefaultButton));
  EXPECT_EQ(d().byUserAuthentication, defaults.byUserAuthentication);
  EXPECT_TRUE(s().changed().empty());
  VlmClick(s().item(ctl::kAccountTrackCheck));
  s().Type(ctl::kAccessNumber, u"4321");
  s().changed().clear();
  VlmClick(s().item(ctl::kDefaultButton));
  EXPECT_EQ(s().Text(ctl::kAccessNumber), u"");
  EXPECT_EQ(WORD(d().wAccessNumberLen), 0);
  EXPECT_EQ(s().changed().size(), 1u);
}

// Without permission every control that writes a setting is disabled, and a
// command that reaches the page anyway changes nothing.
TEST_F(InitializePage, ReadOnlySheetRefusesEveryChange) {
  Make(kSheetModeDocument, 0);
  s().Open();
  for (const PageControl* row : PageControlRows(InitializePageDef()))
    if ((row->flags & kCtlReadOnly) && IsWindowVisible(s().item(row->id))) {
      EXPECT_FALSE(Enabled(row->id)) << row->id;
    }
  const OEMDEV before = d();
  for (const PageControl* row : PageControlRows(InitializePageDef())) {
    if (!(row->flags & kCtlSetting)) continue;
    // The command goes straight to the page procedure, because a disabled control would not send
    // it. Edits announce a change with EN_CHANGE, the other kinds here with BN_CLICKED.
    const WORD code = row->kind == ControlKind::Edit ? EN_CHANGE : BN_CLICKED;
    Prc_DocInitializeProc(s().page(), WM_COMMAND, Command(row->id, code), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

}  // namespace
