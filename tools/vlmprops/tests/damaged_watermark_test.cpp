// A shared watermark record damaged in the printer's data (the right size,
// every byte 'A': size and angle 16705, a key without its terminator) is
// not taken into the user's settings by showing the Stamp page and pressing
// OK (vlmprops on the build's driver folder); switched on, the watermark is
// the sound one that remains, and the next job prints it.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "props_run.h"
#include "testsupport/sysroot.h"

namespace {

class DamagedWatermark : public ::testing::Test {
 protected:
  void SetUp() override { options_.driverFolder = VLM_TEST_DRIVER_DIR; }

  // Runs the user's actions on the printing preferences; vlmprops' output.
  std::string Props(const std::string& script) {
    return vlmtest::RunVlmprops(root_.path(), dir_.file("script.txt"), script);
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  vlmprint::HostOptions options_;
};

TEST_F(DamagedWatermark, IsLeftOutOfTheSettings) {
  // The printer is set up with the model's built-in watermarks.
  ASSERT_NE(Props("tab Overlay\ncancel\n").find("result cancel\n"), std::string::npos);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = options_.printer;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
  std::vector<BYTE> damaged(449, 'A');
  WCHAR value[] = u"WaterMark1";
  ASSERT_EQ(SetPrinterDataW(printer, value, REG_BINARY, damaged.data(), DWORD(damaged.size())), DWORD(ERROR_SUCCESS));
  ClosePrinter(printer);

  const std::string shown = Props("tab Overlay\nok\n");
  EXPECT_NE(shown.find("result ok\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("16705"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("AAAA"), std::string::npos) << shown;
  // The sheet's current watermark is the sound record that follows.
  EXPECT_NE(shown.find("WmkInfo.szKey \"WM_Draft\"\n"), std::string::npos) << shown;

  const std::string on = Props("tab Overlay\nclick 1208\nok\n");
  EXPECT_NE(on.find("bWmk 1\n"), std::string::npos) << on;

  vlmprint::JobFile job;
  std::string error;
  ASSERT_TRUE(vlmprint::ParseJobFile("document Stamped\npage 1\n", &job, &error)) << error;
  vlmprint::JobResult result;
  ASSERT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
  const std::string bytes(result.bytes.begin(), result.bytes.end());
  EXPECT_NE(bytes.find("DRAFT"), std::string::npos);
}

}  // namespace
