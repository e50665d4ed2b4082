// The Layout page on the sample model (and siblings of it): its control map
// against the template and the item table, the lists, changes through the
// constraint engine with their reports, refusals and forced changes, the
// driver booklet's hold on the binding controls, the chapter list (its
// messages, its limits and its cut in two code pages), the job fields the
// page derives under both system classes, Default, read-only sheets and
// settings another driver left.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "model/box_text.h"
#include "model/device_description.h"
#include "pages/layout/layout_page.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "uikit/msgbox/msgbox.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kLayoutPage = Trampoline<Prc_DocPaper2Proc>;

// ---- the control map ------------------------------------------------------------------------------


TEST(LayoutControlMap, CoversTheTemplateAndEverySettingIsReadOnly) {
  const std::map<int, std::string> controls = pagetest::TemplateControls(VLM_XREF_TSV, "101");
  ASSERT_EQ(controls.size(), 45u);
  std::set<int> mapped, readOnly;
  for (const PageControl* row : PageControlRows(LayoutPageDef())) {
    mapped.insert(row->id);
    ASSERT_TRUE(controls.count(row->id)) << row->id << " is not on the template";
    const std::string& c = controls.at(row->id);
    EXPECT_TRUE(pagetest::ControlKindFits(row->kind, c)) << row->id << ": " << c;
    if (row->flags & kCtlSetting) {
      EXPECT_TRUE(row->flags & kCtlReadOnly) << row->id;
    }
    if (row->flags & kCtlReadOnly) readOnly.insert(row->id);
  }
  for (const auto& [id, c] : controls) EXPECT_TRUE(mapped.count(id)) << id << " " << c << " is not in the map";
  // The page's read-only list, and the setting controls it lacked: the
  // consolidation box and list and the popup buttons.
  std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779, 1025, 1065, 1286, 1230, 1049, 1046,
                            1288, 1289, 1290, 1291, 1204, 1294, 1035, 1147, 2306, 1032};
  expected.insert({1296, 1031, 1124, 1128, 1052, 1212, 2307});
  EXPECT_EQ(readOnly, expected);
}

// Every item-table row of the Layout page names a setting control of the
// map, and where the item binds a settings field, the map names that field.
TEST(LayoutControlMap, AgreesWithTheItemTable) {
  UiLibrary lib;
  OEMDEV d;
  OemDevLoadBuiltInDefaults(d);
  BindItemsToSettings(nullptr, 0, GetSettingItemTable(), GetDeviceDescription(), &d, nullptr, nullptr, nullptr);
  int rows = 0;
  for (const SettingItem* item = GetSettingItemTable(); item && item->keyword[0]; ++item) {
    bool onLayout = false;
    for (DWORD dialog : item->dialogIds) onLayout |= dialog == 101;
    if (!onLayout) continue;
    ++rows;
    const PageControl* control = FindPageControl(LayoutPageDef(), int(item->controlId));
    ASSERT_NE(control, nullptr) << item->controlId;
    EXPECT_TRUE(control->flags & kCtlSetting) << item->controlId;
    if (item->boundField && item->controlKind != ITEM_KIND_PUSHBUTTON) {
      EXPECT_EQ(control->field.offset, static_cast<const BYTE*>(item->boundField) - reinterpret_cast<BYTE*>(&d))
          << item->controlId;
    }
    for (DWORD companion : item->companionIds) {
      if (!companion) break;
      EXPECT_NE(FindPageControl(LayoutPageDef(), int(companion)), nullptr) << companion;
    }
  }
  EXPECT_GE(rows, 19);
}

// ---- pure pieces -----------------------------------------------------------------------------------

TEST(LayoutJobFields, DerivedFromTheChoicesUnderBothSystemClasses) {
  DeviceDescription driverBooklet{}, deviceBooklet{};
  driverBooklet.BookletPrint = 1;
  struct Case {
    BYTE bNup, nNup, nDuplex;
    const DeviceDescription* desc;
    LONG osClass;
    BYTE nupBorderUi, bookletBorder, bookletOrder, posterMargin;
    BYTE nupPages, order, nupBorder, posterBorder;  // expected
  } cases[] = {
      {0, 1, 1, &driverBooklet, 4, 1, 0, 2, 0, 1, 1, 0, 0},   // nothing on: the neutral values
      {1, 2, 1, &driverBooklet, 4, 1, 0, 2, 0, 1, 1, 1, 0},   // 4-up with its border
      {1, 2, 1, &driverBooklet, 4, 0, 0, 2, 0, 1, 1, 0, 0},   // 4-up without
      {0, 1, 4, &driverBooklet, 4, 1, 1, 2, 0, 0, 2, 1, 0},   // driver booklet: its order and border
      {0, 1, 3, &driverBooklet, 1, 0, 0, 3, 0, 0, 3, 0, 0},   // Windows 2000 counts too
      {0, 1, 4, &driverBooklet, 0, 1, 1, 2, 0, 1, 1, 0, 0},   // NT 4: no booklet fields
      {1, 2, 4, &driverBooklet, 0, 1, 1, 2, 0, 1, 1, 1, 0},   // NT 4: the N-up border alone
      {0, 1, 4, &deviceBooklet, 4, 0, 1, 2, 0, 1, 1, 0, 0},   // the device makes the booklet
      {1, 7, 1, &driverBooklet, 4, 1, 0, 2, 1, 1, 1, 2, 1},   // poster with margin lines
      {1, 8, 1, &driverBooklet, 4, 1, 0, 2, 0, 1, 1, 0, 0},   // poster without: no border at all
      {0, 9, 1, &driverBooklet, 4, 1, 0, 2, 1, 1, 1, 0, 0},   // a poster code with N-up off
  };
  int i = 0;
  for (const Case& c : cases) {
    OEMDEV d{};
    d.bNup = c.bNup;
    d.nNup = c.nNup;
    d.nDuplex = c.nDuplex;
    d.bNupBorder_ui = c.nupBorderUi;
    d.bBookletBorder = c.bookletBorder;
    d.nBookletOrder = c.bookletOrder;
    d.nPosterMarginLine = c.posterMargin;
    d.byNupPages = d.byBookletOrder = d.bNupBorder = d.bPosterBorder = 77;
    DeriveLayoutJobFields(c.desc, c.osClass, &d);
    EXPECT_EQ(d.byNupPages, c.nupPages) << "case " << i;
    EXPECT_EQ(d.byBookletOrder, c.order) << "case " << i;
    EXPECT_EQ(d.bNupBorder, c.nupBorder) << "case " << i;
    EXPECT_EQ(d.bPosterBorder, c.posterBorder) << "case " << i;
    ++i;
  }
}

TEST(LayoutChapter, LimitsFollowTheModelsCount) {
  struct Case {
    LONG count;  // as the model record holds it (30 when the key is missing or out of range)
    int edit;
    DWORD pages;
  } cases[] = {{30, 160, 30}, {31, 160, 31}, {50, 250, 50}, {99, 495, 99}, {0, 160, 30}};
  for (const Case& c : cases) {
    DeviceDescription desc{};
    desc.ChapterMaxCnt = c.count;
    EXPECT_EQ(ChapterEditLimit(&desc), c.edit) << c.count;
    EXPECT_EQ(ChapterMaxPages(&desc), c.pages) << c.count;
  }
}

// The ANSI form of a chapter list is cut at 511 bytes, one byte less where
// the cut would split a double-byte character; Latin text is cut where it is.
TEST(LayoutChapter, CutInTheAnsiCodePageWithoutSplittingACharacter) {
  VlmLocaleSettings saved{};
  VlmGetLocaleSettings(&saved);
  struct Case {
    UINT codePage;
    std::u16string text;
    bool cut;
    size_t units;  // after the cut
  } cases[] = {
      {1252, std::u16string(511, u'1'), false, 511},
      {1252, std::u16string(511, u'1') + u"2", true, 511},
      {932, std::u16string(255, u'\x3042'), false, 255},               // 510 bytes stand
      {932, std::u16string(256, u'\x3042'), true, 255},                // 512: the last character would split
      {932, u"1" + std::u16string(256, u'\x3042'), true, 256},         // 1 + 510 = 511 bytes fit
      {932, u"12" + std::u16string(255, u'\x3042'), true, 256},        // 2 + 508 = 510: one byte short of a split
      {1252, std::u16string(300, u'\x3042'), false, 300},              // no ANSI form: "?" bytes, 300 of them
  };
  for (const Case& c : cases) {
    VlmLocaleSettings locale = saved;
    locale.ansiCodePage = c.codePage;
    VlmSetLocaleSettings(&locale);
    WCHAR text[513] = {};
    std::memcpy(text, c.text.data(), c.text.size() * sizeof(WCHAR));
    EXPECT_EQ(CutChapterTextToAnsi(text, 513) != FALSE, c.cut) << c.codePage << " " << c.text.size();
    EXPECT_EQ(std::u16string(text).size(), c.units) << c.codePage << " " << c.text.size();
    EXPECT_EQ(std::u16string(text), c.text.substr(0, c.units));
  }
  VlmSetLocaleSettings(&saved);
}

TEST(LayoutPictures, RowsByChoiceAndOrientation) {
  EXPECT_EQ(DoubleSidesPictureRow(1, true, true), 0);
  EXPECT_EQ(DoubleSidesPictureRow(2, true, true), 1);
  EXPECT_EQ(DoubleSidesPictureRow(3, true, true), 2);
  EXPECT_EQ(DoubleSidesPictureRow(3, false, true), 3);
  EXPECT_EQ(DoubleSidesPictureRow(4, true, false), 3);
  const int positions[8] = {0, 1, 4, 5, 6, 7, 2, 3};
  for (LONG edge = 0; edge < 8; ++edge) EXPECT_EQ(BindingPictureRow(edge, 1), positions[edge]) << edge;
  EXPECT_EQ(BindingPictureRow(15, 1), 0);
  EXPECT_EQ(BindingPictureRow(16, 2), 7);
  EXPECT_EQ(BindingPictureRow(17, 1), 2);
  EXPECT_EQ(BindingPictureRow(17, 2), 4);
}

// ---- a sheet ---------------------------------------------------------------------------------------------

class LayoutPage : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void Start(const std::string& model) {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    lib_.reset();
    lib_ = std::make_unique<UiLibrary>(model);
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{101, kLayoutPage}});
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    VlmResetSystemVersion();
  }
  TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return sheet_->oemdev(); }
  HWND Open() { return sheet_->Open(); }
  std::vector<LONG> Ids(int combo) {
    std::vector<LONG> ids;
    const LRESULT count = SendMessageW(s().item(combo), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      ids.push_back(OptionRowHead(reinterpret_cast<const OptionRecord*>(SendMessageW(s().item(combo), CB_GETITEMDATA, WPARAM(i), 0))).id);
    return ids;
  }
  LONG SelectedId(int combo) {
    const LRESULT at = SendMessageW(s().item(combo), CB_GETCURSEL, 0, 0);
    if (at < 0) return -1;
    return OptionRowHead(reinterpret_cast<const OptionRecord*>(SendMessageW(s().item(combo), CB_GETITEMDATA, WPARAM(at), 0))).id;
  }
  bool Choose(int combo, LONG id) {
    const std::vector<LONG> ids = Ids(combo);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != id) continue;
      WCHAR text[128] = {};
      SendMessageW(s().item(combo), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      return s().Select(combo, text);
    }
    return false;
  }
  bool Checked(int id) { return SendMessageW(s().item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }
  std::u16string Pool(LONG slot) {
    WCHAR text[400] = {};
    GetPoolString(slot, text, 400);
    return text;
  }

  std::unique_ptr<UiLibrary> lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

TEST_F(LayoutPage, ListsAndSelectionsFollowTheSettings) {
  d().bNup = 1;
  d().nNup = 2;
  d().nDuplex = 2;
  std::memcpy(d().szChapterPage, u"3,5", 8);
  Open();
  EXPECT_EQ(Ids(ctl::kDoubleSidesList), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(Ids(ctl::kNupList), (std::vector<LONG>{1, 2, 3, 4, 5, 7, 8, 9})) << "the sample model makes posters";
  EXPECT_EQ(SelectedId(ctl::kNupList), 2);
  EXPECT_EQ(SelectedId(ctl::kDoubleSidesList), 2);
  EXPECT_TRUE(Checked(ctl::kNupCheck));
  EXPECT_TRUE(Enabled(ctl::kNupList));
  // A four-position model lists the edges of the printed sheet: 4-up in
  // portrait prints on a portrait sheet.
  EXPECT_EQ(Ids(ctl::kBindingEdgeList), (std::vector<LONG>{0, 1, 6}));
  EXPECT_EQ(SelectedId(ctl::kBindingEdgeList), d().nBinding);
  EXPECT_EQ(s().Text(ctl::kChapterPages), u"3,5");
  EXPECT_FALSE(Enabled(ctl::kChapterPages)) << "chapters are off";
  EXPECT_EQ(SendMessageW(s().item(ctl::kNupList), CB_GETITEMHEIGHT, 0, 0), 32);
}

// The change pattern on the page's controls: a real change is reported and
// marks the favourites; choosing what is already chosen reports nothing; a
// choice the rules refuse leaves the settings byte for byte; the preview
// overrides never outlive a change.
TEST_F(LayoutPage, ReportsOnlyRealChangesAndRefusalsLeaveNothing) {
  Open();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
    std::function<bool()> check;
  } cases[] = {
      {"N-up on", [&] { VlmClick(s().item(ctl::kNupCheck)); }, true,
       [&] { return d().bNup == 1 && Enabled(ctl::kNupList); }},
      {"4-up", [&] { Choose(ctl::kNupList, 2); }, true, [&] { return d().nNup == 2 && d().byPosterPages == 1; }},
      {"4-up again", [&] { Choose(ctl::kNupList, 2); }, false, [] { return true; }},
      {"poster 3x3", [&] { Choose(ctl::kNupList, 8); }, true, [&] { return d().nNup == 8 && d().byPosterPages == 3; }},
      {"2-sided", [&] { Choose(ctl::kDoubleSidesList, 2); }, true,
       [&] { return d().nDuplex == 2 && s().data().working.dm.dmDuplex == 2; }},
      {"rotate", [&] { VlmClick(s().item(ctl::kRotate180)); }, true, [&] { return d().bRotate180 == 1; }},
      {"chapters on", [&] { VlmClick(s().item(ctl::kChapterCheck)); }, true,
       [&] { return d().bChapterMode == 1 && Enabled(ctl::kChapterPages); }},
      {"binding margin", [&] { VlmClick(s().item(ctl::kBindingMarginCheck)); }, true,
       [&] { return d().bBinding == 1 && Enabled(ctl::kBindingMarginButton); }},
  };
  for (const Case& c : cases) {
    const OEMDEV before = d();
    d().byEasySetKind = 1;
    s().changed().clear();
    VlmResetMessageBoxes();
    c.act();
    EXPECT_TRUE(c.check()) << c.what;
    const bool changed = std::memcmp(&before, &d(), offsetof(OEMDEV, byEasySetKind)) != 0;
    EXPECT_EQ(changed, c.changes) << c.what;
    EXPECT_EQ(!s().changed().empty(), c.changes) << c.what;
    EXPECT_EQ(d().byEasySetKind, c.changes ? 3 : 1) << c.what;
    for (const auto& slot : s().data().work.PaperView) EXPECT_FALSE(slot.active) << c.what;
    EXPECT_TRUE(pagetest::Boxes().empty()) << c.what;
  }
}

// Booklet is ruled out on A5: the choice is refused with the rule's warning
// and every byte stays. On A4 the driver's booklet holds the binding
// controls and, on this model that shifts for binding, clears the margin.
TEST_F(LayoutPage, BookletRefusedOnA5AndHoldsTheBindingControls) {
  d().nPaperSize = 11;
  d().bBinding = 1;
  Open();
  const OEMDEV before = d();
  Choose(ctl::kDoubleSidesList, 3);
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_EQ(SelectedId(ctl::kDoubleSidesList), 1);
  EXPECT_TRUE(s().changed().empty());

  Start("");
  d().bBinding = 1;
  Open();
  ASSERT_TRUE(GetDeviceDescription()->BindingShift);
  EXPECT_TRUE(Enabled(ctl::kBindingEdgeList));
  EXPECT_FALSE(Enabled(ctl::kBookletButton));
  Choose(ctl::kDoubleSidesList, 3);
  EXPECT_EQ(d().nDuplex, 3);
  EXPECT_EQ(d().bBinding, 0);
  EXPECT_FALSE(Checked(ctl::kBindingMarginCheck));
  for (int id : {ctl::kBindingMarginCheck, ctl::kBindingEdgeList, ctl::kBindingEdgeLabel, ctl::kBindingMarginButton})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(ctl::kBookletButton));
  EXPECT_TRUE(s().Leave()) << "a booklet needs no binding edge";
}

// A booklet the driver makes with covers the driver makes feeds the back
// cover from the front cover's tray; with the device's back cover it stays.
TEST_F(LayoutPage, DriverCoversOfABookletShareTheFrontCoversTray) {
  for (bool driverBack : {false, true}) {
    Start(driverBack ? pagetest::SiblingModel({{"BCoverPrint = Device", "BCoverPrint = Driver"}}) : "");
    d().bFrontCover = 1;
    d().nFrontCoverTray = 258;
    d().nBackCoverTray = 257;
    Open();
    Choose(ctl::kDoubleSidesList, 3);
    ASSERT_EQ(d().nDuplex, 3);
    EXPECT_EQ(d().nBackCoverTray, driverBack ? 258 : 257) << driverBack;
  }
}

// A poster at a manual zoom cannot stand: ticking N-up with a poster chosen
// asks first; Yes takes 2-up with it, No leaves every byte.
TEST_F(LayoutPage, ForcedChangeAsksAndNoTakesNothingBack) {
  d().bScaleAuto = 0;
  d().nScale = 100;
  d().nNup = 7;
  Open();
  const OEMDEV before = d();
  VlmQueueMessageBoxAnswer(IDNO);
  VlmClick(s().item(ctl::kNupCheck));
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_NE(pagetest::Boxes()[0].find(u"2 pages per sheet is chosen instead"), std::u16string::npos);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_FALSE(Checked(ctl::kNupCheck));
  EXPECT_TRUE(s().changed().empty());
  VlmQueueMessageBoxAnswer(IDYES);
  VlmClick(s().item(ctl::kNupCheck));
  EXPECT_EQ(d().bNup, 1);
  EXPECT_EQ(d().nNup, 1);
  EXPECT_EQ(SelectedId(ctl::kNupList), 1);
  EXPECT_FALSE(s().changed().empty());
}

// The chapter list when the page is left: each fault its message (by pool
// number), the focus on the edit; a good list is rewritten and stored.
TEST_F(LayoutPage, ChapterListIsCheckedAndRewrittenWhenLeaving) {
  d().bChapterMode = 1;
  Open();
  ASSERT_EQ(GetDeviceDescription()->ChapterMaxCnt, 50);
  struct Case {
    const char16_t* typed;
    std::u16string box;  // empty: passes
  } cases[] = {
      {u"", BoxText((Pool(3) + Pool(120)).c_str())},  // each line ends at its last word
      {u"1-3,2", u""},  // filled below: the overlap names page 2
      {u"0", Pool(232)},
      {u"05", Pool(232)},
      {u"1,,2", Pool(232)},
      {u",1", Pool(232)},
      {u"1-2-3", Pool(232)},
      {u"1a", Pool(232)},
      {u"10000", Pool(231)},
      {u"1-51", u""},  // filled below: at most 50
  };
  std::u16string overlap = Pool(230);
  overlap.replace(overlap.find(u"%s"), 2, u"2");
  cases[1].box = overlap;
  std::u16string tooMany = Pool(234);
  tooMany.replace(tooMany.find(u"%d"), 2, u"50");
  cases[9].box = tooMany;
  for (const Case& c : cases) {
    VlmResetMessageBoxes();
    s().Type(ctl::kChapterPages, c.typed);
    EXPECT_FALSE(s().Leave());
    ASSERT_EQ(pagetest::Boxes().size(), 1u);
    EXPECT_EQ(pagetest::Boxes()[0], c.box);
    EXPECT_EQ(GetFocus(), s().item(ctl::kChapterPages));
    EXPECT_EQ(s().Text(ctl::kChapterPages), c.typed) << "the typed text stays for the user to mend";
  }
  VlmResetMessageBoxes();
  s().Type(ctl::kChapterPages, u"3,1-2,5,4,20-11,");
  EXPECT_TRUE(s().Leave());
  EXPECT_TRUE(pagetest::Boxes().empty());
  EXPECT_EQ(std::u16string(d().szChapterPage), u"1-5,11-20");
  s().Back();
  EXPECT_EQ(s().Text(ctl::kChapterPages), u"1-5,11-20");
}

// Leaving the page derives the job fields: from Windows 2000 on the driver's
// booklet takes its order and no N-up pages; on NT 4 the neutral values.
TEST_F(LayoutPage, LeavingDerivesTheJobFieldsUnderBothSystemClasses) {
  for (bool nt4 : {false, true}) {
    Start("");
    if (nt4) VlmSetSystemVersion(4, 0, VER_PLATFORM_WIN32_NT);
    d().nBookletOrder = 2;
    d().bBookletBorder = 1;
    d().byNupPages = 9;
    Open();
    Choose(ctl::kDoubleSidesList, 3);
    ASSERT_EQ(d().nDuplex, 3);
    EXPECT_EQ(d().byNupPages, 9) << "derived only when the page is left";
    EXPECT_TRUE(s().Leave());
    EXPECT_EQ(d().byNupPages, nt4 ? 1 : 0) << nt4;
    EXPECT_EQ(d().byBookletOrder, nt4 ? 1 : 2) << nt4;
    EXPECT_EQ(d().bNupBorder, nt4 ? 0 : 1) << nt4;
    VlmResetSystemVersion();
  }
}

// Default puts back what the page shows: with the N-up box differing nNup
// and byNupPages come along; with only nNup differing the box stays. From
// Windows 2000 on it also resets the booklet order and the N-up border the
// job reads; on NT 4 those stay.
TEST_F(LayoutPage, DefaultCopiesTheNupChoiceWithItsPages) {
  struct Case {
    bool boxDiffers, nt4;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const Case& k : cases) {
    Start("");
    if (k.nt4) VlmSetSystemVersion(4, 0, VER_PLATFORM_WIN32_NT);
    const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(s().context());
    ASSERT_EQ(defaults->bNup, 0);
    d().bNup = k.boxDiffers ? 1 : 0;
    d().nNup = 5;
    d().byNupPages = 4;
    d().bRotate180 = 1;
    d().byBookletOrder = 3;
    d().bNupBorder = 1;
    Open();
    s().changed().clear();
    EXPECT_TRUE(VlmClick(s().item(ctl::kDefaultButton)));
    EXPECT_EQ(d().bNup, 0) << k.boxDiffers;
    EXPECT_EQ(d().nNup, defaults->nNup) << k.boxDiffers;
    EXPECT_EQ(d().byNupPages, defaults->byNupPages) << k.boxDiffers;
    EXPECT_EQ(d().bRotate180, 0) << k.boxDiffers;
    EXPECT_EQ(d().byBookletOrder, k.nt4 ? 3 : 1) << k.nt4;
    EXPECT_EQ(d().bNupBorder, k.nt4 ? 1 : 0) << k.nt4;
    EXPECT_FALSE(Checked(ctl::kRotate180));
    EXPECT_FALSE(s().changed().empty());
    EXPECT_EQ(GetFocus(), s().item(ctl::kDefaultButton));
    VlmResetSystemVersion();
  }
}

// Without permission every control that writes a setting is disabled, and a
// command that reaches the page anyway changes nothing; before the page is
// set up a command gets 0.
TEST_F(LayoutPage, ReadOnlySheetAndEarlyCommandsChangeNothing) {
  EXPECT_EQ(Prc_DocPaper2Proc(nullptr, WM_COMMAND, Command(ctl::kNupCheck, BN_CLICKED), 0), 0);
  sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{101, kLayoutPage}},
                                       kSheetModeDocument, 0);
  Open();
  for (const PageControl* row : PageControlRows(LayoutPageDef()))
    if (row->flags & kCtlReadOnly) {
      EXPECT_FALSE(Enabled(row->id)) << row->id;
    }
  const OEMDEV before = d();
  for (const PageControl* row : PageControlRows(LayoutPageDef())) {
    if (!(row->flags & kCtlSetting)) continue;
    const WORD code = row->kind == ControlKind::Combo ? CBN_SELENDOK : row->kind == ControlKind::Edit ? EN_UPDATE : BN_CLICKED;
    Prc_DocPaper2Proc(s().page(), WM_COMMAND, Command(row->id, code), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(s().changed().empty());
}

// Settings another driver left: an N-up, duplex and binding no row carries
// go back to the model's defaults when the page opens (a trapped page would
// keep the user on it without a word), and a chapter list without its
// terminator is read within its field.
TEST_F(LayoutPage, ForeignSettingsShowWithoutHarm) {
  d().bNup = 1;
  d().nNup = 42;
  d().nDuplex = 200;
  d().nBinding = 99;
  std::memset(d().szChapterPage, 0x41, sizeof d().szChapterPage);  // no terminator
  const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(s().context());
  Open();
  EXPECT_EQ(d().nNup, defaults.nNup);
  EXPECT_EQ(d().nDuplex, defaults.nDuplex);
  EXPECT_EQ(SelectedId(ctl::kNupList), defaults.nNup);
  EXPECT_EQ(SelectedId(ctl::kDoubleSidesList), defaults.nDuplex);
  EXPECT_FALSE(Ids(ctl::kBindingEdgeList).empty());
  EXPECT_NE(SelectedId(ctl::kBindingEdgeList), -1) << "an unknown edge gives way to one of the list";
  EXPECT_LE(GetWindowTextLengthW(s().item(ctl::kChapterPages)), 511) << "read within the field";
  EXPECT_TRUE(s().Leave());
}

// The chapter list typed past the ANSI limit is cut on the fly, without
// splitting a double-byte character, on a model that allows 99 chapters.
TEST(LayoutChapterTyping, CutOnTheFlyUnderCodePage932) {
  VlmLocaleSettings saved{};
  VlmGetLocaleSettings(&saved);
  VlmLocaleSettings japanese = saved;
  japanese.ansiCodePage = 932;
  VlmSetLocaleSettings(&japanese);
  {
    UiLibrary lib(pagetest::SiblingModel({{"ChapterMaxCnt = 50", "ChapterMaxCnt = 99"}}));
    HANDLE printer = lib.AddPrinter(u"Office");
    {
      TestSheet s(printer, {{101, kLayoutPage}});
      s.oemdev().bChapterMode = 1;
      s.Open();
      EXPECT_EQ(SendMessageW(s.item(ctl::kChapterPages), EM_GETLIMITTEXT, 0, 0), 495);
      s.changed().clear();
      EXPECT_TRUE(s.Type(ctl::kChapterPages, (u"1" + std::u16string(300, u'\x3042')).c_str()));
      EXPECT_EQ(GetWindowTextLengthW(s.item(ctl::kChapterPages)), 256) << "1 byte and 255 double-byte characters";
      EXPECT_FALSE(s.changed().empty());
    }
    ClosePrinter(printer);
  }
  VlmSetLocaleSettings(&saved);
}

}  // namespace
