// Font Setting: the printer fonts from the font library (a missing library
// leaves none), the download modes each sheet offers, the faces listed, the
// table OK stores (27 rows at most, NUL-filled names, check values, font
// numbers), the enable rule of the printer font list, Cancel.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/fontset/font_setting.h"
#include "dialogs/launch/launch.h"
#include "sheetui/cengine/rule_map.h"
#include "sheetui/cengine/setting_items.h"
#include "state/state.h"
#include "stores/constraints/constraint_file.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/sibling_rules.h"
#include "sheetui/pagekit/tests/popup_rig.h"
#include "stores/sheet/tests/fixture.h"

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

// With 27 rows assigned, the printer font list follows the row:
// the 27th assignment can still be made, the 28th row has no list to choose
// from, and an assigned row can always be changed.
TEST_F(FontDialog, PrinterFontListClosesAtTwentySevenAssignments) {
  Run([&](HWND w) {
    HWND list = GetDlgItem(w, ctl::kFontTableList);
    // A system with more faces than the table holds pairs.
    for (int i = 0; Rows(w) < 29; ++i)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((u"Extra Face " + vlmtest::U16(std::to_string(i))).c_str()));
    auto assign = [&](int row, int font) {
      VlmSelectItem(list, row);
      VlmSelectItem(GetDlgItem(w, ctl::kFontPrinterList), font);
    };
    auto open = [&](int row) {
      VlmSelectItem(list, row);
      return IsWindowEnabled(GetDlgItem(w, ctl::kFontPrinterList)) != FALSE;
    };
    for (int row = 0; row < Rows(w); ++row) assign(row, 0);  // start from no pairs
    for (int row = 0; row < 26; ++row) assign(row, 1);
    EXPECT_TRUE(open(27)) << "26 pairs: a 27th may be made";
    assign(27, 1);
    EXPECT_FALSE(open(28)) << "27 pairs: an unassigned row cannot get one";
    EXPECT_TRUE(open(3)) << "an assigned row can still change";
    assign(3, 0);
    EXPECT_TRUE(open(28)) << "one pair removed: the list opens again";
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(d().SubFontEntryNum, 26);
}

// Default brings back the model's download mode, switch and table (the
// pairs of the faces this system has).
TEST_F(FontDialog, DefaultRestoresTheModelsTable) {
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(sheet_->context());
  d().nTTFont = def->nTTFont ? 0 : 1;
  d().SubFontEntryNum = 0;
  std::memset(d().SubTTFontName, 0, sizeof d().SubTTFontName);
  std::vector<std::string> faces;
  Run([&](HWND w) {
    for (int i = 0; i < Rows(w); ++i) faces.push_back(vlmtest::U8(Face(w, i)));
    VlmClickDlgItem(w, ctl::kDefaultButton);
    EXPECT_EQ(IsDlgButtonChecked(w, ctl::kFontSubstituteCheck) == BST_CHECKED, def->nTTFont == 0);
    VlmClickDlgItem(w, IDOK);
  });
  EXPECT_EQ(d().nTTFont, def->nTTFont);
  EXPECT_EQ(d().nFontDownLoad, def->nFontDownLoad);
  int restored = 0;
  for (int k = 0; k < def->SubFontEntryNum; ++k) {
    if (std::find(faces.begin(), faces.end(), Name(def->SubTTFontName[k])) == faces.end()) continue;
    bool found = false;
    for (int j = 0; j < d().SubFontEntryNum; ++j)
      found |= Name(d().SubTTFontName[j]) == Name(def->SubTTFontName[k]) &&
               Name(d().SubPrnFontName[j]) == Name(def->SubPrnFontName[k]);
    EXPECT_TRUE(found) << Name(def->SubTTFontName[k]);
    ++restored;
  }
  EXPECT_GT(restored, 0) << "the sample model pairs faces this system has";
}

// The model's rules judge a new download mode: a refused mode (101) and a
// declined change of another setting (100) put the mode back, an accepted
// one (199) keeps it with the change the rules made.
TEST_F(FontDialog, RulesJudgeTheDownloadMode) {
  // Each rule goes in among the sample's rules of its kind.
  const std::string rules = pagetest::SiblingRules({{"# ---- forcing rules", R"(rule forcing
  subject Resolution
  target Resolution = Reso1200
  if FontDownload = FontDL_Bitmap
  action message 200
end
)"},
                                                    {"# ---- marking rules", R"(rule marking
  subject FontDownload
  target FontDownload = FontDL_Bitmap
  if Copies > 1
  action mark 200
  action icon 400
end
)"}});
  ASSERT_FALSE(rules.empty());
  LoadConstraintTablesFromPath(vlmtest::U16(rules).c_str(), GetConstraintHeader());
  FreeRuleItemMap();
  BuildRuleItemMap(GetConstraintRules(), LONG(GetConstraintRuleCount()), GetSettingItemTable(),
                   GetDeviceDescription(), GetDeviceOptionTable());
  struct Case {
    const char* what;
    WORD copies;
    int answer;  // to the rules' question; 0: none asked
    BYTE mode;
    BYTE resolution;
  } cases[] = {
      {"refused: the mode is marked", 2, 0, 1, 0},
      {"the forced resolution declined", 1, IDNO, 1, 0},
      {"the forced resolution accepted", 1, IDYES, 2, 1},
  };
  for (const Case& c : cases) {
    d().nFontDownLoad = 1;
    d().byResolution = 0;
    d().nCopies = c.copies;
    VlmResetMessageBoxes();
    if (c.answer) VlmQueueMessageBoxAnswer(c.answer);
    Run([&](HWND w) {
      VlmSelectItemByText(GetDlgItem(w, ctl::kFontDownloadList), u"Bitmap");
      WCHAR shown[32] = {};
      GetDlgItemTextW(w, ctl::kFontDownloadList, shown, 32);
      EXPECT_EQ(std::u16string(shown), c.mode == 2 ? u"Bitmap" : u"Outline") << c.what;
      VlmClickDlgItem(w, IDOK);
    });
    EXPECT_EQ(d().nFontDownLoad, c.mode) << c.what;
    EXPECT_EQ(d().byResolution, c.resolution) << c.what;
    EXPECT_EQ(VlmMessageBoxCount(), 1u) << c.what << ": the warning or the question";
  }
}

// A plug-in host's sheet: only the download mode and the switch, the buttons
// moved up to where the table began; the choices reach the host's items.
TEST(FontDialogPlugin, OffersModeAndSwitchAndTellsTheHost) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  constexpr ULONG_PTR kDownloadItem = 459;
  for (DWORD flags : {DWORD(0), kSheetFlagNoPermission}) {
    sheettest::DocPluginFixture host(flags);
    host.host.uips.hPrinter = printer;
    std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
    host.doc->devOption = *GetDevOptionTemplate();
    host.host.items[0].pName = reinterpret_cast<LPWSTR>(kDownloadItem);
    host.host.items[2].DMPubID = 8;  // the TrueType item
    host.host.items[2].Sel = -1;
    OEMDEV& d = host.host.hostOemdev;
    d.nFontDownLoad = 1;
    d.nTTFont = 0;
    OEMDEV before{};
    RECT frame{}, frameBefore{}, okPlace{}, okBefore{};
    const bool editable = flags == 0;
    INT_PTR answer = 0;
    pagetest::InModal([&] { answer = Popup_FontSettingDlg(nullptr, reinterpret_cast<LPARAM>(&host.page)); },
                      [&](HWND w) {
      before = d;  // after the opening check
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, ctl::kFontTableList)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, ctl::kFontPrinterList)));
      GetWindowRect(w, &frame);
      GetWindowRect(GetDlgItem(w, IDOK), &okPlace);
      HWND modes = GetDlgItem(w, ctl::kFontDownloadList);
      EXPECT_EQ(SendMessageW(modes, CB_GETCOUNT, 0, 0), 2) << "every mode of the model";
      EXPECT_EQ(IsWindowEnabled(modes) != FALSE, editable);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(w, ctl::kFontSubstituteCheck)) != FALSE, editable);
      if (!editable) {
        VlmClickDlgItem(w, IDCANCEL);
        return;
      }
      VlmSelectItemByText(modes, u"Bitmap");
      EXPECT_EQ(d.nFontDownLoad, 2);
      EXPECT_EQ(host.host.items[0].Sel, 1) << "the hidden download item takes the list's index";
      VlmClickDlgItem(w, ctl::kFontSubstituteCheck);
      EXPECT_EQ(d.nTTFont, 1);
      VlmClickDlgItem(w, IDOK);
    });
    if (!editable) {
      EXPECT_EQ(answer, IDCANCEL);
      EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);
      continue;
    }
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(host.host.items[2].Sel, 1) << "TrueType fonts are not substituted";
    EXPECT_EQ(std::memcmp(d.SubTTFontName, before.SubTTFontName, sizeof d.SubTTFontName), 0) << "no table here";
    // The same dialog on the system's own sheet, to compare the places with.
    TestSheet own(printer, {});
    pagetest::InModal([&] { Popup_FontSettingDlg(nullptr, reinterpret_cast<LPARAM>(own.context())); },
                      [&](HWND w) {
      GetWindowRect(w, &frameBefore);
      GetWindowRect(GetDlgItem(w, IDOK), &okBefore);
      RECT group{}, separator{};
      GetWindowRect(GetDlgItem(w, ctl::kFontTableGroup), &group);
      GetWindowRect(GetDlgItem(w, ctl::kFontSeparator), &separator);
      const LONG up = separator.top - group.top;
      EXPECT_GT(up, 0);
      EXPECT_EQ(okBefore.top - okPlace.top, up);
      EXPECT_EQ((frameBefore.bottom - frameBefore.top) - (frame.bottom - frame.top), up);
      VlmClickDlgItem(w, IDCANCEL);
    });
  }
  ClosePrinter(printer);
}

}  // namespace
