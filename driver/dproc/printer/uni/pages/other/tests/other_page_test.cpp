// The Other page on the sample model: its control map, the blank-ratio and
// e-mail rules, the address check on leaving, the per-user spreadsheet
// switch per host, Default, a read-only sheet and the captions My Tab's
// clones shorten.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pages/other/other_page.h"
#include "records/devoption.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/sheet/tests/fixture.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kOtherPage = Trampoline<Prc_DocOtherProc>;

TEST(OtherControlMap, CoversTheTemplateWithItsHelpAndReadOnlySets) {
  pagetest::ExpectMapCoversTemplate(OtherPageDef(), 187);
  const std::map<int, LONG> help = {
      {1199, -1},   {1235, -1},   {1123, -1},   {1069, -1},   {1135, -1},   {2598, -1},   {1074, -1},
      {1015, -1},   {1016, -1},   {1131, 9570}, {1132, 9570}, {1133, 9580}, {1134, 9590}, {1865, 9230},
      {2263, 9210}, {2264, 9210}, {2261, 9220}, {2262, 9220}, {2501, 13060}, {1218, 13060}, {1880, 1330},
      {2527, 9240}, {2528, 9240}, {2592, 9250}, {2591, 9250}, {2597, 1331}, {2596, 1331}, {1201, 9520},
      {1032, 9510}, {1130, 11000}};
  EXPECT_EQ(pagetest::MapHelp(OtherPageDef()), help);
  // The page's list without the per-user spreadsheet switch, which the host
  // decides alone.
  const std::set<int> readOnly = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 2261, 1218, 1880, 2527, 2592, 2597, 2598, 1032};
  EXPECT_EQ(pagetest::MapReadOnly(OtherPageDef()), readOnly);
}

class OtherPage : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_->AddPrinter(u"Office");
    Make();
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    VlmSetProcessImageName(nullptr);
    VlmSetLocaleSettings(&locale_);
  }
  void Make(LONG mode = kSheetModePreferences, DWORD permission = 1) {
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{187, kOtherPage}}, mode,
                                         permission);
  }
  TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return sheet_->oemdev(); }
  DevOption& option() { return s().data().working.devDMode.devOption; }
  bool Checked(int id) { return SendMessageW(s().item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }
  bool Visible(int id) { return IsWindowVisible(s().item(id)) != FALSE; }
  std::u16string Address() {
    WCHAR text[129] = {};
    std::memcpy(text, d().szEmailAddress, sizeof text);
    return text;
  }
  void CodePage(UINT cp) {
    VlmLocaleSettings l = locale_;
    l.ansiCodePage = cp;
    VlmSetLocaleSettings(&l);
  }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  VlmLocaleSettings locale_ = [] {
    VlmLocaleSettings l{};
    VlmGetLocaleSettings(&l);
    return l;
  }();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// EMF spooling and the blank-ratio check exclude each other: with spooling
// on the check is cleared when the page opens, its box disabled and its icon
// shown; without it the level follows the box.
TEST_F(OtherPage, BlankRatioFollowsEmfSpooling) {
  for (SHORT spooling : {1, 0}) {
    SCOPED_TRACE(spooling);
    Make();
    option().EMFSpool = spooling;
    d().bChkBlankRatio = 1;
    s().Open();
    EXPECT_EQ(d().bChkBlankRatio, spooling ? 0 : 1);
    EXPECT_EQ(Visible(ctl::kChkBlankRatioIcon), spooling != 0);
    EXPECT_EQ(Enabled(ctl::kChkBlankRatio), spooling == 0);
    EXPECT_EQ(Enabled(ctl::kChkBlankRatioLevel), spooling == 0);
    if (!spooling) {
      EXPECT_EQ(s().Selected(ctl::kChkBlankRatioLevel), u"75 %");
      VlmClick(s().item(ctl::kChkBlankRatio));
      EXPECT_EQ(d().bChkBlankRatio, 0);
      EXPECT_FALSE(Enabled(ctl::kChkBlankRatioLevel));
    }
  }
  // What the sample model lacks stays hidden; what it has shows.
  EXPECT_FALSE(Visible(ctl::kRectOutMode));
  EXPECT_FALSE(Visible(ctl::kTwoColorGradation));
  EXPECT_FALSE(Visible(ctl::kPrintPreviewCheck));
  EXPECT_TRUE(Visible(ctl::kEmailNotify));
  EXPECT_TRUE(Visible(ctl::kExcelJobCtrl));
}

// The address field follows the notification switch; leaving the page
// needs an address when notification is on, and a valid one whenever one is
// typed. The switch is reported as a change but the favourites do not follow it.
TEST_F(OtherPage, EmailNotificationAndTheAddressCheckOnLeaving) {
  s().Open();
  EXPECT_FALSE(Enabled(ctl::kEmailAddress));
  d().byEasySetKind = 1;
  VlmClick(s().item(ctl::kEmailNotify));
  EXPECT_EQ(d().byEmailNotify, 1);
  EXPECT_TRUE(Enabled(ctl::kEmailAddress));
  EXPECT_EQ(s().changed().size(), 1u);
  EXPECT_EQ(d().byEasySetKind, 1) << "the favourite choice stays";
  struct Case {
    const char16_t* typed;
    bool leaves;
    const char16_t* box;  // the start of the warning, or null
  } cases[] = {
      {u"", false, u"This entry is empty."},
      {u"a@@b", false, u"The e-mail address is not valid."},
      {u"a\"@b", false, u"The e-mail address is not valid."},
      {u"@ab", false, u"The e-mail address is not valid."},
      {u"user@example.com", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    VlmResetMessageBoxes();
    s().Type(ctl::kEmailAddress, c.typed);
    EXPECT_EQ(s().Leave(), c.leaves);
    const std::vector<std::u16string> boxes = pagetest::Boxes();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << std::string(boxes[0].begin(), boxes[0].end());
      EXPECT_EQ(GetFocus(), s().item(ctl::kEmailAddress));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(Address(), c.typed);
  }
  // Notification off: an empty address may leave.
  s().Back();
  VlmClick(s().item(ctl::kEmailNotify));
  s().Type(ctl::kEmailAddress, u"");
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(d().byEmailNotify, 0);
}

// Text past 128 ANSI bytes is cut where no double-byte character splits,
// and the cut is reported.
TEST_F(OtherPage, AddressIsCutAt128AnsiBytes) {
  CodePage(932);
  d().byEmailNotify = 1;
  s().Open();
  const std::u16string wide(70, u'\u3042');  // 140 bytes under 932
  s().Type(ctl::kEmailAddress, wide.c_str());
  EXPECT_EQ(s().Text(ctl::kEmailAddress), std::u16string(64, u'\u3042'));
  EXPECT_EQ(Address(), std::u16string(64, u'\u3042'));
  const std::u16string odd = u"a" + std::u16string(69, u'\u3042');  // 1 + 138 bytes: 127 kept
  s().Type(ctl::kEmailAddress, odd.c_str());
  EXPECT_EQ(s().Text(ctl::kEmailAddress), u"a" + std::u16string(63, u'\u3042'));
  EXPECT_FALSE(s().changed().empty());
}

// The spreadsheet switch is usable in the printers folder only, and there
// also on a sheet without permission; its change is the user's, stored on
// apply, and no favourite follows it.
TEST_F(OtherPage, SpreadsheetSwitchFollowsTheHost) {
  struct Case {
    const char16_t* host;
    DWORD permission;
    bool enabled;
  } cases[] = {
      {u"C:\\Windows\\explorer.exe", 1, true},
      {u"C:\\Windows\\EXPLORER.EXE", 0, true},
      {u"C:\\Program Files\\app.exe", 1, false},
      {u"C:\\Windows\\explorer.com", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host, c.host + std::char_traits<char16_t>::length(c.host)));
    VlmSetProcessImageName(c.host);
    Make(kSheetModeDocument, c.permission);
    s().Open();
    EXPECT_EQ(Enabled(ctl::kExcelJobCtrl), c.enabled);
    EXPECT_EQ(Enabled(ctl::kPptJobCtrl), c.permission != 0);
  }
  VlmSetProcessImageName(u"C:\\Windows\\explorer.exe");
  Make();
  s().Open();
  const DWORD before = s().data().work.nExcelJobCtrl;
  d().byEasySetKind = 1;
  VlmClick(s().item(ctl::kExcelJobCtrl));
  const DWORD after = s().data().work.nExcelJobCtrl;
  EXPECT_NE(after, before);
  EXPECT_EQ(s().changed().size(), 1u);
  EXPECT_EQ(d().byEasySetKind, 1);
}

// Default brings back the page's settings: the favourite-relevant switches
// mark the favourite choice, the e-mail fields only the page.
TEST_F(OtherPage, DefaultRestoresThePageFields) {
  option().EMFSpool = 0;
  const OEMDEV& defaults = *Sheet_GetDefaultOEMDEV(s().context());
  s().Open();
  d().byEasySetKind = 1;
  VlmClick(s().item(ctl::kEmailNotify));
  s().Type(ctl::kEmailAddress, u"me@example.com");
  s().changed().clear();
  VlmClick(s().item(ctl::kDefaultButton));
  EXPECT_EQ(d().byEmailNotify, defaults.byEmailNotify);
  EXPECT_EQ(Address(), u"");
  EXPECT_FALSE(s().changed().empty());
  EXPECT_EQ(d().byEasySetKind, 1) << "only e-mail fields changed";
  VlmClick(s().item(ctl::kPptJobCtrl));
  VlmClick(s().item(ctl::kChkBlankRatio));
  EXPECT_NE(d().bPPTRmvWhiteBkg, defaults.bPPTRmvWhiteBkg);
  d().byEasySetKind = 1;
  VlmClick(s().item(ctl::kDefaultButton));
  EXPECT_EQ(d().bPPTRmvWhiteBkg, defaults.bPPTRmvWhiteBkg);
  EXPECT_EQ(d().bChkBlankRatio, defaults.bChkBlankRatio);
  EXPECT_TRUE(Checked(ctl::kPptJobCtrl));
  EXPECT_EQ(d().byEasySetKind, 3) << "the favourites show Untitled";
  EXPECT_EQ(GetFocus(), s().item(ctl::kDefaultButton));
}

// Version... opens the version popup over the sheet; closing it changes nothing.
TEST_F(OtherPage, VersionButtonOpensThePopup) {
  s().Open();
  const OEMDEV before = d();
  static std::u16string line;
  VlmSetModalScript(
      [](HWND dialog, int, void*) -> BOOL {
        WCHAR text[300] = {};
        GetDlgItemTextW(dialog, ctl::kVersionLine, text, 300);
        line = text;
        return FALSE;
      },
      nullptr);
  VlmClick(s().item(ctl::kVersionButton));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(line, u"Driver version 1.2.6");
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

// Without permission every control that writes a setting is disabled, and a
// command that reaches the page anyway changes nothing.
TEST_F(OtherPage, ReadOnlySheetRefusesEveryChange) {
  Make(kSheetModeDocument, 0);
  s().Open();
  for (const PageControl* row : PageControlRows(OtherPageDef()))
    if ((row->flags & kCtlReadOnly) && IsWindowVisible(s().item(row->id))) {
      EXPECT_FALSE(Enabled(row->id)) << row->id;
    }
  const OEMDEV before = d();
  for (const PageControl* row : PageControlRows(OtherPageDef())) {
    if (!(row->flags & kCtlSetting)) continue;
    const WORD code = row->kind == ControlKind::Combo ? CBN_SELENDOK : row->kind == ControlKind::Edit ? EN_UPDATE : BN_CLICKED;
    Prc_DocOtherProc(s().page(), WM_COMMAND, Command(row->id, code), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

// My Tab's clones: a caption that does not fit loses characters before its
// mnemonic suffix, which follows three full stops; no lone "&" is left.
TEST(OtherCaptions, ShortenedToTheirWidth) {
  // Every character 4 units wide.
  const auto width = [](const std::u16string& text) { return int(text.size()) * 4; };
  struct Case {
    const char16_t* caption;
    int available;
    const char16_t* shown;
  } cases[] = {
      {u"Email Notification", 100, u"Email Notification"},
      {u"Email Notification", 40, u"Email N..."},
      // The "&" takes no room of its own.
      {u"Check Blank Ratio(&B)", 60, u"Check Bla...(&B)"},
      {u"MS-&Excel Job Control", 40, u"MS-&Exce..."},
      {u"MS-&Excel Job Control", 28, u"MS-&E..."},
      // The cut would land right after the "&": it goes with the cut.
      {u"MS-&Excel Job Control", 24, u"MS-..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortenOtherCaption(c.caption, c.available, width), std::u16string(c.shown))
        << std::string(c.caption, c.caption + std::char_traits<char16_t>::length(c.caption));
  // A caption of 96 characters and a mnemonic suffix never grows past itself.
  const std::u16string longest = std::u16string(92, u'x') + u"(&X)";
  EXPECT_EQ(ShortenOtherCaption(longest, 40, width), u"xxxx...(&X)");
}

// The other side of the model's switches: a sibling without e-mail
// notification and with the rectangle output mode. The e-mail row is gone
// and the rows under it close the gap; the rectangle switch is a setting the
// favourites follow.
TEST(OtherPageSibling, WithoutEmailTheRowsBelowCloseUp) {
  UiLibrary lib(pagetest::SiblingModel({{"EmailNotify = Enable", "EmailNotify = Disable"},
                                        {"RectOutMode = Disable", "RectOutMode = Enable"}}));
  HANDLE printer = lib.AddPrinter(u"Office");
  {
    TestSheet s(printer, {{187, kOtherPage}});
    s.Open();
    auto rect = [&](int id) {
      RECT r{};
      GetWindowRect(s.item(id), &r);
      MapWindowPoints(nullptr, s.page(), reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    for (int id : {ctl::kEmailNotify, ctl::kEmailAddress, ctl::kEmailNotifyIcon})
      EXPECT_FALSE(IsWindowVisible(s.item(id))) << id;
    EXPECT_TRUE(IsWindowVisible(s.item(ctl::kRectOutMode)));
    EXPECT_EQ(rect(ctl::kRectOutMode).top, rect(ctl::kEmailNotify).top) << "in the e-mail row's place";
    EXPECT_EQ(rect(ctl::kRectOutModeIcon).top, rect(ctl::kEmailNotifyIcon).top);
    // The rows beside the e-mail row are not under it: they stay.
    RECT unit{0, 0, 4, 38};
    MapDialogRect(s.page(), &unit);
    EXPECT_EQ(rect(ctl::kChkBlankRatio).top, unit.bottom);
    EXPECT_GT(rect(ctl::kChkBlankRatioLevel).top, rect(ctl::kChkBlankRatio).bottom);
    EXPECT_TRUE(VlmSaveWindowPng(s.sheet(), vlmtest::U16(std::string(VLM_SHOTS_DIR) + "/other-no-email.png").c_str()));
    s.oemdev().byEasySetKind = 1;
    const BYTE before = s.oemdev().bRectOutMode;
    VlmClick(s.item(ctl::kRectOutMode));
    EXPECT_EQ(s.oemdev().bRectOutMode, before ? 0 : 1);
    EXPECT_FALSE(s.changed().empty());
    EXPECT_EQ(s.oemdev().byEasySetKind, 3) << "the favourite choice follows it";
  }
  ClosePrinter(printer);
}

}  // namespace
