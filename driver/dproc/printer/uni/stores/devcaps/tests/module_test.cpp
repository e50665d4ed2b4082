// The export as callers reach it: VLMDRVXU.DLL loaded by path from a
// temporary driver folder with the sample model, with and without the
// model's own library answering first.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exports/vlmdrvxu.h"
#include "testsupport/sysroot.h"

namespace {

class LoadedCaps : public ::testing::Test {
 protected:
  void Copy(const char* name) {
    std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/" + name, dir_.file(name));
  }
  LONG AskLoaded(WORD index) {
    std::u16string path = vlmtest::U16(dir_.file("VLMDRVXU.DLL"));
    HMODULE module = LoadLibraryW(path.c_str());
    EXPECT_NE(module, nullptr);
    if (!module) return -2;
    auto ask = BindExport(module, vlmdrvxu::kPrc_DeviceCapabilities);
    EXPECT_NE(ask, nullptr);
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    std::vector<BYTE> oemdev(7664, 0);  // a zeroed settings block: no printer, default TrueType mode
    LONG answer = ask ? ask(&devmode, reinterpret_cast<const OEMDEV*>(oemdev.data()), nullptr, 0, index, nullptr, nullptr) : -2;
    FreeLibrary(module);
    return answer;
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
};

TEST_F(LoadedCaps, AnswersFromTheModelAndLetsTheModelLibraryGoFirst) {
  Copy("VLMDRVXU.DLL");
  Copy("VLMDRVXD.VPD");
  EXPECT_EQ(AskLoaded(DC_PAPERS), 17);
  EXPECT_EQ(AskLoaded(DC_COPIES), 9999);
  EXPECT_EQ(AskLoaded(DC_BINS), -1);

  Copy("VLMDRVXD.DLL");
  std::ofstream(dir_.file("VLMDRVXD.CFG")) << "capability 6 3\ncapability 2 5\n";
  EXPECT_EQ(AskLoaded(DC_BINS), 3);
  EXPECT_EQ(AskLoaded(DC_PAPERS), 5);
  EXPECT_EQ(AskLoaded(DC_COPIES), 9999);  // not answered there: the driver's own answer
}

}  // namespace
