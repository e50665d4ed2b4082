// The Cover Page page on the sample model and siblings of it: its control
// map against the template and the item table, the lists by model and
// context, the cover tray copy rules, the interleave controls' place,
// Default and read-only sheets.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "pages/cover/cover_page.h"
#include "sheetui/pagekit/tests/control_map_check.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/sheet/tests/fixture.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kCoverPage = Trampoline<Prc_DocCoverPageProc>;
using Edits = std::vector<std::pair<std::string, std::string>>;
// The sample makes the front cover itself and leaves the back cover to the printer.
const Edits kDriverBackCover{{"BCoverPrint = Device", "BCoverPrint = Driver"}};

TEST(CoverControlMap, CoversTheTemplateAndTheItemTable) {
  UiLibrary lib;
  pagetest::ExpectMapCoversTemplate(VLM_XREF_TSV, tpl::kCover, CoverPageDef());
  EXPECT_EQ(pagetest::ExpectMapAgreesWithItems(CoverPageDef()), 12);
  std::set<int> readOnly;
  for (const PageControl* row : PageControlRows(CoverPageDef()))
    if (row->flags & kCtlReadOnly) readOnly.insert(row->id);
  // The page's read-only list, and the four check boxes it lacked.
  std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1305, 1308, 1311,
                            1314, 1315, 1316, 1317, 1156, 1327, 1320, 1321, 1322, 1032};
  expected.insert({1148, 1150, 1149, 1214});
  EXPECT_EQ(readOnly, expected);
}

TEST(CoverPictures, ModeRowsByCombo) {
  struct Case {
    int combo;
    LONG id;
    int row;
  } cases[] = {{ctl::kFrontCoverMode, 1, 1}, {ctl::kFrontCoverMode, 4, 1}, {ctl::kFrontCoverMode, 2, 3},
               {ctl::kFrontCoverMode, 3, 4}, {ctl::kBackCoverMode, 5, 2},  {ctl::kBackCoverMode, 9, 0},
               {ctl::kOhpMode, 2, 2},        {ctl::kOhpMode, 3, 0},        {ctl::kSeparatorMode, 3, 4},
               {ctl::kSeparatorMode, 2, 2}};
  for (const Case& c : cases) EXPECT_EQ(CoverModePictureRow(c.combo, c.id), c.row) << c.combo << " " << c.id;
}

struct Page {
  explicit Page(const Edits& edits = {}, LONG mode = kSheetModePreferences, DWORD permission = 1)
      : lib(edits.empty() ? "" : pagetest::SiblingModel(edits)),
        printer(lib.AddPrinter(u"Office")),
        sheet(printer, {{112, kCoverPage}}, mode, permission) {
    VlmResetMessageBoxes();
  }
  ~Page() { ClosePrinter(printer); }
  OEMDEV& d() { return sheet.oemdev(); }
  bool Enabled(int id) { return IsWindowEnabled(sheet.item(id)) != FALSE; }
  std::vector<LONG> Ids(int combo) {
    std::vector<LONG> ids;
    const LRESULT count = SendMessageW(sheet.item(combo), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      ids.push_back(reinterpret_cast<const OptionRecord*>(SendMessageW(sheet.item(combo), CB_GETITEMDATA, WPARAM(i), 0))->id);
    return ids;
  }
  LONG SelectedId(int combo) {
    const LRESULT at = SendMessageW(sheet.item(combo), CB_GETCURSEL, 0, 0);
    return at < 0 ? -1
                  : reinterpret_cast<const OptionRecord*>(SendMessageW(sheet.item(combo), CB_GETITEMDATA, WPARAM(at), 0))->id;
  }
  UiLibrary lib;
  HANDLE printer;
  TestSheet sheet;
};

// The back cover's tray follows the front cover's: on a booklet whenever
// the front tray is chosen, and on ticking Front Cover Page only where the
// driver makes the booklet and both covers (and there the back tray list
// is then disabled).
TEST(CoverTrays, BackTrayFollowsTheFrontOnBooklets) {
  struct Case {
    bool driverCovers;
    BYTE duplex;
    bool byTick;  // tick Front Cover Page; else choose the front tray
    bool copied;
  } cases[] = {
      {true, 3, true, true},   {false, 3, true, false}, {true, 1, true, false},
      {true, 3, false, true},  {false, 4, false, true}, {false, 1, false, false},
  };
  for (const Case& c : cases) {
    Page p(c.driverCovers ? kDriverBackCover : Edits{});
    p.d().nDuplex = c.duplex;
    p.d().bBackCover = 1;
    p.d().bFrontCover = c.byTick ? 0 : 1;
    p.sheet.Open();
    // Tray 2 in front, the body's tray at the back.
    ASSERT_TRUE(p.sheet.Select(ctl::kBackCoverTray, u"Same as the body") || !p.Enabled(ctl::kBackCoverTray));
    if (c.byTick) {
      p.d().nFrontCoverTray = p.Ids(ctl::kFrontCoverTray)[2];
      VlmClick(p.sheet.item(ctl::kFrontCover));
    } else {
      ASSERT_TRUE(p.sheet.Select(ctl::kFrontCoverTray, u"Tray 2"));
    }
    const LONG front = p.d().nFrontCoverTray, back = p.d().nBackCoverTray;
    EXPECT_EQ(back == front, c.copied) << c.driverCovers << int(c.duplex) << c.byTick;
    if (c.copied) {
      EXPECT_EQ(p.SelectedId(ctl::kBackCoverTray), front);
    }
    EXPECT_EQ(p.Enabled(ctl::kBackCoverTray), !(c.driverCovers && c.duplex == 3))
        << "the back cover comes from the front tray";
  }
}

TEST(CoverLists, ModesByModelAndContext) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  for (bool plugin : {false, true}) {
    sheettest::DocPluginFixture host(0);
    host.host.uips.hPrinter = printer;
    std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
    host.doc->devOption = *GetDevOptionTemplate();
    TestSheet s(printer, {{112, kCoverPage}});
    if (plugin) s.UseContext(&host.page);
    s.oemdev().nCopies = 3;
    s.oemdev().bCollate = 0;
    s.oemdev().bOHP = 1;
    s.oemdev().byEasySetKind = 1;
    s.Open();
    auto ids = [&](int combo) {
      std::vector<LONG> out;
      const LRESULT count = SendMessageW(s.item(combo), CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i)
        out.push_back(reinterpret_cast<const OptionRecord*>(SendMessageW(s.item(combo), CB_GETITEMDATA, WPARAM(i), 0))->id);
      return out;
    };
    // The driver makes the front cover, the printer the back cover.
    const std::vector<LONG> front = plugin ? std::vector<LONG>{1} : std::vector<LONG>{1, 2, 3};
    const std::vector<LONG> separator = plugin ? std::vector<LONG>{2, 3} : std::vector<LONG>{1, 2, 3};
    EXPECT_EQ(ids(ctl::kFrontCoverMode), front) << plugin;
    EXPECT_EQ(ids(ctl::kBackCoverMode), (std::vector<LONG>{4, 5})) << plugin;
    EXPECT_EQ(ids(ctl::kSeparatorMode), separator) << plugin;
    // Uncollated copies cannot interleave: a plug-in host's page turns it off and says so.
    EXPECT_EQ(s.oemdev().bOHP, plugin ? 0 : 1) << plugin;
    EXPECT_EQ(s.oemdev().byEasySetKind, plugin ? 3 : 1) << "the favourites show the change: " << plugin;
  }
  ClosePrinter(printer);
}

// Without a choice of interleave modes the tray takes the mode list's place;
// with one, both stay where the template has them.
TEST(CoverLayout, InterleaveTrayInTheModesPlace) {
  for (bool modes : {false, true}) {
    Page p(modes ? Edits{{"OHP_Interleave_op = Disable", "OHP_Interleave_op = Enable"}} : Edits{});
    p.sheet.Open();
    auto place = [&](int id) {
      RECT r{};
      GetWindowRect(p.sheet.item(id), &r);
      MapWindowPoints(nullptr, p.sheet.page(), reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    const RECT mode = place(ctl::kOhpMode);
    LONG top = 0x7FFFFFFF;
    // (the information icon is placed by the hints as they come)
    for (int id : {ctl::kOhpTrayLabel, ctl::kOhpTray}) top = std::min(top, place(id).top);
    EXPECT_EQ(top == mode.top, !modes) << "the tray group's top at the mode list's top: " << modes;
    EXPECT_EQ(IsWindowVisible(p.sheet.item(ctl::kOhpMode)) != FALSE, modes) << modes;
  }
}

// A 32-bit application on an old system prints through the spooler's
// helper, which cannot take the driver's separator pages.
TEST(CoverSeparator, DisabledUnderTheOldSpoolerHelper) {
  VlmSetProcessImageName(u"C:\\Windows\\SysWOW64\\splwow64.exe");
  for (DWORD major : {5u, 6u}) {
    VlmSetSystemVersion(major, 1, VER_PLATFORM_WIN32_NT);
    Page p;
    p.sheet.Open();
    EXPECT_EQ(p.Enabled(ctl::kSeparator), major > 5) << major;
  }
  VlmSetSystemVersion(10, 0, VER_PLATFORM_WIN32_NT);
  VlmSetProcessImageName(nullptr);
}

TEST(CoverChanges, ReportedOnceAndDefaultPutsThemBack) {
  Page p;
  p.sheet.Open();
  OEMDEV& d = p.d();
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(p.sheet.context());
  struct Step {
    int control;
    const char16_t* choice;  // null: a click
  } steps[] = {{ctl::kFrontCover, nullptr}, {ctl::kFrontCoverMode, u"Printed, one side"}, {ctl::kSeparator, nullptr},
               {ctl::kSeparatorMode, u"After each copy"}, {ctl::kSeparatorTray, u"Tray 2"}};
  for (const Step& step : steps) {
    p.sheet.changed().clear();
    if (step.choice) ASSERT_TRUE(p.sheet.Select(step.control, step.choice)) << step.control;
    else VlmClick(p.sheet.item(step.control));
    EXPECT_EQ(p.sheet.changed().size(), 1u) << step.control;
  }
  EXPECT_EQ(d.bFrontCover, 1);
  EXPECT_EQ(d.nFrontCoverMode, 2);
  EXPECT_EQ(d.CoverPrinter.bSeparator, 1);
  EXPECT_EQ(d.CoverPrinter.nSeparatorMode, 3);
  EXPECT_TRUE(p.Enabled(ctl::kSeparatorTray));
  p.sheet.changed().clear();
  p.sheet.Select(ctl::kSeparatorMode, u"After each copy");
  EXPECT_TRUE(p.sheet.changed().empty()) << "no change, no report";
  EXPECT_TRUE(VlmClick(p.sheet.item(ctl::kDefaultButton)));
  EXPECT_EQ(d.bFrontCover, defaults->bFrontCover);
  EXPECT_EQ(d.nFrontCoverMode, defaults->nFrontCoverMode);
  EXPECT_EQ(d.CoverPrinter.bSeparator, defaults->CoverPrinter.bSeparator);
  EXPECT_EQ(d.CoverPrinter.nSeparatorTray, defaults->CoverPrinter.nSeparatorTray);
  EXPECT_FALSE(p.Enabled(ctl::kSeparatorTray));
  EXPECT_FALSE(p.sheet.changed().empty());
  EXPECT_TRUE(p.sheet.Leave()) << "the page never keeps the sheet";
}

// Without permission the check boxes are disabled with their lists, and a
// command that reaches the page anyway changes nothing.
TEST(CoverReadOnly, EveryChangeRefused) {
  Page p({}, kSheetModeDocument, 0);
  p.sheet.Open();
  for (const PageControl* row : PageControlRows(CoverPageDef()))
    if (row->flags & kCtlReadOnly) {
      EXPECT_FALSE(p.Enabled(row->id)) << row->id;
    }
  const OEMDEV before = p.d();
  for (const PageControl* row : PageControlRows(CoverPageDef())) {
    if (!(row->flags & kCtlSetting)) continue;
    Prc_DocCoverPageProc(p.sheet.page(), WM_COMMAND, Command(row->id, row->kind == ControlKind::Combo ? CBN_SELENDOK : BN_CLICKED), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &p.d(), sizeof before), 0);
  EXPECT_TRUE(p.sheet.changed().empty());
}

}  // namespace
