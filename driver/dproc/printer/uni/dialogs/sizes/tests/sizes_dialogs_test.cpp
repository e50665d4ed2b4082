// Binding Margin, Image Shift and User Defined Paper on a sheet of the
// sample model (fine units) and of a sibling measuring in whole millimetres
// with a width limit that is no whole millimetre: what each dialog shows,
// what typing and the unit switch store in both units, the range messages
// OK gives, one-sided printing, read-only sheets, and Cancel leaving the
// settings byte for byte.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "state/state.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/papers/custom_papers.h"
#include "stores/papers/papers.h"
#include "sheetui/pagekit/tests/sibling_rules.h"
#include "sheetui/popupkit/popup_kit.h"
#include "stores/sheet/sheet.h"
#include "stores/inputrules/inputrules.h"
#include "stores/uiquery/ui_query.h"

namespace {

using Step = std::function<void(HWND)>;

struct Steps {
  std::vector<Step> steps;
  size_t next = 0;
  static BOOL Run(HWND dialog, int, void* context) {
    auto* s = static_cast<Steps*>(context);
    if (s->next >= s->steps.size()) return FALSE;
    s->steps[s->next++](dialog);
    return TRUE;
  }
};

void Type(HWND dialog, int id, const char16_t* text) {
  SetWindowTextW(GetDlgItem(dialog, id), u"");
  VlmTypeText(GetDlgItem(dialog, id), text);
}
std::u16string Text(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}
void Click(HWND dialog, int id) { VlmClickDlgItem(dialog, id); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

class SizeDialogs : public ::testing::Test {
 protected:
  explicit SizeDialogs(const std::string& model = "", const std::string& rules = "") : lib_(model, "", rules) {}
  void SetUp() override { printer_ = lib_.AddPrinter(u"Sizes"); }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    ClosePrinter(printer_);
  }
  void Open(DWORD permission = 1) {
    sheet_ = std::make_unique<pagetest::TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{},
                                                   kSheetModePreferences, permission);
    prepare_(sheet_->oemdev());
    sheet_->Open();
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  // Runs the launcher with the steps; the dialog's answer.
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), std::vector<Step> steps) {
    Steps s{std::move(steps)};
    VlmResetMessageBoxes();
    VlmSetModalScript(&Steps::Run, &s);
    const INT_PTR answer = launcher(sheet_->sheet(), reinterpret_cast<LPARAM>(sheet_->context()));
    VlmSetModalScript(nullptr, nullptr);
    return answer;
  }

  pagetest::UiLibrary lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<pagetest::TestSheet> sheet_;
  std::function<void(OEMDEV&)> prepare_ = [](OEMDEV&) {};
};

// ---- Image Shift ------------------------------------------------------------------------------

TEST_F(SizeDialogs, ImageShiftRoundsBothUnitsAndNamesItsRangeInTheCaption) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 2;
    o.byImageShiftUnit = 0;
  };
  Open();
  std::u16string mmCaption, inchCaption, inchX, inchY, mmX, mmY;
  const INT_PTR answer = Run(Popup_ImageShiftDlg, {
      [&](HWND w) {
        // The model's captions carry no range; one with "[" gets it.
        SetDlgItemTextW(w, ctl::kShiftFrontGroup, u"Front Side [old]");
        Click(w, ctl::kUnitMm);
        mmCaption = Text(w, ctl::kShiftFrontGroup);
        Type(w, ctl::kShiftFrontXEdit, u"12.7");
        Type(w, ctl::kShiftFrontYEdit, u"-12.7");
        Type(w, ctl::kShiftBackXEdit, u"-3.5");
      },
      [&](HWND w) {
        Click(w, ctl::kUnitInch);
        inchCaption = Text(w, ctl::kShiftFrontGroup);
        inchX = Text(w, ctl::kShiftFrontXEdit);
        inchY = Text(w, ctl::kShiftFrontYEdit);
      },
      [&](HWND w) {
        Click(w, ctl::kUnitMm);
        mmX = Text(w, ctl::kShiftFrontXEdit);
        mmY = Text(w, ctl::kShiftFrontYEdit);
        Click(w, IDOK);
      },
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(mmCaption, u"Front Side [-500.0...+500.0mm]");
  EXPECT_EQ(inchCaption, u"Front Side [-19.68...+19.68inch]");
  EXPECT_EQ(inchX, u"0.50");
  EXPECT_EQ(inchY, u"-0.50") << "halves away from zero";
  EXPECT_EQ(mmX, u"12.7");
  EXPECT_EQ(mmY, u"-12.7");
  EXPECT_EQ(+d().nFrontImgShiftX, 127);
  EXPECT_EQ(+d().nFrontImgShiftX_Inch, 50);
  EXPECT_EQ(+d().nFrontImgShiftY, -127);
  EXPECT_EQ(+d().nFrontImgShiftY_Inch, -50);
  EXPECT_EQ(+d().nBackImgShiftX, -35) << "switching there and back loses nothing";
  EXPECT_EQ(+d().nBackImgShiftX_Inch, -14);
  EXPECT_EQ(+d().byImageShiftUnit, 0);
}

// OK names the range of the first field that fails, in the unit on show,
// and stays open; typing out of range never stores.
TEST_F(SizeDialogs, ImageShiftOkNamesTheFailingFieldsRange) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 2;
    o.byImageShiftUnit = 0;
  };
  Open();
  struct Case {
    bool inch;
    int field;
    const char16_t* text;
    std::u16string message;
  } cases[] = {
      {false, ctl::kShiftBackYEdit, u"500.1", u"Enter an image shift from -500 to 500 mm."},
      {true, ctl::kShiftFrontYEdit, u"-19.69", u"Enter an image shift from -19.68 to 19.68 inches."},
      {false, ctl::kShiftFrontXEdit, u"", u"Enter an image shift from -500 to 500 mm."},
  };
  for (const Case& c : cases) {
    const OEMDEV before = d();
    HWND focus = nullptr;
    const INT_PTR answer = Run(Popup_ImageShiftDlg, {
        [&](HWND w) {
          if (c.inch) Click(w, ctl::kUnitInch);
          Type(w, c.field, c.text);
          Click(w, IDOK);
          focus = GetFocus() == GetDlgItem(w, c.field) ? GetFocus() : nullptr;
        },
        [&](HWND w) { Click(w, IDCANCEL); },
    });
    EXPECT_EQ(answer, IDCANCEL) << "the dialog stayed open after OK";
    ASSERT_EQ(pagetest::Boxes().size(), 1u) << vlmtest::U8(c.message);
    EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\n" + c.message);
    EXPECT_NE(focus, nullptr) << vlmtest::U8(c.message);
    EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0) << "Cancel leaves the settings as they were";
  }
}

TEST_F(SizeDialogs, OneSidedImageShiftLeavesTheBackSideAlone) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 1;
    o.byImageShiftUnit = 0;
    o.nBackImgShiftX = 33;
  };
  Open();
  bool backEnabled = true;
  const INT_PTR answer = Run(Popup_ImageShiftDlg, {[&](HWND w) {
    backEnabled = Enabled(w, ctl::kShiftBackXEdit) || Enabled(w, ctl::kShiftBackGroup);
    SetDlgItemTextW(w, ctl::kShiftBackXEdit, u"");  // whatever the back edits hold
    Type(w, ctl::kShiftFrontYEdit, u"2.5");
    Click(w, IDOK);
  }});
  EXPECT_FALSE(backEnabled);
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(+d().nFrontImgShiftY, 25);
  EXPECT_EQ(+d().nBackImgShiftX, 33);
}

// The spins step in the unit on show and write the edit in its format;
// the step is stored like typing.
TEST_F(SizeDialogs, SpinsStepInTheDisplayUnit) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 2;
    o.byImageShiftUnit = 1;
    o.nFrontImgShiftX = 127;
    o.nFrontImgShiftX_Inch = 50;
    o.byUnitInUserDefPaper = 1;
    o.sizInUserDefPaperMM = {2100, 2970};
    o.sizInUserDefPaperIN = {8268, 11693};
  };
  Open();
  std::u16string shift, width;
  EXPECT_EQ(Run(Popup_ImageShiftDlg, {[&](HWND w) {
              VlmClickUpDown(GetDlgItem(w, ctl::kShiftFrontXSpin), TRUE);
              shift = Text(w, ctl::kShiftFrontXEdit);
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(shift, u"0.51");
  EXPECT_EQ(+d().nFrontImgShiftX_Inch, 51);
  EXPECT_EQ(+d().nFrontImgShiftX, 130);
  EXPECT_EQ(Run(Popup_UserDefinedPaperDlg, {[&](HWND w) {
              VlmClickUpDown(GetDlgItem(w, ctl::kUserWidthSpin), FALSE);
              width = Text(w, ctl::kUserWidthEdit);
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(width, u"8.267");
  EXPECT_EQ(+d().sizInUserDefPaperIN.cx, 8267);
  EXPECT_EQ(+d().sizInUserDefPaperMM.cx, 2100);
}

// ---- Binding Margin ---------------------------------------------------------------------------

TEST_F(SizeDialogs, OneSidedBindingMarginOpensWithTheBackEqualToTheFront) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 1;
    o.byBindingUnit = 0;
    o.nBindingUp = 7;
    o.nBindingUp_Inch = 28;
    o.nBindingDown = 20;
    o.bBindingSame = 0;
  };
  Open();
  bool same = false, sameEnabled = true, backEnabled = true;
  std::u16string back, frontRange;
  const INT_PTR answer = Run(Popup_BindingMarginDlg, {[&](HWND w) {
    same = Checked(w, ctl::kBindSameAsFront);
    sameEnabled = Enabled(w, ctl::kBindSameAsFront);
    backEnabled = Enabled(w, ctl::kBindBackEdit);
    back = Text(w, ctl::kBindBackEdit);
    frontRange = Text(w, ctl::kBindFrontRange);
    Type(w, ctl::kBindFrontEdit, u"12");
    Click(w, IDOK);
  }});
  EXPECT_TRUE(same);
  EXPECT_FALSE(sameEnabled);
  EXPECT_FALSE(backEnabled);
  EXPECT_EQ(back, u"7");
  EXPECT_EQ(frontRange, u"mm [0...30]");
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(+d().nBindingUp, 12);
  EXPECT_EQ(+d().nBindingUp_Inch, 47);
  EXPECT_EQ(+d().nBindingDown, 12);
  EXPECT_EQ(+d().nBindingDown_Inch, 47);
  EXPECT_EQ(+d().bBindingSame, 1);
}

// Two-sided: each side is checked against its own range, in either unit;
// inches convert to whole millimetres through the nearest tenth.
TEST_F(SizeDialogs, BindingMarginChecksEachSideAgainstItsOwnRange) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 2;
    o.byBindingUnit = 0;
    o.bBindingSame = 0;
  };
  Open();
  struct Case {
    bool inch;
    const char16_t *front, *back;
    std::u16string message;  // empty: OK closes
    SHORT up, upInch, down, downInch;
  } cases[] = {
      {false, u"31", u"5", u"Enter a binding margin from 0 to 30 mm.", 0, 0, 0, 0},
      {false, u"30", u"51", u"Enter a binding margin from 0 to 50 mm.", 0, 0, 0, 0},
      {true, u"1.19", u"0", u"Enter a binding margin from 0.00 to 1.18 inches.", 0, 0, 0, 0},
      {true, u"0.50", u"1.96", u"", 13, 50, 50, 196},
      {false, u"30", u"50", u"", 30, 118, 50, 197},
  };
  for (const Case& c : cases) {
    const INT_PTR answer = Run(Popup_BindingMarginDlg, {
        [&](HWND w) {
          Click(w, c.inch ? ctl::kUnitInch : ctl::kUnitMm);
          Type(w, ctl::kBindFrontEdit, c.front);
          Type(w, ctl::kBindBackEdit, c.back);
          Click(w, IDOK);
        },
        [&](HWND w) { Click(w, IDCANCEL); },
    });
    if (c.message.empty()) {
      EXPECT_EQ(answer, IDOK) << vlmtest::U8(c.front);
      EXPECT_TRUE(pagetest::Boxes().empty());
      EXPECT_EQ(+d().nBindingUp, c.up);
      EXPECT_EQ(+d().nBindingUp_Inch, c.upInch);
      EXPECT_EQ(+d().nBindingDown, c.down);
      EXPECT_EQ(+d().nBindingDown_Inch, c.downInch);
    } else {
      EXPECT_EQ(answer, IDCANCEL) << vlmtest::U8(c.front);
      ASSERT_EQ(pagetest::Boxes().size(), 1u) << vlmtest::U8(c.message);
      EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\n" + c.message);
    }
  }
}

// The shift-mode picture is the resource library's masked pair drawn over
// the dialog's face: the corners the figure leaves free keep the face, the
// sheet's binding strip lies on the binding edge, and Stretch draws another
// picture than Parallel.
TEST_F(SizeDialogs, BindingPictureShowsTheEdgeAndTheMode) {
  prepare_ = [](OEMDEV& o) {
    o.nDuplex = 2;
    o.bBinding = 1;
    o.nBinding = 15;  // LeftBinding
    o.nBindingMode = 0;
  };
  Open();
  auto draw = [](HWND w) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bits = CreateCompatibleBitmap(screen, 104, 40);
    HGDIOBJ old = SelectObject(dc, bits);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = ctl::kBindPicture;
    item.hwndItem = GetDlgItem(w, ctl::kBindPicture);
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 104, 40};
    SendMessageW(w, WM_DRAWITEM, ctl::kBindPicture, reinterpret_cast<LPARAM>(&item));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 104; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
  };
  std::vector<COLORREF> parallel, stretch;
  Run(Popup_BindingMarginDlg, {[&](HWND w) {
                                 parallel = draw(w);
                                 Click(w, ctl::kBindStretch);
                                 stretch = draw(w);
                               },
                               [](HWND w) { Click(w, IDCANCEL); }});
  ASSERT_EQ(parallel.size(), 104u * 40u);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(parallel[0], face);               // free corner, top left
  EXPECT_EQ(parallel[39 * 104 + 103], face);  // and bottom right
  // The left edge's hatched strip: navy and white pixels next to the frame.
  int navy = 0;
  for (int y = 5; y < 30; ++y) navy += parallel[y * 104 + 3] == RGB(0, 0, 128);
  EXPECT_GT(navy, 5);
  EXPECT_NE(parallel, stretch);
}

TEST_F(SizeDialogs, BindingMarginOnAReadOnlySheetChangesNothing) {
  Open(0);
  const OEMDEV before = d();
  std::vector<int> enabled;
  Run(Popup_BindingMarginDlg, {[&](HWND w) {
    for (int id : {ctl::kBindParallel, ctl::kBindStretch, ctl::kBindFrontEdit, ctl::kBindBackEdit, ctl::kBindSameAsFront,
                   ctl::kUnitMm, ctl::kUnitInch, ctl::kDefaultButton})
      if (Enabled(w, id)) enabled.push_back(id);
    Click(w, IDCANCEL);
  }});
  EXPECT_TRUE(enabled.empty());
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
}

TEST(BindingMarginPicture, ChosenBySheetEdgeAndMode) {
  struct Case {
    int sheet, edge;
    WORD parallel, parallelMask, stretch, stretchMask;
  } cases[] = {
      {1, 1, 1025, 1037, 1031, 1043},  {1, 16, 1025, 1037, 1031, 1043}, {1, 6, 1026, 1038, 1032, 1044},
      {1, 17, 1026, 1038, 1032, 1044}, {1, 7, 1074, 1075, 1078, 1079},  {1, 0, 1024, 1036, 1030, 1042},
      {1, 15, 1024, 1036, 1030, 1042}, {2, 2, 1029, 1041, 1035, 1047},  {2, 17, 1029, 1041, 1035, 1047},
      {2, 3, 1076, 1077, 1080, 1081},  {2, 5, 1028, 1040, 1034, 1046},  {2, 16, 1028, 1040, 1034, 1046},
      {2, 4, 1027, 1039, 1033, 1045},  {2, 1, 1027, 1039, 1033, 1045},
  };
  for (const Case& c : cases) {
    const BindingPicture p = BindingMargin_Picture(c.sheet, c.edge, 0), s = BindingMargin_Picture(c.sheet, c.edge, 1);
    EXPECT_EQ(p.image, c.parallel) << c.sheet << "/" << c.edge;
    EXPECT_EQ(p.mask, c.parallelMask) << c.sheet << "/" << c.edge;
    EXPECT_EQ(s.image, c.stretch) << c.sheet << "/" << c.edge;
    EXPECT_EQ(s.mask, c.stretchMask) << c.sheet << "/" << c.edge;
  }
}

// ---- Cancel ----------------------------------------------------------------------------------------

TEST_F(SizeDialogs, CancelLeavesTheSettingsByteForByte) {
  prepare_ = [](OEMDEV& o) { o.nDuplex = 2; };
  Open();
  const OEMDEV before = d();
  struct Case {
    INT_PTR (*launcher)(HWND, LPARAM);
    Step change;
  } cases[] = {
      {Popup_BindingMarginDlg,
       [](HWND w) {
         Click(w, ctl::kBindStretch);
         Click(w, ctl::kUnitMm);
         Type(w, ctl::kBindFrontEdit, u"9");
         Click(w, ctl::kDefaultButton);
         Type(w, ctl::kBindFrontEdit, u"3");
       }},
      {Popup_ImageShiftDlg,
       [](HWND w) {
         Click(w, ctl::kUnitInch);
         Type(w, ctl::kShiftFrontXEdit, u"1.5");
       }},
      {Popup_UserDefinedPaperDlg,
       [](HWND w) {
         Click(w, ctl::kUnitInch);
         Type(w, ctl::kUserWidthEdit, u"9");
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.launcher, {c.change, [](HWND w) { Click(w, IDCANCEL); }}), IDCANCEL);
    EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  }
}

// The size popups keep what every popup keeps where the kit keeps it: the
// tooltip window the rules report to in the popup's slot, the settings at
// open in the sheet's save area.
TEST_F(SizeDialogs, ThePopupsKeepTheirTooltipAndSaveAreaInTheKit) {
  prepare_ = [](OEMDEV& o) { o.nDuplex = 2; };
  Open();
  const struct {
    INT_PTR (*launcher)(HWND, LPARAM);
    bool tooltip;
  } cases[] = {{Popup_BindingMarginDlg, true}, {Popup_ImageShiftDlg, true}, {Popup_UserDefinedPaperDlg, false}};
  for (const auto& c : cases) {
    bool tooltip = !c.tooltip, saved = false;
    Run(c.launcher, {[&](HWND w) {
      tooltip = PopupKit_Tooltip(w) != nullptr;
      const OEMDEV* area = Sheet_GetSavedOEMDEV(sheet_->context());
      saved = area && std::memcmp(area, &d(), sizeof(OEMDEV)) == 0;
      Click(w, IDCANCEL);
    }});
    EXPECT_EQ(tooltip, c.tooltip);
    EXPECT_TRUE(saved);
  }
}

// ---- User Defined Paper, fine units -------------------------------------------------------------

TEST_F(SizeDialogs, UserPaperInThousandthsOfAnInch) {
  prepare_ = [](OEMDEV& o) { o.byUnitInUserDefPaper = 0; };
  Open();
  std::u16string width, length, mmLabel;
  const INT_PTR answer = Run(Popup_UserDefinedPaperDlg, {[&](HWND w) {
    mmLabel = Text(w, ctl::kUserWidthRange);
    Click(w, ctl::kUnitInch);
    width = Text(w, ctl::kUserWidthRange);
    length = Text(w, ctl::kUserLengthRange);
    Type(w, ctl::kUserWidthEdit, u"8");
    Type(w, ctl::kUserLengthEdit, u"10.5");
    Click(w, IDOK);
  }});
  EXPECT_EQ(mmLabel, u"mm [90.0...297.0]");
  EXPECT_EQ(width, u"inch [3.544...11.692]");
  EXPECT_EQ(length, u"inch [5.000...47.244]");
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(+d().byUnitInUserDefPaper, 1);
  EXPECT_EQ(+d().sizInUserDefPaperMM.cx, 2032);
  EXPECT_EQ(+d().sizInUserDefPaperMM.cy, 2667);
  EXPECT_EQ(+d().sizInUserDefPaperIN.cx, 8000);
  EXPECT_EQ(+d().sizInUserDefPaperIN.cy, 10500);
}

// The output size of zoomed printing is the other group of fields.
TEST_F(SizeDialogs, UserPaperForTheOutputSizeWritesTheOutputFields) {
  prepare_ = [](OEMDEV& o) { o.byUnitOutUserDefPaper = 0; };
  Open();
  const OEMDEV before = d();
  Sheet_GetWorkArea(sheet_->context())->uUiFlags |= kUiFlagPaperPopupA;
  EXPECT_EQ(Run(Popup_UserDefinedPaperDlg, {[](HWND w) {
              Type(w, ctl::kUserWidthEdit, u"150.5");
              Click(w, IDOK);
            }}),
            IDOK);
  Sheet_GetWorkArea(sheet_->context())->uUiFlags &= ~kUiFlagPaperPopupA;
  EXPECT_EQ(+d().sizOutUserDefPaperMM.cx, 1505);
  EXPECT_EQ(+d().sizOutUserDefPaperIN.cx, 5925);
  EXPECT_EQ(std::memcmp(&before.sizInUserDefPaperMM, &d().sizInUserDefPaperMM, sizeof before.sizInUserDefPaperMM), 0);
}

// A long paper narrower than long paper may be: Yes takes the narrowest
// width, No keeps the dialog open.
TEST_F(SizeDialogs, UserPaperOffersTheLongPaperWidth) {
  prepare_ = [](OEMDEV& o) { o.byUnitInUserDefPaper = 0; };
  Open();
  for (int button : {IDNO, IDYES}) {
    const INT_PTR answer = Run(Popup_UserDefinedPaperDlg, {
        [&](HWND w) {
          Type(w, ctl::kUserWidthEdit, u"150");
          Type(w, ctl::kUserLengthEdit, u"600");
          VlmQueueMessageBoxAnswer(button);
          Click(w, IDOK);
        },
        [](HWND w) { Click(w, IDCANCEL); },
    });
    ASSERT_EQ(pagetest::Boxes().size(), 1u);
    EXPECT_NE(pagetest::Boxes()[0].find(u"narrowest long paper"), std::u16string::npos);
    if (button == IDYES) {
      EXPECT_EQ(answer, IDOK);
      EXPECT_EQ(+d().sizInUserDefPaperMM.cx, 2100);
      EXPECT_EQ(+d().sizInUserDefPaperIN.cx, 8268);
      EXPECT_EQ(+d().sizInUserDefPaperMM.cy, 6000);
    } else {
      EXPECT_EQ(answer, IDCANCEL);
    }
  }
}

// This model feeds paper only the long way: a size shorter than it is wide
// is refused at OK in either unit (the numbers shown decide), the dialog
// stays with the width focused and nothing is stored; a square is fine.
TEST_F(SizeDialogs, UserPaperShorterThanWideIsRefused) {
  struct Case {
    int unit;
    const char16_t *width, *length;
    bool refused;
  } cases[] = {
      {ctl::kUnitMm, u"200", u"150", true},
      {ctl::kUnitInch, u"8", u"7.99", true},
      {ctl::kUnitMm, u"150", u"150", false},
      {ctl::kUnitInch, u"6", u"6", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.width) + " x " + vlmtest::U8(c.length));
    Open();
    const OEMDEV before = d();
    HWND focused = nullptr, width = nullptr;
    const INT_PTR answer = Run(Popup_UserDefinedPaperDlg, {
        [&](HWND w) {
          Click(w, c.unit);
          Type(w, ctl::kUserWidthEdit, c.width);
          Type(w, ctl::kUserLengthEdit, c.length);
          Click(w, IDOK);
          focused = GetFocus();
          width = GetDlgItem(w, ctl::kUserWidthEdit);
        },
        [](HWND w) { Click(w, IDCANCEL); },
    });
    if (c.refused) {
      EXPECT_EQ(answer, IDCANCEL) << "the dialog stayed open";
      ASSERT_EQ(pagetest::Boxes().size(), 1u);
      EXPECT_EQ(pagetest::Boxes()[0],
                u"A custom paper may not be shorter than it is wide. Enter a length at least as large as the width.");
      EXPECT_EQ(focused, width);
      EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
    } else {
      EXPECT_EQ(answer, IDOK);
      EXPECT_TRUE(pagetest::Boxes().empty());
      EXPECT_EQ(+d().sizInUserDefPaperMM.cx, +d().sizInUserDefPaperMM.cy);
    }
    sheet_.reset();
  }
}

// ---- User Defined Paper in the model's words ------------------------------------------------------

class LocalisedPaper : public SizeDialogs {
 protected:
  LocalisedPaper()
      : SizeDialogs(pagetest::SiblingModel({{"entry Dlg_SetNupStyle elements\n",
                                             "entry Dlg_UserPaper elements\n"
                                             "  Dlg_UserPaper \"Custom Size\"\n"
                                             "  UserPaper_Width \"Paper width\"\n"
                                             "  UserPaper_Length \"Paper length\"\n"
                                             "  UserPaper_Unit \"Units\"\n"
                                             "  UserPaper_Inch \"Inches\"\n"
                                             "end\n"
                                             "entry Dlg_SetNupStyle elements\n"}})) {}
};

// The section's texts reach the dialog; a key it lacks keeps the template's text.
TEST_F(LocalisedPaper, TheDialogShowsTheModelsTexts) {
  Open();
  std::u16string caption, width, length, unit, mm, inch;
  Run(Popup_UserDefinedPaperDlg, {[&](HWND w) {
    WCHAR text[128] = {};
    GetWindowTextW(w, text, 128);
    caption = text;
    width = Text(w, ctl::kUserWidthLabel);
    length = Text(w, ctl::kUserLengthLabel);
    unit = Text(w, ctl::kUnitGroup);
    mm = Text(w, ctl::kUnitMm);
    inch = Text(w, ctl::kUnitInch);
    Click(w, IDCANCEL);
  }});
  EXPECT_EQ(caption, u"Custom Size");
  EXPECT_EQ(width, u"Paper width");
  EXPECT_EQ(length, u"Paper length");
  EXPECT_EQ(unit, u"Units");
  EXPECT_EQ(mm, u"mm");
  EXPECT_EQ(inch, u"Inches");
}

// ---- User Defined Paper, whole millimetres -------------------------------------------------------

class WholeMmPaper : public SizeDialogs {
 protected:
  WholeMmPaper()
      : SizeDialogs(pagetest::SiblingModel({{"FigureType = MFP", "FigureType = PRN"},
                                            {"range min=900 max=2970 default=2100", "range min=1394 max=2970 default=2100"}})) {}
};

TEST_F(WholeMmPaper, TheRoundedLimitMeansTheLimitAndOkNamesBoth) {
  prepare_ = [](OEMDEV& o) {
    o.byUnitInUserDefPaper = 0;
    o.sizInUserDefPaperMM = {2100, 2970};
  };
  Open();
  std::u16string label;
  SHORT after139 = 0, after138 = 0;
  const INT_PTR answer = Run(Popup_UserDefinedPaperDlg, {
      [&](HWND w) {
        label = Text(w, ctl::kUserWidthRange);
        Type(w, ctl::kUserWidthEdit, u"139");
        after139 = d().sizInUserDefPaperMM.cx;
        Type(w, ctl::kUserWidthEdit, u"138");
        after138 = d().sizInUserDefPaperMM.cx;
        Click(w, IDOK);
      },
      [](HWND w) { Click(w, IDCANCEL); },
  });
  EXPECT_EQ(label, u"mm [139...297]");
  EXPECT_EQ(after139, 1394) << "139 shows the minimum 139.4 and stores it exactly";
  EXPECT_EQ(after138, 1394) << "out of range: not stored while typing";
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(pagetest::Boxes().size(), 1u);
  EXPECT_EQ(pagetest::Boxes()[0], u"The value is out of range.\nEnter a width from 139(139.4) to 297 mm.");
}

// Hundredths of an inch do not name every tenth of a millimetre: OK without
// typing keeps the stored millimetres; a switch there and back keeps both.
TEST_F(WholeMmPaper, InchesWithoutTypingKeepTheExactMillimetres) {
  prepare_ = [](OEMDEV& o) {
    o.byUnitInUserDefPaper = 1;
    o.sizInUserDefPaperMM = {2100, 2970};
    o.sizInUserDefPaperIN = {827, 1169};
  };
  Open();
  std::u16string shown;
  EXPECT_EQ(Run(Popup_UserDefinedPaperDlg, {[&](HWND w) {
              shown = Text(w, ctl::kUserWidthEdit);
              Click(w, ctl::kUnitMm);
              Click(w, ctl::kUnitInch);
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(shown, u"8.27");
  EXPECT_EQ(+d().sizInUserDefPaperMM.cx, 2100) << "8.27 in would give 210.1 mm";
  EXPECT_EQ(+d().sizInUserDefPaperMM.cy, 2970);
  EXPECT_EQ(+d().sizInUserDefPaperIN.cx, 827);
  EXPECT_EQ(+d().byUnitInUserDefPaper, 1);
  // Typed, the inch text is what counts.
  EXPECT_EQ(Run(Popup_UserDefinedPaperDlg, {[](HWND w) {
              Type(w, ctl::kUserWidthEdit, u"8.27");
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(+d().sizInUserDefPaperMM.cx, 2101);
}

// ---- Custom Paper Setting -------------------------------------------------------------------------

CustomPaperEntry Paper(const char16_t* name, WORD id, LONG width, LONG length) {
  CustomPaperEntry e{};
  lstrcpynW(e.name, name, 36);
  e.width = width;
  e.length = length;
  e.printableRight = width;
  e.printableBottom = length;
  e.paperId = id;
  return e;
}

class CustomPapers : public SizeDialogs {
 protected:
  explicit CustomPapers(const std::string& rules = "", const std::string& model = "") : SizeDialogs(model, rules) {}
  void Store(const std::vector<CustomPaperEntry>& rows) {
    const CustomPaperData record = CustomPaper_Record(rows);
    ASSERT_TRUE(SetCustomPaperData(printer_, &record));
  }
  CustomPaperData Stored() {
    CustomPaperData record{};
    GetCustomPaperData(printer_, &record);
    return record;
  }
  LONG FormWidth(const char16_t* name) {
    std::u16string n(name);
    DWORD needed = 0;
    GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!needed || !GetFormW(printer_, n.data(), 1, buffer.data(), needed, &needed)) return 0;
    return reinterpret_cast<FORM_INFO_1W*>(buffer.data())->Size.cx;
  }
  // The size range as the dialog offers it, in millimetres and in inches,
  // and what OK makes of a paper 210 x 500 mm typed in `inch` or not: the
  // boxes shown and the length stored.
  struct Offered {
    std::u16string mm[2], inch[2];  // width, length labels
    std::vector<std::u16string> boxes;
    LONG storedLength = 0;
  };
  Offered Offer(bool inch) {
    Store({Paper(u"Card", 512, 100000, 150000)});
    Open();
    Offered o;
    Run(Popup_CustomPaperDlg, {
        [&](HWND w) {
          Click(w, ctl::kUnitMm);
          o.mm[0] = Text(w, ctl::kCustomWidthRange);
          o.mm[1] = Text(w, ctl::kCustomLengthRange);
          Click(w, ctl::kUnitInch);
          o.inch[0] = Text(w, ctl::kCustomWidthRange);
          o.inch[1] = Text(w, ctl::kCustomLengthRange);
          if (!inch) Click(w, ctl::kUnitMm);
          Type(w, ctl::kCustomWidth, inch ? u"8.268" : u"210");
          Type(w, ctl::kCustomLength, inch ? u"19.685" : u"500");
          Click(w, IDOK);
        },
        [](HWND w) { Click(w, IDCANCEL); },
    });
    o.boxes = pagetest::Boxes();
    o.storedLength = Stored().entries[0].length;
    sheet_.reset();
    return o;
  }
};

// An empty list: nothing to edit; Add makes the first paper with id 512 and
// the default size, OK stores it and registers its form.
TEST_F(CustomPapers, TheFirstPaperOfAnEmptyList) {
  Open();
  bool nameEnabled = true, deleteEnabled = true, okWithoutName = true, inchTicked = false, inchAdded = false;
  std::u16string widthRange, lengthRange, addedRange;
  const INT_PTR answer = Run(Popup_CustomPaperDlg, {[&](HWND w) {
    widthRange = Text(w, ctl::kCustomWidthRange);
    lengthRange = Text(w, ctl::kCustomLengthRange);
    inchTicked = IsDlgButtonChecked(w, ctl::kUnitInch) == BST_CHECKED &&
                 IsDlgButtonChecked(w, ctl::kUnitMm) == BST_UNCHECKED;
    nameEnabled = Enabled(w, ctl::kCustomName);
    deleteEnabled = Enabled(w, ctl::kCustomDelete);
    Click(w, ctl::kCustomAdd);
    inchAdded = IsDlgButtonChecked(w, ctl::kUnitInch) == BST_CHECKED;
    addedRange = Text(w, ctl::kCustomWidthRange);
    okWithoutName = Enabled(w, IDOK);
    Click(w, ctl::kUnitMm);
    Type(w, ctl::kCustomName, u"Postcard");
    Type(w, ctl::kCustomWidth, u"100");
    Type(w, ctl::kCustomLength, u"148");
    Click(w, IDOK);
  }});
  EXPECT_FALSE(nameEnabled);
  EXPECT_FALSE(deleteEnabled);
  EXPECT_FALSE(okWithoutName) << "a paper without a name cannot be stored";
  // With nothing chosen the labels give the model's range, not the
  // template's, in the unit shown ticked that Add then edits in (the user's
  // measurement system's).
  const bool inch = IsUserMeasureInch() != FALSE;
  EXPECT_EQ(widthRange, inch ? u"inch [3.544...11.692]" : u"mm [90.0...297.0]");
  EXPECT_EQ(lengthRange, inch ? u"inch [5.000...47.244]" : u"mm [127.0...1200.0]");
  EXPECT_EQ(inchTicked, inch);
  EXPECT_EQ(inchAdded, inch);
  EXPECT_EQ(addedRange, widthRange);
  EXPECT_EQ(answer, IDOK);
  const CustomPaperData stored = Stored();
  ASSERT_EQ(+stored.count, 1);
  EXPECT_EQ(+stored.entries[0].paperId, 512);
  EXPECT_EQ(+stored.entries[0].width, 100000);
  EXPECT_EQ(+stored.entries[0].length, 148000);
  EXPECT_EQ(+stored.entries[0].unit, 0);
  EXPECT_EQ(FormWidth(u"Postcard"), 100000);
}

// Ten papers: Add is off and the stop icon shows; a delete brings Add back
// and the next paper takes the freed id.
TEST_F(CustomPapers, TenPapersAndTheFreedId) {
  std::vector<CustomPaperEntry> rows;
  for (WORD i = 0; i < 10; ++i) rows.push_back(Paper((u"P" + std::u16string(1, char16_t(u'0' + i))).c_str(), WORD(512 + i), 100000, 150000));
  Store(rows);
  Open();
  bool addWhenFull = true, iconWhenFull = false, addAfterDelete = false;
  const INT_PTR answer = Run(Popup_CustomPaperDlg, {[&](HWND w) {
    addWhenFull = Enabled(w, ctl::kCustomAdd);
    iconWhenFull = IsWindowVisible(GetDlgItem(w, ctl::kCustomStopIcon)) != FALSE;
    VlmSelectItem(GetDlgItem(w, ctl::kCustomList), 3);
    VlmQueueMessageBoxAnswer(IDYES);
    Click(w, ctl::kCustomDelete);
    addAfterDelete = Enabled(w, ctl::kCustomAdd);
    Click(w, ctl::kCustomAdd);
    Type(w, ctl::kCustomName, u"New");
    Click(w, IDOK);
  }});
  EXPECT_FALSE(addWhenFull);
  EXPECT_TRUE(iconWhenFull);
  EXPECT_TRUE(addAfterDelete);
  EXPECT_EQ(answer, IDOK);
  const CustomPaperData stored = Stored();
  ASSERT_EQ(+stored.count, 10);
  EXPECT_EQ(vlmtest::U8(stored.entries[9].name), "New");
  EXPECT_EQ(+stored.entries[9].paperId, 515) << "the id of the deleted P3";
}

// The sheet's working list, which the rules and hints count papers by,
// follows Add and Delete while the dialog is open; Cancel puts it back as it
// was and OK leaves it as stored.
TEST_F(CustomPapers, TheSheetsWorkingListFollowsTheRows) {
  std::vector<CustomPaperEntry> rows;
  for (WORD i = 0; i < 9; ++i) rows.push_back(Paper((u"P" + std::u16string(1, char16_t(u'0' + i))).c_str(), WORD(512 + i), 100000, 150000));
  Store(rows);
  Open();
  const CustomPaperData& working = Sheet_GetWorkArea(sheet_->context())->CustomPaperData;
  for (const int button : {IDCANCEL, IDOK}) {
    WORD afterAdd = 0, afterDelete = 0;
    EXPECT_EQ(Run(Popup_CustomPaperDlg, {[&](HWND w) {
                Click(w, ctl::kCustomAdd);
                Type(w, ctl::kCustomName, u"Tenth");
                afterAdd = working.count;
                VlmSelectItem(GetDlgItem(w, ctl::kCustomList), 0);
                VlmQueueMessageBoxAnswer(IDYES);
                Click(w, ctl::kCustomDelete);
                afterDelete = working.count;
                Click(w, button);
              }}),
              button);
    EXPECT_EQ(afterAdd, 10);
    EXPECT_EQ(afterDelete, 9);
    const CustomPaperData stored = Stored();
    EXPECT_EQ(std::memcmp(&working, &stored, sizeof stored), 0) << (button == IDOK ? "as stored" : "as at open");
  }
}

// A name some other paper or form has is refused with its message; a paper
// keeps its own name.
TEST_F(CustomPapers, NamesOfPapersAndFormsAreRefused) {
  Store({Paper(u"Card", 512, 100000, 150000)});
  Open();
  struct Case {
    const char16_t* name;
    bool refused;
  } cases[] = {{u"Letter", true}, {u"A4 (210 x 297 mm)", true}, {u"CARD", false}};
  for (const Case& c : cases) {
    const INT_PTR answer = Run(Popup_CustomPaperDlg, {
        [&](HWND w) {
          Type(w, ctl::kCustomName, c.name);
          Click(w, IDOK);
        },
        [](HWND w) { Click(w, IDCANCEL); },
    });
    EXPECT_EQ(answer, c.refused ? IDCANCEL : IDOK) << vlmtest::U8(c.name);
    if (c.refused) {
      ASSERT_EQ(pagetest::Boxes().size(), 1u);
      EXPECT_EQ(pagetest::Boxes()[0], u"The name " + std::u16string(c.name) + u" is already used by a paper. Enter another name.");
    }
  }
}

// The size rules of an entry at OK: never shorter than wide on this model,
// and a long paper narrower than long paper may be takes the width limit
// only when the user says so; a refusal keeps the dialog open and stores
// nothing.
TEST_F(CustomPapers, ShorterThanWideAndLongPapersAreCheckedAtOk) {
  struct Case {
    const char16_t *width, *length;
    int answer;  // to the long paper question; 0 when none is asked
    const char16_t* box;
    LONG storedWidth, storedLength;  // 0: the dialog stayed open
  } cases[] = {
      {u"200", u"150", 0, u"A custom paper may not be shorter than it is wide.", 0, 0},
      {u"150", u"600", IDNO, u"narrowest long paper", 0, 0},
      {u"150", u"600", IDYES, u"narrowest long paper", 210000, 600000},
      {u"100", u"148", 0, nullptr, 100000, 148000},
      {u"150", u"150", 0, nullptr, 150000, 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.width) + " x " + vlmtest::U8(c.length));
    Store({Paper(u"Card", 512, 100000, 150000)});
    Open();
    const INT_PTR answer = Run(Popup_CustomPaperDlg, {
        [&](HWND w) {
          Click(w, ctl::kUnitMm);
          Type(w, ctl::kCustomWidth, c.width);
          Type(w, ctl::kCustomLength, c.length);
          if (c.answer) VlmQueueMessageBoxAnswer(c.answer);
          Click(w, IDOK);
        },
        [](HWND w) { Click(w, IDCANCEL); },
    });
    const CustomPaperData stored = Stored();
    if (c.box) {
      ASSERT_EQ(pagetest::Boxes().size(), 1u);
      EXPECT_NE(pagetest::Boxes()[0].find(c.box), std::u16string::npos) << vlmtest::U8(pagetest::Boxes()[0]);
    } else {
      EXPECT_TRUE(pagetest::Boxes().empty());
    }
    EXPECT_EQ(answer, c.storedWidth ? IDOK : IDCANCEL);
    EXPECT_EQ(+stored.entries[0].width, c.storedWidth ? c.storedWidth : 100000);
    EXPECT_EQ(+stored.entries[0].length, c.storedLength ? c.storedLength : 150000);
    sheet_.reset();
  }
}

// A list that cannot be written: the user hears of it, the dialog stays,
// the forms and the stored list stay; Cancel after deletions writes nothing.
TEST_F(CustomPapers, AFailedWriteAndCancelLoseNothing) {
  Store({Paper(u"Card", 512, 100000, 150000), Paper(u"Big", 513, 200000, 300000)});
  Open();
  ASSERT_TRUE(CustomPaper_Store(printer_, {}, {Paper(u"Card", 512, 100000, 150000), Paper(u"Big", 513, 200000, 300000)},
                                FALSE, nullptr));
  const CustomPaperData before = Stored();
  int calls = 0;
  const INT_PTR answer = Run(Popup_CustomPaperDlg, {
      [&](HWND w) {
        VlmQueueMessageBoxAnswer(IDYES);
        Click(w, ctl::kCustomDelete);
        const VlmPrinterDataFault fault{0, ERROR_DISK_FULL};
        VlmSetPrinterDataFault(&fault);
        Click(w, IDOK);
        VlmSetPrinterDataFault(nullptr);
      },
      [&](HWND w) {
        ++calls;
        Click(w, IDCANCEL);
      },
  });
  EXPECT_EQ(calls, 1) << "the dialog stayed open after the failed OK";
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(pagetest::Boxes().size(), 2u);
  EXPECT_EQ(pagetest::Boxes()[1],
            u"The custom papers could not be stored. Try again, or press Cancel to leave them as they were.");
  const CustomPaperData after = Stored();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(FormWidth(u"Card"), 100000);
  EXPECT_EQ(FormWidth(u"Big"), 200000);
}

// The sample offers long papers: the length runs to 1200 mm.
TEST_F(CustomPapers, TheSizeRangeOfTheModel) {
  for (const bool inch : {false, true}) {
    SCOPED_TRACE(inch ? "inch" : "mm");
    const Offered o = Offer(inch);
    EXPECT_EQ(o.mm[0], u"mm [90.0...297.0]");
    EXPECT_EQ(o.mm[1], u"mm [127.0...1200.0]");
    EXPECT_EQ(o.inch[0], u"inch [3.544...11.692]");
    EXPECT_EQ(o.inch[1], u"inch [5.000...47.244]");
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(o.storedLength, inch ? 499999 : 500000);
  }
}

// The width and length edits with input rules of their own (a sibling of
// the sample): the rules' limits hold, and the length's is the longest
// ordinary custom paper, so long papers are no longer offered.
std::string SizeEditRule(const std::string& entry, const std::string& range, int lineMm, int lineInch) {
  std::string s = "entry " + entry + " none\n  " + range + " set3=104,0,6\n";
  for (int at = 112; at < 144; at += 4) s += "  at " + std::to_string(at) + " u32 0\n";
  const int tail[] = {FIELD_CHECK_RANGE, 1, 2, lineMm, lineInch, 0, 0, 0, 0, 0};
  for (int k = 0; k < 10; ++k) s += "  at " + std::to_string(144 + 4 * k) + " s32 " + std::to_string(tail[k]) + "\n";
  return s + "end";
}

class CustomPaperFieldRules : public CustomPapers {
 protected:
  CustomPaperFieldRules()
      : CustomPapers("", pagetest::SiblingModel({
                             {"entry UserPaper_Width none\n  range min=900 max=2970 default=2100\nend",
                              SizeEditRule("UserPaper_Width", "range min=900 max=2970 default=2100", 16, 17)},
                             {"entry UserPaper_Length none\n  range min=1270 max=4320 default=2970\nend",
                              SizeEditRule("UserPaper_Length", "range min=1270 max=4320 default=2970", 14, 15)},
                         })) {}
};

TEST_F(CustomPaperFieldRules, TheRulesLimitsHold) {
  ASSERT_NE(FindFieldRule(ctl::kCustomWidth), nullptr);
  ASSERT_NE(FindFieldRule(ctl::kCustomLength), nullptr);
  for (const bool inch : {false, true}) {
    SCOPED_TRACE(inch ? "inch" : "mm");
    const Offered o = Offer(inch);
    EXPECT_EQ(o.mm[0], u"mm [90.0...297.0]");
    EXPECT_EQ(o.mm[1], u"mm [127.0...432.0]");
    EXPECT_EQ(o.inch[0], u"inch [3.544...11.692]");
    EXPECT_EQ(o.inch[1], u"inch [5.000...17.007]");
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0], inch ? u"The value is out of range.\nEnter a length from 5.000 to 17.007 inches."
                               : u"The value is out of range.\nEnter a length from 127.0 to 432.0 mm.");
    EXPECT_EQ(o.storedLength, 150000) << "refused: nothing stored";
  }
}

// The sample model's rules and one more: no custom paper wider than 200 mm
// (the width is cut back once the user agrees). The dialog asks the rules
// as a change of the length, so the rule names the length too.
class CustomPaperRules : public CustomPapers {
 protected:
  CustomPaperRules() : CustomPapers(Rules()) {}
  static std::string Rules() {
    static const std::string path = pagetest::SiblingRules(
        "rule forcing\n  subject Paper_Width\n  target Paper_Width = 2000\n"
        "  if Paper_Width > 2000\n  if Paper_Length > 0\n  expr 0 1 and end\n"
        "  action message 202\nend\n");
    return path;
  }
};

// The rules see the entry's size at OK: a width they cut back is stored at
// their limit while the length the user typed stays exact; declining their
// change keeps the dialog open on the width with nothing stored.
TEST_F(CustomPaperRules, ACutBackWidthAndADeclinedChange) {
  struct Case {
    int answer;  // to the rules' question
    INT_PTR result;
    LONG width, length;  // stored, thousandths of a millimetre
  } cases[] = {
      {IDYES, IDOK, 200000, 299999},  // 11.811 in, not rounded to 299.9 mm
      {IDNO, IDCANCEL, 100000, 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
    Store({Paper(u"Card", 512, 100000, 150000)});
    Open();
    HWND focused = nullptr, width = nullptr;
    std::u16string shown;
    const INT_PTR answer = Run(Popup_CustomPaperDlg, {
        [&](HWND w) {
          Click(w, ctl::kUnitInch);
          Type(w, ctl::kCustomWidth, u"9.843");
          Type(w, ctl::kCustomLength, u"11.811");
          VlmQueueMessageBoxAnswer(c.answer);
          Click(w, IDOK);
          focused = GetFocus();
          width = GetDlgItem(w, ctl::kCustomWidth);
          shown = Text(w, ctl::kCustomWidth);
        },
        [](HWND w) { Click(w, IDCANCEL); },
    });
    ASSERT_EQ(pagetest::Boxes().size(), 1u) << "the rules asked";
    EXPECT_EQ(answer, c.result);
    const CustomPaperData stored = Stored();
    EXPECT_EQ(+stored.entries[0].width, c.width);
    EXPECT_EQ(+stored.entries[0].length, c.length);
    if (c.answer == IDNO) {
      EXPECT_EQ(focused, width);
      EXPECT_EQ(shown, u"9.843") << "what the user typed stays to be mended";
    }
    sheet_.reset();
  }
}

// ---- Paper Setting --------------------------------------------------------------------------------

// OK keeps the trays' media; OK and Cancel alike give the tray in use and
// its media type back as they were; Cancel leaves everything as it was.
TEST_F(SizeDialogs, PaperSettingKeepsTheTraysMediaAndGivesTheSourceBack) {
  prepare_ = [](OEMDEV& o) {
    o.nDefaultSource = 7;  // the automatic tray
    o.nMediaType = 256;
  };
  Open();
  const OEMDEV before = d();
  std::u16string shown;
  int rows = 0;
  EXPECT_EQ(Run(Popup_PaperSettingDlg, {[&](HWND w) {
              HWND list = GetDlgItem(w, ctl::kTrayMediaList);
              rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
              VlmSelectItem(list, 1);
              VlmSelectItemByText(GetDlgItem(w, ctl::kMediaType), u"Thick 1");
              WCHAR text[64] = {};
              LVITEMW item{};
              item.iSubItem = 1;
              item.pszText = text;
              item.cchTextMax = 64;
              SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
              shown = text;
              Click(w, IDCANCEL);
            }}),
            IDCANCEL);
  EXPECT_EQ(rows, 5) << "every listed tray but the automatic one";
  EXPECT_EQ(shown, u"Thick 1");
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_EQ(Run(Popup_PaperSettingDlg, {[&](HWND w) {
              VlmSelectItem(GetDlgItem(w, ctl::kTrayMediaList), 1);
              VlmSelectItemByText(GetDlgItem(w, ctl::kMediaType), u"Thick 1");
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(+d().PTInfoEach[1].nPaperType2, 258);
  EXPECT_EQ(+d().PTInfoEach[0].nPaperType2, +before.PTInfoEach[0].nPaperType2);
  EXPECT_EQ(+d().nDefaultSource, 7);
  EXPECT_EQ(+d().nMediaType, 256);
}

// Paper Setting opens on the tray in use; past the automatic tray and past
// a tray the rules marked, on the next tray of the model's order.
TEST_F(SizeDialogs, PaperSettingOpensOnTheTrayInUseUnlessMarked) {
  struct Case {
    SHORT inUse;
    std::vector<LONG> marked;
    SHORT opensOn;
  } cases[] = {
      {258, {}, 258},          // Tray 2
      {7, {}, 257},            // the automatic tray: Tray 1
      {258, {258}, 4},         // Tray 2 marked, Trays 3 and 4 without their feeder: the bypass tray
      {260, {260, 4}, 257},    // nothing unmarked after Tray 4: the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inUse);
    prepare_ = [&](OEMDEV& o) { o.nDefaultSource = c.inUse; };
    Open();
    std::vector<OptionRecord*> marks;
    for (OptionRecord* r = GetDeviceDescription()->InTrayList; r && r->keyword[0];
         r = const_cast<OptionRecord*>(NextOptionRow(r)))
      if (std::find(c.marked.begin(), c.marked.end(), r->id) != c.marked.end()) marks.push_back(r);
    for (OptionRecord* r : marks) r->iconShown = 1;
    SHORT shown = 0;
    EXPECT_EQ(Run(Popup_PaperSettingDlg, {[&](HWND w) {
                shown = d().nDefaultSource;
                Click(w, IDCANCEL);
              }}),
              IDCANCEL);
    for (OptionRecord* r : marks) r->iconShown = 0;
    EXPECT_EQ(shown, c.opensOn);
    EXPECT_EQ(+d().nDefaultSource, c.inUse) << "given back at the close";
    sheet_.reset();
  }
}

// ---- Paper Settings - auto tray ------------------------------------------------------------------

// OK keeps the automatic tray's media and leaves every tray's row alone;
// Cancel and Default; the combos the model's media dialog offers.
// Both paper settings take the drop-down handling every popup shares: their
// lists open with the extended interface (the arrow keys do not choose).
TEST_F(SizeDialogs, PaperSettingsTakeTheCommonDropDownHandling) {
  Open();
  for (auto popup : {Popup_PaperSettingDlg, Popup_PaperAutoTrayDlg}) {
    bool extended = false;
    EXPECT_EQ(Run(popup, {[&](HWND w) {
                extended = SendMessageW(GetDlgItem(w, ctl::kMediaType), CB_GETEXTENDEDUI, 0, 0) != 0;
                Click(w, IDCANCEL);
              }}),
              IDCANCEL);
    EXPECT_TRUE(extended);
  }
}

TEST_F(SizeDialogs, AutoTrayKeepsItsOwnMedia) {
  prepare_ = [](OEMDEV& o) { o.nDefaultSource = 7; };
  Open();
  const OEMDEV before = d();
  EXPECT_EQ(Run(Popup_PaperAutoTrayDlg, {[&](HWND w) {
              VlmSelectItemByText(GetDlgItem(w, ctl::kMediaType), u"Thick 1");
              Click(w, IDCANCEL);
            }}),
            IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  bool shown[4] = {};
  EXPECT_EQ(Run(Popup_PaperAutoTrayDlg, {[&](HWND w) {
              const int combos[] = {ctl::kMediaType, ctl::kMediaWeight, ctl::kMediaColor, ctl::kMediaHole};
              for (int i = 0; i < 4; ++i) shown[i] = IsWindowVisible(GetDlgItem(w, combos[i])) != FALSE;
              VlmSelectItemByText(GetDlgItem(w, ctl::kMediaType), u"Thick 1");
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_TRUE(shown[0] && shown[1] && shown[2] && shown[3]) << "media dialog type 1 with every media switch";
  EXPECT_EQ(+d().PTInfoAuto.nPaperType2, 258);
  EXPECT_EQ(std::memcmp(d().PTInfoEach, before.PTInfoEach, sizeof before.PTInfoEach), 0);
  EXPECT_EQ(+d().nDefaultSource, 7);
  // Default puts the default media back without asking the rules.
  EXPECT_EQ(Run(Popup_PaperAutoTrayDlg, {[&](HWND w) {
              Click(w, ctl::kDefaultButton);
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(+d().PTInfoAuto.nPaperType2, +before.PTInfoAuto.nPaperType2);
}

// While the dialog is open the rules judge the automatic tray's media even
// when the document prints from another tray; once it is closed, the media
// of the tray in use again.
TEST_F(SizeDialogs, AutoTrayMediaIsWhatTheRulesJudge) {
  Open();
  d().nDefaultSource = SHORT(d().PTInfoEach[0].nValue);
  const LONG item = FindItemByKeyword(GetSettingItemTable(), u"MediaType", nullptr, GetDeviceDescription());
  ASSERT_GE(item, 0);
  const BYTE* base = reinterpret_cast<const BYTE*>(&d());
  const void* judged = nullptr;
  EXPECT_EQ(Run(Popup_PaperAutoTrayDlg, {[&](HWND w) {
              VlmSelectItemByText(GetDlgItem(w, ctl::kMediaType), u"Thick 1");
              judged = ItemAt(item)->boundField;
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(judged, base + offsetof(OEMDEV, PTInfoAuto.nPaperType2));
  EXPECT_EQ(Run(Popup_PaperSettingDlg, {[&](HWND w) {
              VlmSelectItem(GetDlgItem(w, ctl::kTrayMediaList), 0);
              VlmSelectItemByText(GetDlgItem(w, ctl::kMediaType), u"Thick 2");
              judged = ItemAt(item)->boundField;
              Click(w, IDCANCEL);
            }}),
            IDCANCEL);
  EXPECT_EQ(judged, base + offsetof(OEMDEV, PTInfoEach[0].nPaperType2));
}

// After a refused tray change the next row change is put back once, unasked,
// unless a key was pressed in the list in between; the change after that is
// judged again. Tray 3 holds transparencies, which several uncollated copies
// cannot interleave: choosing it asks, and No refuses the change.
TEST_F(SizeDialogs, PaperSettingPutsTheChangeAfterARefusalBackOnce) {
  using Act = std::function<void(HWND list)>;
  const Act refused = [](HWND list) {
    VlmQueueMessageBoxAnswer(IDNO);
    VlmClickListViewItem(list, 2);  // Tray 3
  };
  const Act click1 = [](HWND list) { VlmClickListViewItem(list, 1); };
  const Act up = [](HWND list) {
    SetFocus(list);
    VlmPressKey(VK_UP);
  };
  const Act down = [](HWND list) {
    SetFocus(list);
    VlmPressKey(VK_DOWN);
  };
  struct Case {
    const char* name;
    std::vector<Act> acts;
    int row;             // selected at the end
    SHORT source;        // the tray the rules judged last
    size_t questions;
  } cases[] = {
      {"a click after the refusal is put back", {refused, click1}, 0, 257, 1},
      {"only once", {refused, click1, click1}, 1, 258, 1},
      {"Up lets the next click through", {refused, up, click1}, 1, 258, 1},
      {"a key that moves is judged", {refused, down}, 1, 258, 1},
      {"each refusal puts one change back", {refused, click1, refused, click1}, 0, 257, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare_ = [](OEMDEV& o) {
      o.nDefaultSource = 257;
      o.PTInfoEach[2].nPaperType2 = 261;  // Transparency
      o.bOHP = 1;
      o.bCollate = 0;
      o.nCopies = 2;
    };
    Open();
    int row = -1;
    SHORT source = 0;
    EXPECT_EQ(Run(Popup_PaperSettingDlg, {[&](HWND w) {
                HWND list = GetDlgItem(w, ctl::kTrayMediaList);
                for (const Act& act : c.acts) act(list);
                row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
                source = d().nDefaultSource;
                Click(w, IDCANCEL);
              }}),
              IDCANCEL);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(pagetest::Boxes().size(), c.questions);
    sheet_.reset();
  }
}

// A model that reports the trays' media shows, read-only in both paper
// settings popups, what the device reported when the sheet opened; without a valid answer,
// what the printer's installed options hold.
class DeviceTrayMedia : public SizeDialogs {
 protected:
  DeviceTrayMedia()
      : SizeDialogs(pagetest::SiblingModel({{"Dlg_MediaType_DevStatus = Disable", "Dlg_MediaType_DevStatus = Enable"}})) {}
};

TEST_F(DeviceTrayMedia, BothPaperSettingsShowTheAcquiredTrays) {
  for (const auto launcher : {Popup_PaperSettingDlg, Popup_PaperAutoTrayDlg})
  for (const bool acquired : {false, true}) {
    SCOPED_TRACE(std::string(launcher == Popup_PaperSettingDlg ? "trays, " : "auto tray, ") +
                 (acquired ? "acquired" : "stored"));
    Open();
    BidiInitResult& bidi = sheet_->data().bidi;
    DevOption answer = *Sheet_GetDevOption(sheet_->context());
    answer.InTrayInfo[1].trayFlag = 2;  // tray 2 holds landscape paper
    std::memcpy(bidi.devOptionHead, &answer, sizeof bidi.devOptionHead);
    bidi.valid = acquired ? 1 : 0;
    const OEMDEV before = d();
    std::u16string tray, orientation;
    bool shown = false;
    int rows = 0;
    Run(launcher, {[&](HWND w) {
          HWND list = GetDlgItem(w, ctl::kDevMediaList);
          shown = IsWindowVisible(list) != FALSE;
          rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
          WCHAR text[64] = {};
          LVITEMW item{};
          item.pszText = text;
          item.cchTextMax = 64;
          SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
          tray = text;
          item.iSubItem = 2;
          SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
          orientation = text;
          Click(w, IDCANCEL);
        }});
    EXPECT_TRUE(shown);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(tray, u"Tray 2");
    EXPECT_EQ(orientation, acquired ? u"Landscape" : u"Portrait");
    EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0) << "the document's settings stay";
  }
}

// DevStatus Copy takes, tray by tray, the media the device reported into the
// document's tray rows: a field the device left unreported (-1, or 255 for
// the holes) keeps the document's value. Both lists draw their rows
// themselves, with the titles on a header that is not a button row.
TEST_F(DeviceTrayMedia, DevStatusCopyTakesWhatTheDeviceReported) {
  Open();
  DevOption& dev = *Sheet_GetDevOption(sheet_->context());
  dev.InTrayInfo[0].mediaType = 258;   // Thick 1
  dev.InTrayInfo[0].mediaWeight = -1;  // not reported
  dev.InTrayInfo[0].prePunched = 255;  // not reported
  dev.InTrayInfo[1].mediaType = -1;
  dev.InTrayInfo[1].mediaWeight = 259;  // Heavy 1
  const OEMDEV before = d();
  std::u16string typeCell, typeCombo;
  DWORD headerStyle = HDS_BUTTONS;
  bool ownerDrawn[2] = {};
  EXPECT_EQ(Run(Popup_PaperSettingDlg, {[&](HWND w) {
              HWND trays = GetDlgItem(w, ctl::kTrayMediaList);
              for (int i = 0; i < 2; ++i)
                ownerDrawn[i] = (GetWindowLongW(GetDlgItem(w, i ? ctl::kTrayMediaList : ctl::kDevMediaList), GWL_STYLE) &
                                 LVS_OWNERDRAWFIXED) != 0;
              headerStyle = DWORD(GetWindowLongW(
                  reinterpret_cast<HWND>(SendDlgItemMessageW(w, ctl::kDevMediaList, LVM_GETHEADER, 0, 0)), GWL_STYLE));
              VlmSelectItem(trays, 0);
              Click(w, ctl::kDevStatusCopy);
              WCHAR text[64] = {};
              LVITEMW item{};
              item.iSubItem = 1;
              item.pszText = text;
              item.cchTextMax = 64;
              SendMessageW(trays, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
              typeCell = text;
              GetDlgItemTextW(w, ctl::kMediaType, text, 64);
              typeCombo = text;
              // Both lists paint through the dialog's drawing.
              SIZE size{};
              std::vector<BYTE> px(1000 * 400 * 4);
              for (HWND list : {trays, GetDlgItem(w, ctl::kDevMediaList)})
                EXPECT_TRUE(VlmPaintWindowPixels(list, px.data(), DWORD(px.size()), &size));
              Click(w, IDOK);
            }}),
            IDOK);
  EXPECT_TRUE(ownerDrawn[0] && ownerDrawn[1]);
  EXPECT_EQ(headerStyle & HDS_BUTTONS, 0u) << "the titles only name the columns";
  EXPECT_EQ(+d().PTInfoEach[0].nPaperType2, 258);
  EXPECT_EQ(+d().PTInfoEach[0].nPaperWeight, +before.PTInfoEach[0].nPaperWeight);
  EXPECT_EQ(+d().PTInfoEach[0].nPaperPrePunched, +before.PTInfoEach[0].nPaperPrePunched);
  EXPECT_EQ(+d().PTInfoEach[1].nPaperType2, +before.PTInfoEach[1].nPaperType2);
  EXPECT_EQ(+d().PTInfoEach[1].nPaperWeight, 259);
  EXPECT_EQ(typeCell, u"Thick 1") << "the row shows the copied type";
  EXPECT_EQ(typeCombo, u"Thick 1") << "and so does the selected row's combo";

  // A sheet that may not be changed offers no copy.
  sheet_->data().permission = 0;
  bool enabled = true;
  Run(Popup_PaperSettingDlg, {[&](HWND w) {
        enabled = IsWindowEnabled(GetDlgItem(w, ctl::kDevStatusCopy)) != FALSE;
        Click(w, IDCANCEL);
      }});
  EXPECT_FALSE(enabled);
}

}  // namespace
