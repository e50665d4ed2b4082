// Numbering and the short copy-protect editor on a sheet of the sample model
// (and a sibling with other switches and texts): the lists, the start
// number's label (a description text, never a format), typing, OK's range
// warning, Default, Cancel.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "dialogs/smallsets/small_sets.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/popup_rig.h"
#include "sheetui/popupkit/popup_kit.h"

namespace {

using pagetest::ChooseRowId;
using pagetest::ComboRowIds;
using pagetest::TestSheet;
using pagetest::UiLibrary;

TEST(Numbering, StartNumberParse) {
  struct Case {
    const char16_t* text;
    BOOL ok;
    LONG value;
  } cases[] = {{u"1", TRUE, 1},      {u"9999", TRUE, 9999}, {u"0", FALSE, 0},   {u"10000", FALSE, 0},
               {u"", FALSE, 0},      {u"12a", FALSE, 0},    {u"-5", FALSE, 0},  {u"99999999999999999999", FALSE, 0},
               {u"0042", TRUE, 42}};
  for (const Case& c : cases) {
    LONG value = -1;
    EXPECT_EQ(ParseStartNumber(c.text, 1, 9999, &value), c.ok) << vlmtest::U8(c.text);
    if (c.ok) { EXPECT_EQ(value, c.value); }
  }
  EXPECT_FALSE(ParseStartNumber(nullptr, 1, 9999, nullptr));
}

TEST(BindingWidths, RangeLabel) {
  struct Case {
    LONG lo, hi;
    const char16_t* text;
  } cases[] = {{10, 300, u"mm [1.0...30.0]"}, {100, 150, u"mm [10.0...15.0]"}, {0, 55, u"mm [0.0...5.5]"},
               {0, 0, u"mm"}};
  for (const Case& c : cases) EXPECT_EQ(TenthsRangeLabel(c.lo, c.hi), c.text) << c.lo << ".." << c.hi;
}

class SmallSets : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void Start(const std::string& model) {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    lib_.reset();
    lib_ = std::make_unique<UiLibrary>(model);
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{});
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), const pagetest::PopupAct& act) {
    INT_PTR answer = 0;
    pagetest::InModal([&] { answer = launcher(nullptr, reinterpret_cast<LPARAM>(sheet_->context())); }, act);
    return answer;
  }
  static std::u16string Text(HWND w, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(w, id, text, 128);
    return text;
  }
  static void Type(HWND w, int id, const char16_t* text) {
    SetDlgItemTextW(w, id, u"");
    VlmTypeText(GetDlgItem(w, id), text);
  }

  std::unique_ptr<UiLibrary> lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// The sample model: type shown, colour hidden, density always hidden; the
// label is the model's text with the limits; a start number out of range is
// refused at OK with the limits, one in range stored.
TEST_F(SmallSets, NumberingListsRangeAndOk) {
  const INT_PTR answer = Run(Popup_NumberingDlg, [&](HWND w) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, ctl::kNumberingTypeList)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, ctl::kNumberingColorList)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, ctl::kNumberingDensityList)));
    EXPECT_EQ(Text(w, ctl::kNumberingRangeLabel), u"[1...9999]");
    EXPECT_EQ(ComboRowIds(w, ctl::kNumberingPagesList), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(Text(w, ctl::kNumberingStartEdit), u"1");
    ASSERT_TRUE(ChooseRowId(w, ctl::kNumberingTypeList, 1));
    ASSERT_TRUE(ChooseRowId(w, ctl::kNumberingPagesList, 1));
    Type(w, ctl::kNumberingStartEdit, u"0");
    VlmClickDlgItem(w, IDOK);
    ASSERT_EQ(pagetest::Boxes().size(), 1u);
    EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\nEnter a value from 1 to 9999.");
    EXPECT_EQ(GetFocus(), GetDlgItem(w, ctl::kNumberingStartEdit));
    Type(w, ctl::kNumberingStartEdit, u"250");
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(d().nNumberingType, 1);
  EXPECT_EQ(d().nNumberingMode, 1);
  EXPECT_EQ(d().nNumberingStartNum, 250);
}

// A description text with other conversions than its two numbers shows them
// as written; a model with the colour switch shows the colour list.
TEST_F(SmallSets, NumberingLabelIsNeverAFormat) {
  Start(pagetest::SiblingModel({{"NME_StartNumberRange \"[%d...%d]\"", "NME_StartNumberRange \"%s %n [%d-%d] %d %x\""},
                                {"NumberDlg_Color = Disable", "NumberDlg_Color = Enable"}}));
  Run(Popup_NumberingDlg, [&](HWND w) {
    EXPECT_EQ(Text(w, ctl::kNumberingRangeLabel), u"%s %n [1-9999] %d %x");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, ctl::kNumberingColorList)));
    EXPECT_EQ(ComboRowIds(w, ctl::kNumberingColorList), (std::vector<LONG>{0, 1, 2}));
  });
}

// Cancel puts back the record the dialog kept: Numbering and the
// copy-protect editor keep it before their opening check, the binding popups
// after it.
TEST_F(SmallSets, CancelLeavesTheRecordAsOpened) {
  struct Case {
    INT_PTR (*launcher)(HWND, LPARAM);
    pagetest::PopupAct act;
    bool keptAfterCheck = false;
  } cases[] = {
      {Popup_NumberingDlg,
       [](HWND w) {
         ChooseRowId(w, ctl::kNumberingPagesList, 1);
         SetDlgItemTextW(w, ctl::kNumberingStartEdit, u"77");
       }},
      {Popup_PerfectBindingDlg, [](HWND w) { ChooseRowId(w, ctl::kPBCoverModeList, 4); VlmClickDlgItem(w, ctl::kPBCoverTrim); }, true},
      {Popup_TabImageShiftDlg, [](HWND w) { SetDlgItemTextW(w, ctl::kTabWidthEdit, u"11.0"); }, true},
      {Popup_CopyProtectSimpleDlg,
       [](HWND w) {
         VlmSelectItem(GetDlgItem(w, ctl::kCopyProtectString), 1);
         VlmSelectItem(GetDlgItem(w, ctl::kCopyProtectPattern), 1);
       }},
  };
  for (const Case& c : cases) {
    OEMDEV opened = d();
    const INT_PTR answer = Run(c.launcher, [&](HWND w) {
      if (c.keptAfterCheck) opened = d();
      c.act(w);
      VlmClickDlgItem(w, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(std::memcmp(&opened, &d(), sizeof opened), 0);
  }
}

// The short copy-protect editor: the patterns listed; a pattern chosen is
// stored at once and kept by OK; Default takes the default's four fields.
TEST_F(SmallSets, CopyProtectShortStoresThePattern) {
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(sheet_->context());
  ASSERT_NE(def, nullptr);
  BYTE chosen = 0;
  Run(Popup_CopyProtectSimpleDlg, [&](HWND w) {
    const LRESULT patterns = SendDlgItemMessageW(w, ctl::kCopyProtectPattern, CB_GETCOUNT, 0, 0);
    ASSERT_GT(patterns, 1);
    VlmSelectItem(GetDlgItem(w, ctl::kCopyProtectPattern), int(patterns - 1));
    chosen = d().nBackPattern;
    EXPECT_NE(chosen, def->nBackPattern);
    VlmClickDlgItem(w, ctl::kDefaultButton);
    EXPECT_EQ(d().nBackPattern, def->nBackPattern);
    VlmSelectItem(GetDlgItem(w, ctl::kCopyProtectPattern), int(patterns - 1));
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(d().nBackPattern, chosen);
}

// Perfect Binding: the spine width waits for a cover printed on the spine;
// a width past the model's limits (0.0 to 12.7 mm: the tab width's range
// follows the spine's and replaces it) is not taken while typed, and OK names
// the range in whole millimetres.
TEST_F(SmallSets, PerfectBindingSpineWidth) {
  d().nCoverMode = 1;
  d().nSpinWidth_mm = 100;  // past the limits: shown, not refused until OK
  const INT_PTR answer = Run(Popup_PerfectBindingDlg, [&](HWND w) {
    EXPECT_EQ(Text(w, ctl::kPBSpineEdit), u"10.0");
    EXPECT_EQ(Text(w, ctl::kPBSpineRange), u"mm [0.0...12.7]");
    struct Case {
      LONG mode;
      bool spine;
    } cases[] = {{2, false}, {3, true}, {1, false}, {4, true}};
    for (const Case& c : cases) {
      ASSERT_TRUE(ChooseRowId(w, ctl::kPBCoverModeList, c.mode));
      EXPECT_EQ(d().nCoverMode, c.mode);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(w, ctl::kPBSpineEdit)) != FALSE, c.spine) << c.mode;
    }
    Type(w, ctl::kPBSpineEdit, u"12.5");
    EXPECT_EQ(d().nSpinWidth_mm, 125);
    Type(w, ctl::kPBSpineEdit, u"-5");
    EXPECT_EQ(d().nSpinWidth_mm, 125) << "out of range: not taken";
    VlmClickDlgItem(w, IDOK);
    ASSERT_EQ(pagetest::Boxes().size(), 1u);
    EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\nEnter a spine width of 0 to 12 mm.");
    EXPECT_EQ(GetFocus(), GetDlgItem(w, ctl::kPBSpineEdit));
    Type(w, ctl::kPBSpineEdit, u"12.7");
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(d().nSpinWidth_mm, 127);
  EXPECT_EQ(d().nCoverMode, 4);
}

// TAB image shift: the up-down steps a tenth and stops at the limits.
TEST_F(SmallSets, TabWidthSpinAndOk) {
  d().nTABWidth_mm = 149;
  const INT_PTR answer = Run(Popup_TabImageShiftDlg, [&](HWND w) {
    EXPECT_EQ(Text(w, ctl::kTabWidthRange), u"mm [10.0...15.0]");
    NMUPDOWN step{};
    step.hdr = {GetDlgItem(w, ctl::kTabWidthSpin), UINT_PTR(ctl::kTabWidthSpin), UINT(UDN_DELTAPOS)};
    step.iPos = 149;
    step.iDelta = 5;
    SendMessageW(w, WM_NOTIFY, WPARAM(ctl::kTabWidthSpin), reinterpret_cast<LPARAM>(&step));
    EXPECT_EQ(Text(w, ctl::kTabWidthEdit), u"15.0");
    EXPECT_EQ(d().nTABWidth_mm, 150);
    Type(w, ctl::kTabWidthEdit, u"16");
    VlmClickDlgItem(w, IDOK);
    ASSERT_EQ(pagetest::Boxes().size(), 1u);
    EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\nEnter a tab width of 10 to 15 mm.");
    Type(w, ctl::kTabWidthEdit, u"11.5");
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(d().nTABWidth_mm, 115);
}

// The tooltip window the rules report to is the kit's, made at open; TAB
// image shift has none.
TEST_F(SmallSets, ThePopupsKeepTheirTooltipInTheKit) {
  const struct {
    INT_PTR (*launcher)(HWND, LPARAM);
    bool tooltip;
  } cases[] = {{Popup_NumberingDlg, true},
               {Popup_PerfectBindingDlg, true},
               {Popup_OvlSharedFolderDlg, true},
               {Popup_TabImageShiftDlg, false}};
  for (const auto& c : cases) {
    bool tooltip = !c.tooltip;
    Run(c.launcher, [&](HWND w) {
      tooltip = PopupKit_Tooltip(w) != nullptr;
      VlmClickDlgItem(w, IDCANCEL);
    });
    EXPECT_EQ(tooltip, c.tooltip) << (&c - cases);
  }
}

}  // namespace
