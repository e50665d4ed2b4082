// The copy-protect editors as the Stamp page opens them on the sample model.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/copyprotect/copy_protect_editors.h"
#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "sheetui/stampedit/tests/popup_host.h"

namespace {

using namespace popuptest;

std::vector<BYTE> Bytes(const OEMDEV& d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&d);
  return std::vector<BYTE>(b, b + sizeof d);
}

bool ShownMessage(const char* text) {
  for (const std::u16string& box : pagetest::Boxes())
    if (std::string(box.begin(), box.end()).find(text) != std::string::npos) return true;
  return false;
}

std::u16string Wide(const WCHAR* text, size_t units) {
  std::u16string s(text, units);
  s.resize(std::char_traits<char16_t>::length(s.c_str()));
  return s;
}

TEST(CopyProtectTemplates, TheDriverDrawnCopyProtectHasItsOwnEditor) {
  for (const auto& [kind, tpl] : std::vector<std::pair<LONG, WORD>>{{256, 3270}, {1, 2124}, {2, 2124}}) {
    DeviceDescription d{};
    d.CopyProtect = kind;
    PopupChoice choice{};
    ASSERT_TRUE(ChoosePopup("Popup_CopyProtectEditDlg", &d, TRUE, &choice));
    EXPECT_EQ(choice.templateId, tpl);
  }
  for (const char* name : {"Prc_CopyProtectDrvEditDlgProc", "Prc_UCopyCAdjustDlgProc", "Prc_PspCAdjustDlgProc"})
    EXPECT_NE(FindPopupProc(name), PendingPopupProc) << name;
}

class DriverCopyProtect : public ::testing::Test {
 protected:
  void SetUp() override {
    OEMDEV& d = host_.oemdev();
    d.bStamp = d.bTimeDate = d.bSerialNo = d.bDistributionNumber = d.bJobNumber = 0;
  }
  PopupHost host_;
};

TEST_F(DriverCopyProtect, OpeningWithNothingToPrintTurnsTheFirstStringOnAndCancelPutsItBack) {
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  BYTE shown = 0;
  std::u16string chosen;
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Look([&](HWND d) {
                         shown = IsDlgButtonChecked(d, ctl::kCPStringCheck) == BST_CHECKED;
                         chosen = SelectedText(d, ctl::kCopyProtectString);
                       }),
                       Picture("dialog-3270-copy-protect"), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_EQ(chosen, u"COPY");
  EXPECT_EQ(Bytes(host_.oemdev()), before);
}

TEST_F(DriverCopyProtect, TheFreeTextIsAskedForAndStored) {
  bool editable = false;
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Look([](HWND d) { EXPECT_FALSE(Enabled(d, ctl::kCPFreeText)); }),
                       Select(ctl::kCopyProtectString, u"Custom"),
                       Look([&](HWND d) { editable = Enabled(d, ctl::kCPFreeText); }), Click(IDOK),
                       Type(ctl::kCPFreeText, u"Payroll only"), Click(ctl::kCPSerialCheck), Click(IDOK)}),
            IDOK);
  EXPECT_TRUE(editable);
  EXPECT_TRUE(ShownMessage("Enter the text to print")) << "an empty text is refused first";
  const OEMDEV& d = host_.oemdev();
  EXPECT_EQ(Wide(d.szCPText, 32), u"Payroll only");
  EXPECT_EQ(+d.nFixedStamp, kCopyProtectFreeTextId);
  EXPECT_EQ(+d.nStampType, 0);
  EXPECT_EQ(+d.bStamp, 1);
  EXPECT_EQ(+d.bSerialNo, 1);
}

// The free text shares the watermark text's rule: under 932 a kana counts two
// bytes of the ten, under 1252 one.
TEST(DriverCopyProtectText, FreeTextCountsTheAnsiCodePage) {
  VlmLocaleSettings saved{};
  VlmGetLocaleSettings(&saved);
  const std::u16string kana = u"\u3042\u3044\u3046\u3048\u304A\u304B";
  for (const auto& [codePage, kept] : std::vector<std::pair<UINT, std::u16string>>{{932, kana.substr(0, 5)}, {1252, kana}}) {
    VlmLocaleSettings locale = saved;
    locale.ansiCodePage = codePage;
    VlmSetLocaleSettings(&locale);
    PopupHost host(pagetest::SiblingModel(AnsiStampTextRule()));
    EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                       {Select(ctl::kCopyProtectString, u"Custom"), Type(ctl::kCPFreeText, kana.c_str()), Click(IDOK)}),
              IDOK);
    EXPECT_EQ(Wide(host.oemdev().szCPText, 32), kept) << codePage;
  }
  VlmSetLocaleSettings(&saved);
}

TEST_F(DriverCopyProtect, LeavingWithNoItemBringsTheLastOneBack) {
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  bool again = false;
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Click(ctl::kCPDateCheck), Click(ctl::kCPStringCheck), Click(ctl::kCPDateCheck), Click(IDOK),
                       Look([&](HWND d) { again = IsDlgButtonChecked(d, ctl::kCPDateCheck) == BST_CHECKED; }),
                       Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_TRUE(ShownMessage("Choose at least one item"));
  EXPECT_TRUE(again) << "the item switched off last";
  EXPECT_EQ(Bytes(host_.oemdev()), before);
}

TEST_F(DriverCopyProtect, NestedDialogsEditTheCopyProtectsOwnFields) {
  const DWORD headerFooterNumber = host_.oemdev().dwHFE_StartNumber;
  const OemDateTimeFormat stamp = host_.oemdev().DPE_DateTime;
  std::u16string date, number;
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Click(ctl::kCPDateCheck), Click(ctl::kCPDateEditButton),
                       Select(ctl::kDateFormatList, u"[DD/MM/YY]"), Click(IDOK),
                       Look([&](HWND d) { date = ItemText(d, ctl::kCPDateText); }), Click(ctl::kCPShareCheck),
                       Click(ctl::kCPShareNumberButton), Type(ctl::kShareNumberEdit, u"42"),
                       Click(ctl::kShareEightDigits), Click(IDOK),
                       Look([&](HWND d) { number = ItemText(d, ctl::kCPShareNumberText); }), Click(IDOK)}),
            IDOK);
  EXPECT_EQ(date, u"DD/MM/YY");
  EXPECT_EQ(number, u"00000042");
  const OEMDEV& d = host_.oemdev();
  EXPECT_EQ(+d.CP_DateTime.wDateFormat, 4);
  EXPECT_EQ(std::memcmp(&d.DPE_DateTime, &stamp, sizeof stamp), 0) << "the stamp's format is another";
  EXPECT_EQ(+d.dwStartNumber, 42u);
  EXPECT_EQ(+d.bDigit, 0);
  EXPECT_EQ(+d.dwHFE_StartNumber, headerFooterNumber);
}

TEST_F(DriverCopyProtect, TheDensityDialogKeepsItsRanges) {
  struct Case {
    const char* what;
    const char16_t* density;
    const char16_t* contrast;
    INT_PTR result;
    const char* message;
  } cases[] = {
      {"in range", u"1", u"-2", IDOK, nullptr},
      {"a density of 2 beyond the model's -1 to 1", u"2", u"0", IDCANCEL, "Enter a density from -1 to 1"},
      {"a contrast of -3", u"0", u"-3", IDCANCEL, "Enter a contrast from -2 to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> before = Bytes(host_.oemdev());
    EXPECT_EQ(host_.Run(Popup_UCopyCAdjustDlg, {Type(ctl::kCpAdjDensityEdit, c.density),
                                                Type(ctl::kCpAdjContrastEdit, c.contrast),
                                                Picture("dialog-2090-copy-protect-density"), Click(IDOK)}),
              c.result);
    if (c.message) {
      EXPECT_TRUE(ShownMessage(c.message));
      EXPECT_EQ(Bytes(host_.oemdev()), before);
    } else {
      EXPECT_EQ(+host_.oemdev().nCPE_CP_Density, 1);
      EXPECT_EQ(+host_.oemdev().nCPE_CP_Contrast, -2);
    }
  }
}

}  // namespace
