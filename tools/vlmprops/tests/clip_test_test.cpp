// The text-clipping test as a tester runs it on the build's driver folder:
// the printer's data holds "ClipTest", the left Shift, Ctrl and Alt are held
// and Help is pressed in a page or dialog (vlmprops: hold, help or a click on
// the dialog's Help, release). The window measures its texts and writes its
// report to the debugger output, which vlmprops prints.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <string>

#include "host.h"
#include "props_run.h"
#include "testsupport/sysroot.h"

namespace {

constexpr char kArm[] = "hold lshift lctrl lalt\n";

class TextClippingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
    Arm(3);
  }

  // The tester's report mode in the printer's data.
  void Arm(DWORD mode) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = options_.printer;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    WCHAR value[] = u"ClipTest";
    EXPECT_EQ(SetPrinterDataW(printer, value, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), sizeof mode),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(printer);
  }

  std::string Props(const std::string& script, const std::string& options = "") {
    return vlmtest::RunVlmprops(root_.path(), dir_.file("script.txt"), script, options);
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  vlmprint::HostOptions options_;
};

std::string Banner(const std::string& name, bool start) {
  return "debug ********** " + name + (start ? " Start  " : " Finish ") + "********************\n";
}

// Each window a Part gives the test: how the user reaches it, its report's
// name, and a text the report measures.
struct Window {
  const char* what;
  const char* options;
  const char* open;   // the actions up to the window
  const char* help;   // Help in it (the sheet's Help button for a page)
  const char* close;  // the actions that close it and the sheet
  const char* banner;
  const char* line;   // part of one report line
};

const Window kWindows[] = {
    {"User Defined Paper", "", "tab Basics\nselect ctl::kPaperSize Custom size\n", "click ctl::kHelpButton\n",
     "cancel\ncancel\n", "Custom Size Settings Dialog", " \"Width\""},
    {"Binding Margin", "", "tab Layout\nclick ctl::kBindingMarginCheck\nclick ctl::kBindingMarginButton\n",
     "click ctl::kHelpButton\n", "cancel\ncancel\n", "Binding Margin Settings Dialog", " \"Same as Front Side\""},
    {"Overlay Shared Folder", "--sheet printer", "tab Settings\nclick ctl::kOverlayFolderButton\n",
     "click ctl::kHelpButton\n", "cancel\ncancel\n", "Overlay shared folder Dialog", " \"Cancel\""},
    {"Style Setting", "", "tab Layout\nclick ctl::kNupCheck\nclick ctl::kNupStyleButton\n", "click ctl::kHelpButton\n",
     "cancel\ncancel\n", "Combination Details Dialog", "   Nup Combo -- \"2 pages\""},
    {"Booklet Setting", "",
     "tab Basics\nselect ctl::kPaperSize A4 (210 x 297 mm)\ntab Layout\nselect ctl::kDoubleSidesList Booklet\n"
     "click ctl::kBookletButton\n",
     "click ctl::kHelpButton\n", "cancel\ncancel\n", "Combination Details Dialog", "   BookletBinding Combo -- "},
    {"Print Position", "", "tab Layout\nclick ctl::kPrintPositionButton\n", "click ctl::kHelpButton\n",
     "cancel\ncancel\n", "Print Position Settings Dialog", " \"Back Edge\""},
    {"Watermark Setting", "", "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\n",
     "click ctl::kHelpButton\n", "cancel\ncancel\n", "Edit Watermark Tab", "   Watermark List -- \"Confidential\""},
    {"Stamp page", "", "tab Overlay\n", "help\n", "cancel\n", "Stamp/Composition Tab",
     "   Watermark List -- \"Draft\""},
};

// With the three left-hand keys held, Help reports every text of the window
// with its measurements, between its banners.
TEST_F(TextClippingTest, HelpWithTheKeysHeldReportsTheWindowsTexts) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.what);
    const std::string out = Props(std::string(w.open) + kArm + w.help + "release\n" + w.close, w.options);
    const size_t start = out.find(Banner(w.banner, true)), finish = out.find(Banner(w.banner, false));
    ASSERT_NE(start, std::string::npos) << out;
    ASSERT_NE(finish, std::string::npos) << out;
    const std::string report = out.substr(start, finish - start);
    EXPECT_NE(report.find(w.line), std::string::npos) << report;
    EXPECT_NE(report.find("#[DisplayWidth: "), std::string::npos) << report;
    EXPECT_EQ(report.find("debug Check!!"), std::string::npos) << report;  // the sample's texts fit
  }
}

// The test is the tester's alone: without the keys, with the right Shift in
// place of the left, or with the printer's value cleared, Help is help.
TEST_F(TextClippingTest, OtherwiseHelpIsHelp) {
  const Window& w = kWindows[0];
  for (const char* keys : {"", "hold rshift lctrl lalt\n", "hold lshift lctrl\n"}) {
    const std::string out = Props(std::string(w.open) + keys + w.help + "release\n" + w.close);
    EXPECT_EQ(out.find("**********"), std::string::npos) << keys << out;
  }
  Arm(0);
  const std::string out = Props(std::string(w.open) + kArm + w.help + "release\n" + w.close);
  EXPECT_EQ(out.find("**********"), std::string::npos) << out;
}

// Mode 2 reports only the texts that do not fit: none on the sample, so the
// report is its two banners.
TEST_F(TextClippingTest, ModeTwoReportsOnlyWhatDoesNotFit) {
  Arm(2);
  const Window& w = kWindows[7];
  const std::string out = Props(std::string(w.open) + kArm + w.help + "release\n" + w.close);
  const size_t start = out.find(Banner(w.banner, true));
  ASSERT_NE(start, std::string::npos) << out;
  EXPECT_EQ(out.find("debug ", start + 1), out.find(Banner(w.banner, false))) << out;
}

}  // namespace
