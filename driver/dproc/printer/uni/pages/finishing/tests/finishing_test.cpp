// The Finishing page on siblings of the sample model that have a finisher
// installed: its control map against the template and the item table, the
// changes through the constraint engine, the division count with its
// up-down, the binding edge's marks, Default, read-only sheets and settings
// another driver left.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "model/device_description.h"
#include "pages/finishing/finishing_page.h"
#include "sheetui/pagekit/tests/control_map_check.h"
#include "sheetui/pagekit/tests/page_rig.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kFinishingPage = Trampoline<Prc_DocFinishingProc_T2>;
// The sample has no finisher installed: its rules take every staple away.
// The saddle-stitch finisher also folds and staples in the centre.
const std::pair<std::string, std::string> kFinisher{"entry OpFinisher elements default=NoneOpFinisher",
                                                    "entry OpFinisher elements default=OpSaddleFinisher"};
const std::pair<std::string, std::string> kThreeEdges{"BindingEdge = 4Bind", "BindingEdge = Enable"};

TEST(FinishingControlMap, CoversTheTemplateAndTheItemTable) {
  UiLibrary lib;
  pagetest::ExpectMapCoversTemplate(VLM_XREF_TSV, tpl::kFinish, FinishingPageDef());
  EXPECT_EQ(pagetest::ExpectMapAgreesWithItems(FinishingPageDef()), 18);
  std::set<int> readOnly;
  for (const PageControl* row : PageControlRows(FinishingPageDef()))
    if (row->flags & kCtlReadOnly) readOnly.insert(row->id);
  // The page's read-only list, and what it lacked: the up-down 1185 and the
  // perfect-binding popup 2305 change settings too.
  std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1026, 1047, 1029, 1050, 1780, 1781, 1037, 1053,
                            1044, 1182, 1021, 1184, 1186, 1177, 1179, 1142, 1144, 1183, 1055, 2304, 2117, 2118, 1032};
  expected.insert({1185, 2305});
  EXPECT_EQ(readOnly, expected);
}

TEST(FinishingPictures, FoldingModesAndUnusedPageNames) {
  const std::pair<LONG, FoldPicture> table[] = {{1, {1002, 1003}}, {2, {1002, 1003}}, {3, {988, 979}},
                                                {8, {1006, 999}},  {13, {998, 989}},  {15, {996, 997}},
                                                {0, {178, 180}},   {16, {178, 180}}};
  for (const auto& [id, picture] : table) {
    EXPECT_EQ(FoldingPicture(id).image, picture.image) << id;
    EXPECT_EQ(FoldingPicture(id).mask, picture.mask) << id;
  }
  for (auto proc : {FPB_Request_Abbr, Prc_DocFaxProc, Prc_DocCoverPageProc_T2, Prc_DocCoverPageProc_T3,
                    Prc_DocFinishingProc_T1, Prc_DocQualityMonoProc})
    for (UINT m : {UINT(WM_INITDIALOG), UINT(WM_COMMAND), UINT(WM_NOTIFY), UINT(WM_DESTROY)})
      EXPECT_EQ(proc(nullptr, m, 1, 0), FALSE);
}

class FinishingPage : public ::testing::Test {
 protected:
  void SetUp() override { Start({kFinisher}); }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  void Start(const std::vector<std::pair<std::string, std::string>>& edits, LONG mode = kSheetModePreferences,
             DWORD permission = 1) {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    lib_.reset();
    lib_ = std::make_unique<UiLibrary>(pagetest::SiblingModel(edits));
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{110, kFinishingPage}}, mode,
                                         permission);
    d().nOutBin = 271;  // the finisher tray, which stapled sets need
    VlmResetMessageBoxes();
  }
  TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return sheet_->oemdev(); }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }
  LONG SelectedId(int combo) {
    const LRESULT at = SendMessageW(s().item(combo), CB_GETCURSEL, 0, 0);
    if (at < 0) return -1;
    return reinterpret_cast<const OptionRecord*>(SendMessageW(s().item(combo), CB_GETITEMDATA, WPARAM(at), 0))->id;
  }
  bool Overrides() {
    const UIWorkArea& work = s().data().work;
    for (const auto& slot : work.PaperView)
      if (slot.active) return true;
    for (const auto& slot : work.PrinterView)
      if (slot.active) return true;
    return false;
  }
  const OptionRecord* StapleRow(const char* keyword) {
    for (const OptionRecord* r = GetDeviceDescription()->StapleList; r && r->keyword[0]; r = NextOptionRow(r))
      if (std::strcmp(r->keyword, keyword) == 0) return r;
    return nullptr;
  }

  std::unique_ptr<UiLibrary> lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

TEST_F(FinishingPage, ShowsTheSettingsAndWhatTheModelHas) {
  d().bStaple = 1;
  d().nStapleMode = 5;
  d().bPageLoop = 1;
  d().nPageLoopNum = 12;
  s().Open();
  EXPECT_EQ(SendMessageW(s().item(ctl::kStaple), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SelectedId(ctl::kStapleMode), 5);
  EXPECT_EQ(SelectedId(ctl::kOutTray), 271);
  EXPECT_EQ(SelectedId(ctl::kPaperArrangement), d().bPaperArrangement);
  EXPECT_EQ(s().Text(ctl::kDivisionCount), u"12");
  EXPECT_EQ(s().Text(ctl::kDivisionRange), u"[1...9999]") << "the model's limits, not the template's";
  EXPECT_TRUE(Enabled(ctl::kStapleMode));
  EXPECT_FALSE(Enabled(ctl::kPunchMode)) << "punching is off";
  EXPECT_TRUE(Enabled(ctl::kDivisionCount));
  // What the model lacks is hidden: trimming, upper load, tandem, perfect binding.
  for (int id : {ctl::kTrim, ctl::kPileMode, ctl::kTandem, ctl::kPerfectBinding, ctl::kPerfectBindingButton})
    EXPECT_FALSE(IsWindowVisible(s().item(id))) << id;
  EXPECT_TRUE(IsWindowVisible(s().item(ctl::kCenterErase)));
}

// The change pattern on the page's controls: a real change is reported once
// and marks the favourites; choosing what is chosen reports nothing; a
// forced change asks, and No leaves everything; no preview override
// outlives a change.
TEST_F(FinishingPage, ReportsOnlyRealChangesAndNoTakesNothing) {
  s().Open();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
    std::function<bool()> check;
  } cases[] = {
      {"staple", [&] { VlmClick(s().item(ctl::kStaple)); }, true, [&] { return d().bStaple == 1 && Enabled(ctl::kStapleMode); }},
      {"two on the left", [&] { s().Select(ctl::kStapleMode, u"Two on the left"); }, true, [&] { return d().nStapleMode == 5; }},
      {"two on the left again", [&] { s().Select(ctl::kStapleMode, u"Two on the left"); }, false, [] { return true; }},
      {"punch", [&] { VlmClick(s().item(ctl::kPunch)); }, true, [&] { return d().bPunch == 1; }},
      {"three holes", [&] { s().Select(ctl::kPunchMode, u"3 holes"); }, true, [&] { return d().nPunchNum == 2; }},
      {"fold", [&] { VlmClick(s().item(ctl::kFold)); }, true, [&] { return d().bFolding == 1; }},
      {"tri-fold", [&] { s().Select(ctl::kFoldMode, u"Tri-fold"); }, true, [&] { return d().nFoldingMode == 5; }},
      {"centre erase", [&] { VlmClick(s().item(ctl::kCenterErase)); }, true, [&] { return d().bCenterErase == 1; }},
      {"division", [&] { VlmClick(s().item(ctl::kDivision)); }, true, [&] { return d().bPageLoop == 1; }},
      {"count 25", [&] { s().Type(ctl::kDivisionCount, u"25"); }, true, [&] { return d().nPageLoopNum == 25; }},
      {"rotate sets", [&] { s().Select(ctl::kPaperArrangement, u"Rotate sets"); }, true,
       [&] { return d().bPaperArrangement == 2; }},
      {"face up, answered No", [&] { VlmQueueMessageBoxAnswer(IDNO); s().Select(ctl::kOutputOrder, u"Face up"); }, false,
       [&] { return pagetest::Boxes().size() == 1 && SelectedId(ctl::kOutputOrder) == 0; }},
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
    EXPECT_EQ(!s().changed().empty(), c.changes) << c.what;
    EXPECT_EQ(d().byEasySetKind, c.changes ? 3 : 1) << c.what;
  }
  // Yes takes the order and the tray it forces.
  VlmQueueMessageBoxAnswer(IDYES);
  s().Select(ctl::kOutputOrder, u"Face up");
  EXPECT_EQ(d().nOutputMode, 3);
  EXPECT_EQ(d().nOutBin, 258);
  EXPECT_EQ(SelectedId(ctl::kOutTray), 258);
}

// The division count: a typed number is taken at once and judged when the
// page is left; clearing "Division Finish" puts a count that cannot stand
// back; the up-down writes the edit and the settings once per click.
TEST_F(FinishingPage, DivisionCountIsTakenAsTypedAndCheckedOnLeaving) {
  d().bPageLoop = 1;
  d().nPageLoopNum = 5;
  s().Open();
  s().changed().clear();
  ASSERT_TRUE(VlmClickUpDown(s().item(ctl::kDivisionSpin), TRUE));
  EXPECT_EQ(d().nPageLoopNum, 6);
  EXPECT_EQ(s().Text(ctl::kDivisionCount), u"6");
  EXPECT_EQ(s().changed().size(), 1u) << "one click, one change";
  s().Type(ctl::kDivisionCount, u"0");
  EXPECT_EQ(d().nPageLoopNum, 0) << "taken while typing";
  EXPECT_TRUE(pagetest::Boxes().empty());
  EXPECT_FALSE(s().Leave());
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\nEnter a number of sheets per set from 1 to 9999.");
  EXPECT_EQ(GetFocus(), s().item(ctl::kDivisionCount));
  VlmClick(s().item(ctl::kDivision));
  EXPECT_EQ(d().bPageLoop, 0);
  EXPECT_EQ(d().nPageLoopNum, 1) << "the default count is back";
  EXPECT_EQ(s().Text(ctl::kDivisionCount), u"1");
  EXPECT_FALSE(Enabled(ctl::kDivisionCount));
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(pagetest::Boxes().size(), 1u);
}

// Settings another driver left (ids no row carries) go back to the model's
// defaults when the page opens, said once by the names the user knows; the
// page is left without a word of its own.
TEST_F(FinishingPage, ForeignSettingsShowWithoutHarm) {
  d().bStaple = 1;
  d().nStapleMode = 99;
  d().bFolding = 0;
  d().nFoldingMode = 77;
  d().bPageLoop = 0;
  d().nPageLoopNum = -5;
  const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(s().context());
  s().Open();
  EXPECT_EQ(d().nStapleMode, defaults.nStapleMode);
  EXPECT_EQ(d().nFoldingMode, defaults.nFoldingMode);
  EXPECT_EQ(SelectedId(ctl::kStapleMode), defaults.nStapleMode);
  EXPECT_EQ(SelectedId(ctl::kFoldMode), defaults.nFoldingMode);
  const auto told = pagetest::Boxes();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(u"Staple"), std::u16string::npos) << vlmtest::U8(told[0]);
  EXPECT_NE(told[0].find(u"Fold"), std::u16string::npos) << vlmtest::U8(told[0]);
  EXPECT_TRUE(s().Leave());
  EXPECT_EQ(d().nPageLoopNum, defaults.nPageLoopNum);
  EXPECT_EQ(pagetest::Boxes().size(), 1u);
}

// With the left edge bound, stapling at the top right is marked on the
// list, and a stored top-right staple becomes top left when the page opens;
// a four-position model marks nothing.
TEST_F(FinishingPage, BindingEdgeMarksStaplePositions) {
  for (bool fourEdges : {false, true}) {
    if (fourEdges) Start({kFinisher});
    else Start({kFinisher, kThreeEdges});
    d().bStaple = 1;
    d().nStapleMode = 4;
    d().nBinding = 15;
    s().Open();
    VlmClick(s().item(ctl::kCenterErase));
    const OptionRecord* right = StapleRow("OneStapleRightTop");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->iconShown != 0, !fourEdges) << fourEdges;
    EXPECT_EQ(d().nStapleMode, fourEdges ? 4 : 3) << fourEdges;
  }
}

// A ticked box never stands with its position "Off": ticking takes the
// default position (the list's first one where the default is Off),
// choosing "Off" clears the box. The hint about stapled
// and punched sets shows only while both boxes are ticked, though the
// punch list keeps a position while its box is clear.
TEST_F(FinishingPage, PositionsFollowTheirBoxesAndTheHintBoth) {
  d().nStapleMode = 0;
  d().nPunchNum = 1;
  s().Open();
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(s().context());
  const OptionRecord* first = GetDeviceDescription()->StapleList;
  while (first && first->keyword[0] && first->id == 0) first = NextOptionRow(first);
  ASSERT_TRUE(first && first->keyword[0]);
  const LONG expected = defaults->nStapleMode != 0 ? defaults->nStapleMode : first->id;
  // The pane keeps its last text while it is collapsed.
  auto hint = [&] {
    RECT r{};
    GetClientRect(s().item(1016), &r);
    return r.right > 0 ? s().Text(1016) : std::u16string();
  };
  VlmClick(s().item(ctl::kStaple));
  EXPECT_EQ(d().bStaple, 1);
  EXPECT_EQ(d().nStapleMode, expected);
  EXPECT_EQ(SelectedId(ctl::kStapleMode), expected);
  EXPECT_EQ(hint().find(u"punched"), std::u16string::npos) << "only Staple is ticked";
  VlmClick(s().item(ctl::kPunch));
  EXPECT_NE(hint().find(u"punched"), std::u16string::npos) << "both are ticked";
  s().Select(ctl::kStapleMode, u"Off");
  EXPECT_EQ(d().bStaple, 0);
  EXPECT_EQ(d().nStapleMode, 0);
  EXPECT_EQ(SendMessageW(s().item(ctl::kStaple), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(Enabled(ctl::kStapleMode));
  EXPECT_EQ(hint().find(u"punched"), std::u16string::npos);
}

// Default puts back what the page shows and reports it.
TEST_F(FinishingPage, DefaultPutsThePageBack) {
  s().Open();
  VlmClick(s().item(ctl::kStaple));
  VlmClick(s().item(ctl::kPunch));
  VlmClick(s().item(ctl::kDivision));
  s().Type(ctl::kDivisionCount, u"40");
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(s().context());
  s().changed().clear();
  EXPECT_TRUE(VlmClick(s().item(ctl::kDefaultButton)));
  EXPECT_EQ(d().bStaple, defaults->bStaple);
  EXPECT_EQ(d().bPunch, defaults->bPunch);
  EXPECT_EQ(d().bPageLoop, defaults->bPageLoop);
  EXPECT_EQ(d().nPageLoopNum, defaults->nPageLoopNum);
  EXPECT_EQ(s().Text(ctl::kDivisionCount), u"1");
  EXPECT_FALSE(s().changed().empty());
  EXPECT_EQ(GetFocus(), s().item(ctl::kDefaultButton));
}

// Without permission every control that writes a setting is disabled, and a
// command or an up-down step that reaches the page anyway changes nothing.
TEST_F(FinishingPage, ReadOnlySheetRefusesEveryChange) {
  Start({kFinisher}, kSheetModeDocument, 0);
  d().bPageLoop = 1;
  s().Open();
  for (const PageControl* row : PageControlRows(FinishingPageDef()))
    if (row->flags & kCtlReadOnly) {
      EXPECT_FALSE(Enabled(row->id)) << row->id;
    }
  const OEMDEV before = d();
  VlmSetModalScript([](HWND, int, void*) -> BOOL { return FALSE; }, nullptr);
  for (const PageControl* row : PageControlRows(FinishingPageDef())) {
    if (!(row->flags & kCtlSetting)) continue;
    const WORD code = row->kind == ControlKind::Combo ? CBN_SELENDOK : row->kind == ControlKind::Edit ? EN_CHANGE : BN_CLICKED;
    Prc_DocFinishingProc_T2(s().page(), WM_COMMAND, Command(row->id, code), 0);
  }
  VlmSetModalScript(nullptr, nullptr);
  NMUPDOWN step{};
  step.hdr = {s().item(ctl::kDivisionSpin), UINT_PTR(ctl::kDivisionSpin), UINT(UDN_DELTAPOS)};
  step.iPos = 1;
  step.iDelta = 1;
  Prc_DocFinishingProc_T2(s().page(), WM_NOTIFY, ctl::kDivisionSpin, reinterpret_cast<LPARAM>(&step));
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

// The perfect-binding popup is not built yet: it shows its template, and
// its Cancel leaves the settings byte for byte.
TEST_F(FinishingPage, PerfectBindingCancelLeavesTheSettings) {
  Start({kFinisher, {"PerfectBinding = Disable", "PerfectBinding = Enable"}});
  d().bPerfectBinding = 1;
  s().Open();
  std::u16string caption;
  VlmSetModalScript(
      [](HWND dialog, int, void* seen) -> BOOL {
        WCHAR text[128] = {};
        GetWindowTextW(dialog, text, 128);
        *static_cast<std::u16string*>(seen) = text;
        return FALSE;
      },
      &caption);
  const OEMDEV before = d();
  s().changed().clear();
  EXPECT_TRUE(VlmClick(s().item(ctl::kPerfectBindingButton)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_FALSE(caption.empty());
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

}  // namespace
