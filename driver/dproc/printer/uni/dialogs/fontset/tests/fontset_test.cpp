// Font Setting: the printer fonts from the font library (a missing library
// leaves none), the download modes each sheet offers, the faces listed, the
// table OK stores (27 rows at most, NUL-filled names, check values, font
// numbers), the enable rule of the printer font list, Cancel.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/fontset/font_setting.h"
#include "dialogs/launch/launch.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/popup_rig.h"

namespace {

using pagetest::TestSheet;
using pagetest::UiLibrary;

std::string Name(const char* field) { return std::string(field, strnlen(field, 32)); }

TEST(FontTable, CheckValueIsThePlainByteSumOfAllThirtyTwoBytes) {
  char a[32] = "Arial", b[32] = "Arail", c[32] = "Arial";
  EXPECT_EQ(FontNameCheckValue(a), 'A' + 'r' + 'i' + 'a' + 'l');
  EXPECT_EQ(FontNameCheckValue(a), FontNameCheckValue(b)) << "equal sums share a value";
  c[31] = char(0xFF);
  EXPECT_EQ(FontNameCheckValue(c), FontNameCheckValue(a) + 255) << "bytes after the terminator count, unsigned";
}

TEST(FontTable, DownloadModesPerSheet) {
  auto list = [](std::vector<LONG> ids) {
    std::vector<OptionRow144> rows(ids.size() + 1);
    for (size_t i = 0; i < ids.size(); ++i) {
      rows[i].head.rowSize = sizeof(OptionRow144);
      rows[i].head.keyword[0] = 'k';
      rows[i].head.id = ids[i];
    }
    rows.back().head.rowSize = sizeof(OptionRow144);
    return rows;
  };
  auto offered = [](const std::vector<OptionRow144>& rows, bool own) {
    std::vector<LONG> ids;
    for (const OptionRecord* r : FontDownloadRows(reinterpret_cast<const OptionRecord*>(rows.data()), own))
      ids.push_back(OptionRowHead(r).id);
    return ids;
  };
  struct Case {
    std::vector<LONG> model;
    bool own;
    std::vector<LONG> ids;
  } cases[] = {
      {{0, 1, 2, 3}, true, {1, 2}},       {{0, 1, 2, 3}, false, {0, 1, 2, 3}}, {{1, 2}, true, {1, 2}},
      {{0, 3}, true, {0}},                {{0, 1, 3}, true, {1}},              {{}, true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(offered(list(c.model), c.own), c.ids) << c.model.size() << c.own;
}

TEST(FontTable, FacesListed) {
  struct Case {
    const char16_t* face;
    DWORD type;
    bool listed;
  } cases[] = {
      {u"Arial", TRUETYPE_FONTTYPE, true},          {u"@MS Gothic", TRUETYPE_FONTTYPE, false},
      {u"$Hidden", TRUETYPE_FONTTYPE, false},       {u"&Amp", TRUETYPE_FONTTYPE, false},
      {u"Courier", 0, false},                       {u"Printer Font", TRUETYPE_FONTTYPE | DEVICE_FONTTYPE, false},
      {u"", TRUETYPE_FONTTYPE, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSubstitutableFace(c.face, c.type), c.listed);
}

// OK's table: rows with a printer font in list order, at most 27, each name
// NUL-filled; a face the ANSI code page cannot hold is not stored.
TEST(FontTable, StoreTakesTheFirstTwentySevenAssignedRows) {
  const std::vector<PrinterFont> fonts = {{u"Courier", 3}, {u"Univers", 12}, {u"Courier", 9}};
  std::vector<FontRow> rows = {{u"Arial", 1}, {u"Unassigned", -1}, {u"\u65e5\u672c", 0}, {u"Times", 2}};
  for (int i = 0; i < 30; ++i) rows.push_back(FontRow{u"Face" + std::u16string(1, char16_t(u'A' + i)), 1});
  OEMDEV d{};
  std::memset(d.SubTTFontName, 'x', sizeof d.SubTTFontName);
  StoreFontTable(d, rows, fonts);
  ASSERT_EQ(d.SubFontEntryNum, 27);
  EXPECT_EQ(Name(d.SubTTFontName[0]), "Arial");
  EXPECT_EQ(Name(d.SubPrnFontName[0]), "Univers");
  EXPECT_EQ(d.bySubPrnFontIndex[0], 12);
  EXPECT_EQ(Name(d.SubTTFontName[1]), "Times");
  EXPECT_EQ(d.bySubPrnFontIndex[1], 3) << "the first font of that name gives the number";
  EXPECT_EQ(Name(d.SubTTFontName[26]), "FaceY");
  for (int k = 0; k < 27; ++k) {
    EXPECT_EQ(d.SubTTFontNameNumber[k], FontNameCheckValue(d.SubTTFontName[k]));
    for (size_t i = Name(d.SubTTFontName[k]).size(); i < 32; ++i) EXPECT_EQ(d.SubTTFontName[k][i], 0);
  }
}

TEST(FontTable, PrinterFontsFromTheLibrary) {
  EXPECT_TRUE(LoadPrinterFonts(u"/nonexistent/VLMDRVXF.DLL").empty());
  EXPECT_TRUE(LoadPrinterFonts(nullptr).empty());
  const std::string path = std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXF.DLL";
  const std::vector<PrinterFont> fonts = LoadPrinterFonts(vlmtest::U16(path).c_str());
  ASSERT_FALSE(fonts.empty());
  EXPECT_LE(fonts.size(), 50u);
  for (const PrinterFont& f : fonts) {
    EXPECT_FALSE(f.name.empty());
    EXPECT_LT(f.name.size(), 32u);
  }
}

// ---- the dialog on a sheet --------------------------------------------------------------------------
class FontDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = std::make_unique<UiLibrary>();
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{});
  }
  void TearDown() override {
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  INT_PTR Run(const pagetest::PopupAct& act) {
    INT_PTR answer = 0;
    pagetest::InModal([&] { answer = Popup_FontSettingDlg(nullptr, reinterpret_cast<LPARAM>(sheet_->context())); }, act);
    return answer;
  }
  static int Rows(HWND w) { return int(SendDlgItemMessageW(w, ctl::kFontTableList, LB_GETCOUNT, 0, 0)); }
  static std::u16string Face(HWND w, int row) {
    WCHAR text[64] = {};
    SendDlgItemMessageW(w, ctl::kFontTableList, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::u16string PrinterChoice(HWND w) {
    WCHAR text[64] = {};
    GetDlgItemTextW(w, ctl::kFontPrinterList, text, 64);
    return text;
  }

  std::unique_ptr<UiLibrary> lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// The faces, the printer fonts with "<Not use>" first, a new pair stored at
// OK in the table's layout; the default table's first row survives as it was.
TEST_F(FontDialog, ListsFacesAndStoresAnAssignment) {
  std::u16string chosenFace, chosenFont;
  const INT_PTR answer = Run([&](HWND w) {
    ASSERT_GT(Rows(w), 1);
    for (int i = 0; i < Rows(w); ++i) {
      const std::u16string face = Face(w, i);
      EXPECT_TRUE(face[0] != u'@' && face[0] != u'$' && face[0] != u'&') << vlmtest::U8(face);
    }
    WCHAR first[64] = {};
    SendDlgItemMessageW(w, ctl::kFontPrinterList, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(std::u16string(first), u"<Do not use>") << "the sample model's text";
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kFontPrinterList, CB_GETITEMDATA, 0, 0), -1);
    EXPECT_GT(SendDlgItemMessageW(w, ctl::kFontPrinterList, CB_GETCOUNT, 0, 0), 1);
    // A face without a pair: pick the last row, which the default table does not name.
    const int row = Rows(w) - 1;
    VlmSelectItem(GetDlgItem(w, ctl::kFontTableList), row);
    chosenFace = Face(w, row);
    WCHAR edit[64] = {};
    GetDlgItemTextW(w, ctl::kFontTrueTypeEdit, edit, 64);
    EXPECT_EQ(std::u16string(edit), chosenFace);
    VlmSelectItem(GetDlgItem(w, ctl::kFontPrinterList), 1);
    chosenFont = PrinterChoice(w);
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  bool found = false;
  for (int k = 0; k < d().SubFontEntryNum; ++k)
    if (vlmtest::U16(Name(d().SubTTFontName[k])) == chosenFace) {
      found = true;
      EXPECT_EQ(vlmtest::U16(Name(d().SubPrnFontName[k])), chosenFont);
      EXPECT_EQ(d().SubTTFontNameNumber[k], FontNameCheckValue(d().SubTTFontName[k]));
    }
  EXPECT_TRUE(found) << vlmtest::U8(chosenFace);
}

// Cancel puts back the record as the dialog found it after its opening
// check (the page around it restores the rest).
TEST_F(FontDialog, CancelLeavesEveryByte) {
  OEMDEV before{};
  const INT_PTR answer = Run([&](HWND w) {
    before = d();
    VlmClickDlgItem(w, ctl::kFontSubstituteCheck);
    VlmSelectItem(GetDlgItem(w, ctl::kFontTableList), 0);
    VlmSelectItem(GetDlgItem(w, ctl::kFontPrinterList), 0);
    VlmClickDlgItem(w, IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
}

}  // namespace
