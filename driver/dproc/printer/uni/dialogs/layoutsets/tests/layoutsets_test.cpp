// The Layout page's Style, Booklet and Print Position popups, opened from the
// page's buttons on the sample model (and a sibling without posters): the
// picture rows, the lists each shows, the visibility rule, changes, Default,
// OK, Cancel (the whole settings record) and read-only sheets.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "dialogs/layoutsets/layout_sets.h"
#include "pages/layout/layout_page.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/popup_rig.h"
#include "sheetui/popupkit/popup_kit.h"

namespace {

using pagetest::TestSheet;
using pagetest::UiLibrary;

constexpr DLGPROC kLayoutPage = pagetest::Trampoline<Prc_DocPaper2Proc>;

// ---- picture rows ---------------------------------------------------------------------------------
TEST(LayoutSetsPictures, PageLayoutBorderAndPositionRows) {
  struct Case {
    LONG layout, nup;
    bool portrait;
    int row;
  } cases[] = {
      {0, 1, true, 1},  {1, 1, true, 3},  {3, 1, false, 2}, {2, 1, false, 0},  // the 2-up orders
      {4, 2, true, 4},  {5, 4, true, 8},  {6, 5, true, 6},  {7, 2, true, 10},  // rows across, upright
      {4, 1, false, 4}, {7, 3, false, 10},                                     // rows across, turned
      {4, 3, true, 5},  {5, 3, true, 9},  {6, 2, false, 7}, {7, 5, false, 11}, // the other way
      {4, 7, true, 5},  {6, 9, false, 7},                                      // a poster is one page
      {8, 2, true, 0},  {-1, 2, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StylePageLayoutPictureRow(c.layout, c.nup, c.portrait), c.row) << c.layout << "/" << c.nup << c.portrait;
  EXPECT_EQ(StyleBorderPictureRow(1, true), 0);
  EXPECT_EQ(StyleBorderPictureRow(1, false), 1);
  EXPECT_EQ(StyleBorderPictureRow(2, true), 2);
  EXPECT_EQ(StyleBorderPictureRow(2, false), 3);
  EXPECT_EQ(PrintPositionPicture(0).image, 469u);
  EXPECT_EQ(PrintPositionPicture(1).mask, 1021u);
  EXPECT_EQ(PrintPositionPicture(2).image, 1022u);
  EXPECT_EQ(PrintPositionPicture(3).image, 0u);
}

// ---- the popups on a Layout page ------------------------------------------------------------------------
// What the user does in the popup, run by the modal loop.
using Act = pagetest::PopupAct;

class LayoutSets : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void Start(const std::string& model, DWORD permission = 1) {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    lib_.reset();
    lib_ = std::make_unique<UiLibrary>(model);
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{101, kLayoutPage}},
                                         kSheetModePreferences, permission);
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return sheet_->oemdev(); }

  // Clicks the page's button and runs `act` in the popup it opens.
  void InPopup(int button, const Act& act) {
    EXPECT_TRUE(pagetest::InModal([&] { EXPECT_TRUE(VlmClick(s().item(button))) << button; }, act)) << button;
  }
  // Runs the popup straight on the sheet's context (no page bracket around it).
  INT_PTR Direct(INT_PTR (*launcher)(HWND, LPARAM), const Act& act) {
    INT_PTR answer = 0;
    pagetest::InModal([&] { answer = launcher(s().page(), reinterpret_cast<LPARAM>(s().context())); }, act);
    return answer;
  }
  static std::vector<LONG> Ids(HWND dialog, int combo) { return pagetest::ComboRowIds(dialog, combo); }
  static bool Choose(HWND dialog, int combo, LONG id) { return pagetest::ChooseRowId(dialog, combo, id); }
  static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static std::u16string TextOf(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }

  std::unique_ptr<UiLibrary> lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// 4-up to a poster and back: the poster hides the page order and border
// controls and shows Paste Border; 4-up offers the four corner orders; OK
// stores what the dialog shows and the page hears of the change.
TEST_F(LayoutSets, StyleVisibilityListsAndOk) {
  d().bNup = 1;
  d().nNup = 2;
  d().nPageLayout = 4;
  s().Open();
  s().changed().clear();
  InPopup(ctl::kNupStyleButton, [&](HWND w) {
    EXPECT_NE(PopupKit_Tooltip(w), nullptr) << "the rules report to the kit's tooltip";
    EXPECT_EQ(Ids(w, ctl::kNupList), (std::vector<LONG>{1, 2, 3, 4, 5, 7, 8, 9}));
    EXPECT_EQ(Ids(w, ctl::kStylePageLayoutList), (std::vector<LONG>{4, 5, 6, 7}));
    EXPECT_EQ(Ids(w, ctl::kStyleBorderList), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kNupList, CB_GETITEMHEIGHT, 0, 0), 32);
    EXPECT_TRUE(Shown(w, ctl::kStylePageLayoutList));
    EXPECT_FALSE(Shown(w, ctl::kStylePasteBorder));
    EXPECT_FALSE(Enabled(w, ctl::kStyleBorderList)) << "the border type waits for the border line";
    ASSERT_TRUE(Choose(w, ctl::kNupList, 7));
    EXPECT_EQ(d().byPosterPages, 2);
    for (int id : {ctl::kStylePageLayoutLabel, ctl::kStylePageLayoutList, ctl::kStyleBorderCheck, ctl::kStyleBorderList})
      EXPECT_FALSE(Shown(w, id)) << id;
    EXPECT_TRUE(Shown(w, ctl::kStylePasteBorder));
    ASSERT_TRUE(Choose(w, ctl::kNupList, 1));
    EXPECT_EQ(Ids(w, ctl::kStylePageLayoutList), (std::vector<LONG>{0, 1})) << "2-up upright";
    ASSERT_TRUE(Choose(w, ctl::kNupList, 4));
    EXPECT_EQ(Ids(w, ctl::kStylePageLayoutList), (std::vector<LONG>{4, 5, 6, 7}));
    ASSERT_TRUE(Choose(w, ctl::kStylePageLayoutList, 6));
    VlmClickDlgItem(w, ctl::kStyleBorderCheck);
    EXPECT_TRUE(Enabled(w, ctl::kStyleBorderList));
    ASSERT_TRUE(Choose(w, ctl::kStyleBorderList, 2));
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(d().nNup, 4);
  EXPECT_EQ(d().byPosterPages, 1);
  EXPECT_EQ(d().nPageLayout, 6);
  EXPECT_EQ(d().bNupBorder_ui, 1);
  EXPECT_EQ(d().bPageBorder, 2);
  EXPECT_FALSE(s().changed().empty());
}

// Poster rows depend on the model's switch; the pictures of the other rows
// do not (see NupPictureRow).
TEST_F(LayoutSets, StyleWithoutPostersListsNoPosterRows) {
  Start(pagetest::SiblingModel({{"  Poster = Enable", "  Poster = Disable"}}));
  d().bNup = 1;
  d().nNup = 1;
  s().Open();
  InPopup(ctl::kNupStyleButton, [&](HWND w) {
    EXPECT_EQ(Ids(w, ctl::kNupList), (std::vector<LONG>{1, 2, 3, 4, 5}));
    VlmClickDlgItem(w, IDCANCEL);
  });
}

// Cancel puts back every byte the choices and the normalisations changed,
// but the page order the opening normalised stays normalised.
TEST_F(LayoutSets, StyleCancelKeepsOnlyTheOpeningNormalisation) {
  d().bNup = 1;
  d().nNup = 2;
  d().nPageLayout = 0;  // a 2-up order on a 4-up choice
  const OEMDEV opened = d();
  const INT_PTR answer = Direct(Popup_StyleSettingDlg, [&](HWND w) {
    EXPECT_NE(d().nPageLayout, 0) << "normalised at open";
    ASSERT_TRUE(Choose(w, ctl::kNupList, 8));
    VlmClickDlgItem(w, ctl::kStylePasteBorder);
    EXPECT_EQ(d().nPosterMarginLine, 1);
    VlmClickDlgItem(w, IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(d().nNup, 2);
  EXPECT_EQ(d().byPosterPages, opened.byPosterPages);
  EXPECT_EQ(d().nPosterMarginLine, 0);
  EXPECT_NE(d().nPageLayout, 0);
  OEMDEV expected = opened;
  expected.nPageLayout = d().nPageLayout;
  EXPECT_EQ(std::memcmp(&expected, &d(), sizeof expected), 0);
}

// Through the page, Cancel leaves the settings byte for byte and reports nothing.
TEST_F(LayoutSets, CancelFromThePageLeavesEveryByte) {
  d().bNup = 1;
  d().nNup = 2;
  d().nDuplex = 4;
  s().Open();
  struct Case {
    int button;
    Act act;
  } cases[] = {
      {ctl::kNupStyleButton, [](HWND w) { Choose(w, ctl::kNupList, 9); VlmClickDlgItem(w, ctl::kStylePasteBorder); }},
      {ctl::kBookletButton, [](HWND w) { Choose(w, ctl::kBookletDirectionList, 2); VlmClickDlgItem(w, ctl::kBookletBorderCheck); }},
      {ctl::kPrintPositionButton, [](HWND w) { VlmClickDlgItem(w, ctl::kPositionBackEdge); }},
  };
  for (const Case& c : cases) {
    const OEMDEV before = d();
    s().changed().clear();
    InPopup(c.button, [&](HWND w) {
      c.act(w);
      VlmClickDlgItem(w, IDCANCEL);
    });
    EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0) << c.button;
    EXPECT_TRUE(s().changed().empty()) << c.button;
  }
}

// The booklet's directions follow the page: an upright page opens left or
// right, a turned one top or bottom; Default takes the default's border.
TEST_F(LayoutSets, BookletDirectionsFollowTheOrientation) {
  struct Case {
    short orientation;
    std::vector<LONG> ids;
    LONG choose;
  } cases[] = {{1, {1, 2}, 2}, {2, {3, 4}, 4}};
  for (const Case& c : cases) {
    d().nOrientation = c.orientation;
    d().nBookletOrder = BYTE(c.ids[0]);
    d().bBookletBorder = 0;
    const INT_PTR answer = Direct(Popup_BookletSettingDlg, [&](HWND w) {
      EXPECT_EQ(Ids(w, ctl::kBookletDirectionList), c.ids);
      ASSERT_TRUE(Choose(w, ctl::kBookletDirectionList, c.choose));
      VlmClickDlgItem(w, ctl::kBookletBorderCheck);
      VlmClickDlgItem(w, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(d().nBookletOrder, c.choose) << c.orientation;
    EXPECT_EQ(d().bBookletBorder, 1);
  }
  Direct(Popup_BookletSettingDlg, [&](HWND w) {
    VlmClickDlgItem(w, ctl::kDefaultButton);
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kBookletBorderCheck, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(d().bBookletBorder, 0);
}

TEST_F(LayoutSets, PrintPositionRadiosDefaultAndOk) {
  d().nPrintPosition = 0;
  const INT_PTR answer = Direct(Popup_PrintPositionDlg, [&](HWND w) {
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kPositionTopEdge, BM_GETCHECK, 0, 0), BST_CHECKED);
    VlmClickDlgItem(w, ctl::kPositionCenter);
    EXPECT_EQ(d().nPrintPosition, 1) << "taken at the click";
    VlmClickDlgItem(w, ctl::kDefaultButton);
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kPositionTopEdge, BM_GETCHECK, 0, 0), BST_CHECKED);
    VlmClickDlgItem(w, ctl::kPositionBackEdge);
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(d().nPrintPosition, 2);
}

// The model names the Print Position dialog and its choices: the texts of its
// section reach the dialog; a key the section lacks
// keeps the template's text.
TEST_F(LayoutSets, PrintPositionShowsTheModelsTexts) {
  Start(pagetest::SiblingModel({{"entry Dlg_SetNupStyle elements\n",
                                 "entry Dlg_PrintPosition elements\n"
                                 "  Dlg_PrintPosition \"Image Position\"\n"
                                 "  PrnPos_TopEdge \"Leading edge\"\n"
                                 "  PrnPos_BackEdge \"Trailing edge\"\n"
                                 "  PrintPosition \"Feed direction\"\n"
                                 "end\n"
                                 "entry Dlg_SetNupStyle elements\n"}}));
  std::u16string caption, top, center, back, direction;
  Direct(Popup_PrintPositionDlg, [&](HWND w) {
    caption = TextOf(w);
    top = TextOf(GetDlgItem(w, ctl::kPositionTopEdge));
    center = TextOf(GetDlgItem(w, ctl::kPositionCenter));
    back = TextOf(GetDlgItem(w, ctl::kPositionBackEdge));
    direction = TextOf(GetDlgItem(w, ctl::kPositionDirectionLabel));
    VlmClickDlgItem(w, IDCANCEL);
  });
  EXPECT_EQ(caption, u"Image Position");
  EXPECT_EQ(top, u"Leading edge");
  EXPECT_EQ(center, u"Centre");
  EXPECT_EQ(back, u"Trailing edge");
  EXPECT_EQ(direction, u"Feed direction");
}

// A sheet that may not be edited shows the three popups with their setting
// controls disabled; the position pictures stay as they are.
TEST_F(LayoutSets, ReadOnlySheetDisablesTheSettingControls) {
  Start("", 0);
  d().bNup = 1;
  d().nNup = 2;
  struct Case {
    INT_PTR (*launcher)(HWND, LPARAM);
    std::vector<int> disabled, enabled;
  } cases[] = {
      {Popup_StyleSettingDlg,
       {ctl::kNupList, ctl::kStylePageLayoutList, ctl::kStyleBorderCheck, ctl::kStyleBorderList, ctl::kDefaultButton},
       {IDOK, IDCANCEL}},
      {Popup_BookletSettingDlg, {ctl::kBookletDirectionList, ctl::kBookletBorderCheck, ctl::kDefaultButton}, {IDOK}},
      {Popup_PrintPositionDlg,
       {ctl::kPositionTopEdge, ctl::kPositionCenter, ctl::kPositionBackEdge, ctl::kDefaultButton},
       {ctl::kPositionPicture, ctl::kPositionDirectionPicture, IDOK}},
  };
  for (const Case& c : cases)
    Direct(c.launcher, [&](HWND w) {
      for (int id : c.disabled) EXPECT_FALSE(Enabled(w, id)) << id;
      for (int id : c.enabled) EXPECT_TRUE(Enabled(w, id)) << id;
    });
}

}  // namespace
