// The Basics page on the sample model (and siblings of it): its control map
// against the template and the item table, the fill, changes through the
// constraint engine, the Enter latch, popups, the OHP question, Default,
// validation, read-only sheets and settings another driver left.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "sheetui/cengine/setting_items.h"
#include "pages/basics/basics_page.h"
#include "records/devoption.h"
#include "stores/sheet/tests/fixture.h"
#include "sheetui/pagekit/tests/page_rig.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kBasicsPage = Trampoline<Prc_DocPaper1Proc>;

// ---- the control map ------------------------------------------------------------------------------

TEST(BasicsControlMap, CoversTheTemplateWithTheRightKinds) {
  const std::map<int, std::string> controls = pagetest::TemplateControls(VLM_XREF_TSV, "100");
  ASSERT_EQ(controls.size(), 57u);
  std::set<int> mapped;
  for (const PageControl* row : PageControlRows(BasicsPageDef())) {
    if (row->kind == ControlKind::Foreign) {
      EXPECT_FALSE(controls.count(row->id)) << row->id;
      continue;
    }
    mapped.insert(row->id);
    auto it = controls.find(row->id);
    ASSERT_NE(it, controls.end()) << row->id << " is not on the template";
    EXPECT_TRUE(pagetest::ControlKindFits(row->kind, it->second)) << row->id << ": " << it->second;
    // Whatever writes settings is disabled on a sheet without permission.
    if (row->flags & kCtlSetting) {
      EXPECT_TRUE(row->flags & kCtlReadOnly) << row->id;
    }
  }
  for (const auto& [id, control] : controls) EXPECT_TRUE(mapped.count(id)) << id << " " << control << " is not in the map";
}

TEST(BasicsControlMap, HelpAndReadOnlyTables) {
  // The page's help pairs.
  const std::map<int, LONG> help = {
      {1199, -1},   {1235, -1},   {1123, -1},   {1131, 9570}, {1132, 9570}, {1133, 9580}, {1134, 9590}, {1069, -1},
      {1140, 1110}, {1136, 1110}, {1138, 1110}, {1285, 1130}, {1063, 1010}, {1211, 1010}, {1020, 1020}, {1023, 1030},
      {1001, 1040}, {1000, 1040}, {1141, 1050}, {1036, 1050}, {1040, 1050}, {2500, 1055}, {1178, 1060}, {1115, 1060},
      {1227, 1060}, {1228, 1060}, {1033, 1060}, {1206, 1060}, {1067, 1060}, {1135, -1},   {1064, 1090}, {1011, 1090},
      {1012, 1090}, {1126, 1090}, {1111, 1100}, {1203, 1100}, {1014, 1100}, {1145, 1140}, {1018, 1140}, {2242, 1140},
      {1005, 1080}, {1003, 1080}, {1108, 1080}, {1110, 1070}, {1008, 1070}, {1006, 1070}, {1898, 1160}, {1287, 1150},
      {1195, 1135}, {1193, 1135}, {1196, 1136}, {1194, 1136}, {2170, 1132}, {2504, 1132}, {1074, -1},   {1015, -1},
      {1016, -1},   {1201, 9520}, {1032, 9510}, {1130, 11000}};
  ASSERT_EQ(help.size(), 60u);
  std::map<int, LONG> mapped;
  std::set<int> readOnly;
  for (const PageControl* row : PageControlRows(BasicsPageDef())) {
    if (row->helpContext) mapped[row->id] = row->helpContext;
    if (row->flags & kCtlReadOnly) readOnly.insert(row->id);
  }
  EXPECT_EQ(mapped, help);
  // The page's read-only list, and the setting controls it lacked: the paper
  // options, the popup buttons and the hidden option.
  std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040, 1063, 1020, 1023,
                            1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126, 1014, 1018, 1178, 1227, 1228, 1033,
                            1206, 1067, 1136, 1138, 1032};
  expected.insert({1193, 1194, 1898, 1287, 1285, 2170, 2500});
  EXPECT_EQ(readOnly, expected);
  EXPECT_FALSE(readOnly.count(1201)) << "Printer Info stays usable";
}

// Every item-table row of the Basics page names a setting control of the
// map, and where the item binds a field of the settings, the map names it.
TEST(BasicsControlMap, AgreesWithTheItemTable) {
  UiLibrary lib;
  OEMDEV d;
  OemDevLoadBuiltInDefaults(d);
  BindItemsToSettings(nullptr, 0, GetSettingItemTable(), GetDeviceDescription(), &d, nullptr, nullptr, nullptr);
  int rows = 0;
  for (const SettingItem* item = GetSettingItemTable(); item && item->keyword[0]; ++item) {
    bool onBasics = false;
    for (DWORD dialog : item->dialogIds) onBasics |= dialog == 100;
    if (!onBasics) continue;
    ++rows;
    const PageControl* control = FindPageControl(BasicsPageDef(), int(item->controlId));
    ASSERT_NE(control, nullptr) << item->controlId;
    EXPECT_TRUE(control->flags & kCtlSetting) << item->controlId;
    // The paper type item follows the automatic tray's own type on a model
    // with MediaTypeDetail; the page writes nMediaType only without it.
    const bool trayOwnType = item->controlId == DWORD(ctl::kMediaType) && GetDeviceDescription()->MediaTypeDetail;
    if (item->boundField && item->controlKind != ITEM_KIND_PUSHBUTTON && !trayOwnType) {
      EXPECT_EQ(control->field.offset, static_cast<const BYTE*>(item->boundField) - reinterpret_cast<BYTE*>(&d))
          << item->controlId;
    }
    for (DWORD companion : item->companionIds) {
      if (!companion) break;
      EXPECT_NE(FindPageControl(BasicsPageDef(), int(companion)), nullptr) << companion;
    }
  }
  EXPECT_EQ(rows, 19);
}

// ---- a sheet ---------------------------------------------------------------------------------------------

class BasicsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}});
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return sheet_->oemdev(); }
  HWND Open() { return sheet_->Open(); }
  LONG SelectedId(int combo) {
    const LRESULT at = SendMessageW(s().item(combo), CB_GETCURSEL, 0, 0);
    if (at < 0) return -1;
    return reinterpret_cast<const OptionRecord*>(SendMessageW(s().item(combo), CB_GETITEMDATA, WPARAM(at), 0))->id;
  }
  bool Checked(int id) { return SendMessageW(s().item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }
  bool Visible(int id) { return IsWindowVisible(s().item(id)) != FALSE; }
  // The text of the combo item with that id.
  std::u16string ItemText(int combo, LONG id) {
    const LRESULT count = SendMessageW(s().item(combo), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      auto* row = reinterpret_cast<const OptionRecord*>(SendMessageW(s().item(combo), CB_GETITEMDATA, WPARAM(i), 0));
      if (row->id != id) continue;
      WCHAR text[128] = {};
      SendMessageW(s().item(combo), CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      return text;
    }
    return u"";
  }
  bool Overrides() {
    const UIWorkArea& work = s().data().work;
    for (const auto& slot : work.PaperView)
      if (slot.active) return true;
    for (const auto& slot : work.PrinterView)
      if (slot.active) return true;
    return false;
  }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

TEST_F(BasicsPage, ShowsTheSettingsAndWhatTheModelHas) {
  const SHORT defaultPaper = Sheet_GetDefaultOEMDEV(s().context())->nPaperSize;
  d().nPaperSize = 4242;  // a paper the list lacks: the default settings' paper stands in
  d().nCopies = 2;
  d().nScale = 120;
  Open();
  EXPECT_EQ(d().nScale, 120) << "the up-down writing its edit while the page opens is no change";
  EXPECT_EQ(d().nPaperSize, defaultPaper);
  EXPECT_EQ(SelectedId(ctl::kPaperSize), defaultPaper);
  EXPECT_EQ(SelectedId(ctl::kOutPaperSize), d().nOutPaperSize);
  EXPECT_EQ(SelectedId(ctl::kInTray), d().nDefaultSource);
  EXPECT_EQ(SelectedId(ctl::kOutputMethod), d().nOutputMethod);
  EXPECT_EQ(s().Text(ctl::kCopies), u"2");
  EXPECT_EQ(s().Text(ctl::kCopiesRange), u"[1...9999]");
  EXPECT_EQ(s().Text(ctl::kZoomGroup), u"Zoom [25...400]");
  EXPECT_TRUE(Checked(ctl::kPortrait));
  EXPECT_TRUE(Checked(ctl::kZoomAuto));
  EXPECT_FALSE(Enabled(ctl::kZoomEdit)) << "automatic zoom";
  // The user size comes last in the paper list.
  const LRESULT count = SendMessageW(s().item(ctl::kPaperSize), CB_GETCOUNT, 0, 0);
  EXPECT_EQ(reinterpret_cast<const OptionRecord*>(
                SendMessageW(s().item(ctl::kPaperSize), CB_GETITEMDATA, WPARAM(count - 1), 0))->id,
            kUserPaperId);
  // The sample model keeps the paper type with the trays (MediaTypeDetail).
  EXPECT_FALSE(Visible(ctl::kMediaType));
  EXPECT_FALSE(Visible(ctl::kMediaTypeLabel));
  EXPECT_TRUE(Visible(ctl::kPaperAutoTrayButton));
  EXPECT_FALSE(Visible(ctl::kHiddenOption));
  EXPECT_TRUE(Visible(ctl::kOutputMethod));
  EXPECT_TRUE(Visible(ctl::kPaperOption1));
  EXPECT_FALSE(Visible(ctl::kPaperOption2)) << "PaperOption2 is disabled in the model";
}

// The change pattern on the page's controls: a real change is reported once
// and marks the favourites; choosing what is already chosen reports nothing;
// a choice the rules refuse leaves the settings byte for byte; the preview
// overrides never outlive a change.
TEST_F(BasicsPage, ReportsOnlyRealChangesAndRefusalsLeaveNothing) {
  Open();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
    std::function<bool()> check;
  } cases[] = {
      {"paper A5", [&] { s().Select(ctl::kPaperSize, ItemText(ctl::kPaperSize, 11).c_str()); }, true,
       [&] { return d().nPaperSize == 11 && d().sizPaper.cx == 1480 && s().data().working.dm.dmPaperSize == 11; }},
      {"paper A5 again", [&] { s().Select(ctl::kPaperSize, ItemText(ctl::kPaperSize, 11).c_str()); }, false, [] { return true; }},
      {"envelope", [&] { s().Select(ctl::kPaperSize, ItemText(ctl::kPaperSize, 20).c_str()); }, true,
       [&] { return d().nPaperSize == 20; }},
      {"landscape on an envelope (refused)", [&] { VlmClick(s().item(ctl::kLandscape)); }, false,
       [&] { return Checked(ctl::kPortrait) && !Checked(ctl::kLandscape) && pagetest::Boxes().size() == 1; }},
      {"paper A4", [&] { s().Select(ctl::kPaperSize, ItemText(ctl::kPaperSize, 9).c_str()); }, true,
       [&] { return d().nPaperSize == 9; }},
      {"landscape", [&] { VlmClick(s().item(ctl::kLandscape)); }, true,
       [&] { return d().nOrientation == 2 && s().data().working.dm.dmOrientation == 2; }},
      {"copies 3", [&] { s().Type(ctl::kCopies, u"3"); }, true, [&] { return d().nCopies == 3; }},
      {"collate", [&] { VlmClick(s().item(ctl::kCollate)); }, true, [&] { return d().bCollate == 1; }},
      {"offset", [&] { VlmClick(s().item(ctl::kJobOffset)); }, true, [&] { return d().bJobOffset == 1; }},
      {"manual zoom", [&] { VlmClick(s().item(ctl::kZoomManual)); }, true,
       [&] { return d().bScaleAuto == 0 && Enabled(ctl::kZoomEdit); }},
      {"zoom 150", [&] { s().Type(ctl::kZoomEdit, u"150"); }, true, [&] { return d().nScale == 150; }},
      {"tray 2", [&] { s().Select(ctl::kInTray, ItemText(ctl::kInTray, 258).c_str()); }, true,
       [&] { return d().nDefaultSource == 258 && s().data().working.dm.dmDefaultSource == 258; }},
  };
  for (const Case& c : cases) {
    const OEMDEV before = d();
    d().byEasySetKind = 1;
    s().changed().clear();
    VlmResetMessageBoxes();
    c.act();
    EXPECT_TRUE(c.check()) << c.what;
    EXPECT_FALSE(Overrides()) << c.what;
    const bool changed = std::memcmp(&before, &d(), offsetof(OEMDEV, byEasySetKind)) != 0;
    EXPECT_EQ(changed, c.changes) << c.what;
    if (c.changes) {
      EXPECT_FALSE(s().changed().empty()) << c.what;
      EXPECT_EQ(d().byEasySetKind, 3) << c.what << ": the favourites show Untitled";
    } else {
      EXPECT_TRUE(s().changed().empty()) << c.what;
      EXPECT_EQ(d().byEasySetKind, 1) << c.what;
    }
    for (HWND page : s().changed()) EXPECT_EQ(page, s().page()) << c.what;
  }
}

// A change the rules force on another setting asks first: Yes takes both,
// No leaves the settings as they were and the number where it was.
TEST_F(BasicsPage, ForcedChangeAsksAndNoTakesNothingBack) {
  Open();
  s().Select(ctl::kOutputMethod, ItemText(ctl::kOutputMethod, 1).c_str());
  ASSERT_EQ(d().nOutputMethod, 1) << "the job is kept";
  s().Type(ctl::kCopies, u"50");
  const OEMDEV before = d();
  VlmQueueMessageBoxAnswer(IDNO);
  s().changed().clear();
  SendMessageW(s().item(ctl::kCopies), EM_SETSEL, 2, 2);
  VlmTypeText(s().item(ctl::kCopies), u"1");  // 501 copies are not kept on the printer
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_EQ(s().Text(ctl::kCopies), u"50");
  EXPECT_TRUE(s().changed().empty());
  VlmQueueMessageBoxAnswer(IDYES);
  SendMessageW(s().item(ctl::kCopies), EM_SETSEL, 2, 2);
  VlmTypeText(s().item(ctl::kCopies), u"1");
  EXPECT_EQ(d().nCopies, 501);
  EXPECT_EQ(d().nOutputMethod, 0);
  EXPECT_EQ(SelectedId(ctl::kOutputMethod), 0);
  EXPECT_FALSE(s().changed().empty());
}

// Popups whose dialogs are not built yet show their template; Cancel leaves
// the settings byte for byte and reports nothing.
TEST_F(BasicsPage, PopupCancelLeavesTheSettings) {
  Open();
  struct Seen {
    std::vector<std::u16string> captions;
  } seen;
  VlmSetModalScript(
      [](HWND dialog, int, void* context) -> BOOL {
        WCHAR caption[128] = {};
        GetWindowTextW(dialog, caption, 128);
        static_cast<Seen*>(context)->captions.push_back(caption);
        return FALSE;  // closed as with Escape
      },
      &seen);
  for (int button : {ctl::kPaperAutoTrayButton, ctl::kPaperSettingButton, ctl::kUserSettingButton}) {
    const OEMDEV before = d();
    s().changed().clear();
    EXPECT_TRUE(VlmClick(s().item(button))) << button;
    EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0) << button;
    EXPECT_TRUE(s().changed().empty()) << button;
    EXPECT_FALSE(Sheet_IsUpdating(s().context())) << button;
  }
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(seen.captions, (std::vector<std::u16string>{u"Paper Settings - auto tray", u"Paper Setting", u"User Setting"}));
}

// The Enter key that chose the user size reaches the list once more when
// the popup closes: only every second such choice opens the popup.
TEST_F(BasicsPage, EnterOpensTheUserSizeOnlyEverySecondTime) {
  Open();
  int popups = 0;
  VlmSetModalScript([](HWND, int, void* count) -> BOOL { ++*static_cast<int*>(count); return FALSE; }, &popups);
  const OEMDEV before = d();
  VlmSetKeyState(VK_RETURN, TRUE);
  const std::u16string user = ItemText(ctl::kPaperSize, kUserPaperId);
  s().Select(ctl::kPaperSize, user.c_str());
  s().Select(ctl::kPaperSize, user.c_str());
  VlmSetKeyState(VK_RETURN, FALSE);
  EXPECT_EQ(popups, 1);
  s().Select(ctl::kPaperSize, user.c_str());
  EXPECT_EQ(popups, 2) << "a mouse choice always opens it";
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0) << "every popup was cancelled";
  EXPECT_EQ(SelectedId(ctl::kPaperSize), before.nPaperSize);
}

// Leaving the page checks its numbers and its lists: a failure keeps the
// page with the focus on the control, the range boxes appear only then.
TEST_F(BasicsPage, LeavingChecksTheNumbersAndTheLists) {
  Open();
  VlmCheck(s().item(ctl::kZoomManual), BST_CHECKED);
  s().Type(ctl::kZoomEdit, u"500");
  EXPECT_EQ(d().nScale, 500) << "taken while typing";
  SetFocus(s().item(ctl::kCopies));
  EXPECT_TRUE(pagetest::Boxes().empty()) << "leaving the edit shows no range box";
  EXPECT_FALSE(s().Leave());
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\nEnter a zoom of 25 to 400 percent.");
  EXPECT_EQ(GetFocus(), s().item(ctl::kZoomEdit));
  s().Type(ctl::kZoomEdit, u"80");
  s().Type(ctl::kCopies, u"0");
  EXPECT_FALSE(s().Leave());
  EXPECT_EQ(pagetest::Boxes().back(), u"The value is out of range.\nEnter a number of copies from 1 to 9999.");
  EXPECT_EQ(GetFocus(), s().item(ctl::kCopies));
  s().Type(ctl::kCopies, u"2");
  // No paper selected: the read fails on the list without a box.
  SendMessageW(s().item(ctl::kPaperSize), CB_SETCURSEL, WPARAM(-1), 0);
  const size_t boxes = pagetest::Boxes().size();
  EXPECT_FALSE(s().Leave());
  EXPECT_EQ(GetFocus(), s().item(ctl::kPaperSize));
  EXPECT_EQ(pagetest::Boxes().size(), boxes);
  SendMessageW(s().item(ctl::kPaperSize), CB_SETCURSEL, 0, 0);
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(d().nScale, 80);
  EXPECT_EQ(d().nCopies, 2);
}

// Default puts back what the page shows, except an output method the
// installer fixed.
TEST_F(BasicsPage, DefaultKeepsAFixedOutputMethod) {
  for (bool fixed : {false, true}) {
    if (fixed) {
      sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}});
    }
    Open();
    if (fixed) {
      FixSettingRecord& fix = s().data().work.FixSetting;
      fix.count = 1;
      std::strcpy(fix.rows[0].key, "OutputMethod");
    }
    s().Type(ctl::kCopies, u"7");
    s().Select(ctl::kOutputMethod, ItemText(ctl::kOutputMethod, 1).c_str());
    VlmCheck(s().item(ctl::kLandscape), BST_CHECKED);
    ASSERT_EQ(d().nOutputMethod, 1);
    s().changed().clear();
    EXPECT_TRUE(VlmClick(s().item(ctl::kDefaultButton)));
    EXPECT_EQ(d().nCopies, 1) << fixed;
    EXPECT_EQ(d().nOrientation, 1) << fixed;
    EXPECT_EQ(s().Text(ctl::kCopies), u"1") << fixed;
    EXPECT_EQ(d().nOutputMethod, fixed ? 1 : 0) << fixed;
    EXPECT_FALSE(s().changed().empty());
    EXPECT_EQ(GetFocus(), s().item(ctl::kDefaultButton));
  }
}

// Without permission every control that writes a setting is disabled, and
// a command that reaches the page anyway changes nothing.
TEST_F(BasicsPage, ReadOnlySheetRefusesEveryChange) {
  sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}},
                                       kSheetModeDocument, 0);
  Open();
  for (const PageControl* row : PageControlRows(BasicsPageDef()))
    if (row->flags & kCtlReadOnly) {
      EXPECT_FALSE(Enabled(row->id)) << row->id;
    }
  const OEMDEV before = d();
  for (const PageControl* row : PageControlRows(BasicsPageDef())) {
    if (!(row->flags & kCtlSetting)) continue;
    const WORD code = row->kind == ControlKind::Combo ? CBN_SELENDOK : row->kind == ControlKind::Edit ? EN_CHANGE : BN_CLICKED;
    Prc_DocPaper1Proc(s().page(), WM_COMMAND, Command(row->id, code), 0);
  }
  SetWindowTextW(s().item(ctl::kCopies), u"5");
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

// Settings another driver left (values outside every list and range) show
// without harm: the choices no list offers go back to the model's defaults
// when the page opens, and leaving the page asks for the numbers the user
// types and for what the lists do not judge.
TEST_F(BasicsPage, ForeignSettingsShowWithoutHarm) {
  d().nOrientation = 9;
  d().nPaperSize = -7;
  d().nOutPaperSize = 31000;
  d().nCopies = 0;
  d().nDefaultSource = 999;
  d().nOutputMethod = 250;
  d().nScale = -5;
  d().bScaleAuto = 0;
  const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(s().context());
  Open();
  EXPECT_EQ(d().nPaperSize, defaults.nPaperSize);
  EXPECT_EQ(d().nOrientation, defaults.nOrientation);
  EXPECT_TRUE(Checked(ctl::kPortrait)) << "an orientation of 9 is the model's portrait";
  EXPECT_EQ(SelectedId(ctl::kInTray), defaults.nDefaultSource);
  EXPECT_EQ(SelectedId(ctl::kOutputMethod), -1);
  EXPECT_FALSE(s().Leave()) << "zoom -5 is no zoom";
  s().Type(ctl::kZoomEdit, u"100");
  EXPECT_FALSE(s().Leave()) << "no copies";
  s().Type(ctl::kCopies, u"1");
  EXPECT_FALSE(s().Leave()) << "no output method";
  s().Select(ctl::kOutputMethod, ItemText(ctl::kOutputMethod, 1).c_str());
  EXPECT_TRUE(s().Leave());
}

// The OHP question of a model that interleaves transparencies: uncollated
// copies on a transparency tray ask; No keeps collation, Yes turns
// interleaving off.
TEST(BasicsOhp, UncollatedCopiesOnTransparenciesAsk) {
  UiLibrary lib(pagetest::SiblingModel({{"OHP_Interleave_op = Disable", "OHP_Interleave_op = Enable"}}));
  HANDLE printer = lib.AddPrinter(u"Office");
  TestSheet s(printer, {{100, kBasicsPage}});
  OEMDEV& d = s.oemdev();
  d.bOHP = 1;
  d.nCopies = 3;
  d.bCollate = 1;
  d.nDefaultSource = 257;  // tray 1 holds transparencies
  d.PTInfoEach[0].nValue = 257;
  d.PTInfoEach[0].nPaperType2 = 261;
  s.Open();
  VlmResetMessageBoxes();
  VlmQueueMessageBoxAnswer(IDNO);
  VlmClick(s.item(ctl::kCollate));
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_EQ(d.bCollate, 1);
  EXPECT_EQ(d.bOHP, 1);
  EXPECT_EQ(SendMessageW(s.item(ctl::kCollate), BM_GETCHECK, 0, 0), BST_CHECKED);
  VlmQueueMessageBoxAnswer(IDYES);
  VlmClick(s.item(ctl::kCollate));
  EXPECT_EQ(d.bCollate, 0);
  EXPECT_EQ(d.bOHP, 0);
  EXPECT_EQ(pagetest::Boxes().size(), 2u);
  // With the printer's constraint messages off the change is made unasked.
  Sheet_GetDevOption(s.context())->DisplayConstMsg = 0;
  d.bOHP = 1;
  VlmClick(s.item(ctl::kCollate));
  VlmClick(s.item(ctl::kCollate));
  EXPECT_EQ(d.bCollate, 0);
  EXPECT_EQ(d.bOHP, 0);
  EXPECT_EQ(pagetest::Boxes().size(), 2u);
  ClosePrinter(printer);
}

}  // namespace

namespace {

// Manual zoom turns a plug-in host's booklet off, asking first when the
// printer shows constraint messages: No keeps automatic zoom and the
// booklet. This system's own sheets never ask.
TEST(BasicsZoom, ManualZoomInAPluginHostAsksAboutTheBooklet) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  ASSERT_TRUE(GetDeviceDescription()->BookletPrint);
  for (bool plugin : {true, false}) {
    for (int answer : {IDNO, IDYES}) {
      sheettest::DocPluginFixture host(0);
      host.host.uips.hPrinter = printer;
      std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
      host.doc->devOption = *GetDevOptionTemplate();
      host.doc->devOption.DisplayConstMsg = 1;
      TestSheet s(printer, {{100, kBasicsPage}});
      if (plugin) s.UseContext(&host.page);
      s.oemdev().nDuplex = 3;
      s.oemdev().bScaleAuto = 1;
      s.Open();
      VlmResetMessageBoxes();
      VlmQueueMessageBoxAnswer(answer);
      VlmClick(s.item(ctl::kZoomManual));
      const bool asked = pagetest::Boxes().size() == 1;
      EXPECT_EQ(asked, plugin) << plugin;
      const bool kept = plugin && answer == IDNO;
      EXPECT_EQ(s.oemdev().bScaleAuto, kept ? 1 : 0) << plugin << answer;
      EXPECT_EQ(s.oemdev().nDuplex, plugin && !kept ? 1 : 3) << plugin << answer;
      EXPECT_EQ(SendMessageW(s.item(ctl::kZoomAuto), BM_GETCHECK, 0, 0), kept ? BST_CHECKED : BST_UNCHECKED);
      if (plugin && !kept) {
        EXPECT_EQ(host.host.publicDm.dmDuplex, 1);
      }
      if (!plugin) break;
    }
  }
  ClosePrinter(printer);
}

}  // namespace
