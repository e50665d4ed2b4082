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
    if (c.ok) EXPECT_EQ(value, c.value);
  }
  EXPECT_FALSE(ParseStartNumber(nullptr, 1, 9999, nullptr));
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
    EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range. \nEnter a start number from 1 to 9999.");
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

// Cancel puts back the record as it was before the dialog opened (both keep
// it before their opening check).
TEST_F(SmallSets, CancelLeavesTheRecordAsOpened) {
  struct Case {
    INT_PTR (*launcher)(HWND, LPARAM);
    pagetest::PopupAct act;
  } cases[] = {
      {Popup_NumberingDlg,
       [](HWND w) {
         ChooseRowId(w, ctl::kNumberingPagesList, 1);
         SetDlgItemTextW(w, ctl::kNumberingStartEdit, u"77");
       }},
      {Popup_CopyProtectSimpleDlg,
       [](HWND w) {
         VlmSelectItem(GetDlgItem(w, ctl::kCopyProtectString), 1);
         VlmSelectItem(GetDlgItem(w, ctl::kCopyProtectPattern), 1);
       }},
  };
  for (const Case& c : cases) {
    const OEMDEV opened = d();
    const INT_PTR answer = Run(c.launcher, [&](HWND w) {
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

}  // namespace
