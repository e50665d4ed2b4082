// Whether a printer's device can be queried, and its options and trays
// acquired through the model library, against a simulated printer.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "device/acquire/acquire.h"
#include "device_sim.h"
#include "testing/model_fixture.h"

namespace {

const char kDevice[] = R"json({"printers": [{"name": "office",
  "options": {"OpMachine": "qx450-2", "OpFinisher": "OpSaddleFinisher", "OpHDD": "NoSuchValue"},
  "trays": {"InTray2": ["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape", "?", "", "", ""]}},
  {"name": "spoilt", "options": {"OpMachine": "QX450-2\u0000", "OpFinisher": "\u200eOpSaddleFinisher"}}]})json";

class Acquire : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim_.Start(kDevice, error)) << error;
    // The model library beside its configuration: network queries.
    std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.DLL", folder_.file("VLMDRVXD.DLL"));
    std::ofstream(folder_.file("VLMDRVXD.CFG")) << "network 1\nusb 1\noption OpHDD DisOpHDD\n";
    modelLib_ = LoadLibraryW(vlmtest::U16(folder_.file("VLMDRVXD.DLL")).c_str());
    ASSERT_NE(modelLib_, nullptr);

    std::u16string address = vlmtest::U16(sim_.Address("office"));
    VlmPortSetup tcp{u"IP_office", u"Standard TCP/IP Port", address.c_str(), nullptr};
    VlmPortSetup usb{u"USB001", u"USB Monitor", nullptr, nullptr};
    ASSERT_TRUE(VlmAddPort(&tcp));
    ASSERT_TRUE(VlmAddPort(&usb));
    AddPrinter(u"net", u"IP_office", PRINTER_ATTRIBUTE_LOCAL);
    AddPrinter(u"usb", u"USB001", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    AddPrinter(u"lpt", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL);

    model_ = std::make_unique<drvtest::OpenModel>(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
    table_ = LoadDeviceOptionTable(model_->file, model_->desc, &devOption_);
    media_ = CreateMediaTypeLists(model_->file, model_->desc);
    ASSERT_NE(table_, nullptr);
    ASSERT_NE(media_, nullptr);
  }
  void TearDown() override {
    FreeMediaTypeLists(media_);
    FreeDeviceOptionTable(table_);
    FreeLibrary(modelLib_);
  }
  void AddPrinter(const char16_t* name, const char16_t* port, DWORD attributes) {
    VlmPrinterSetup setup = {name, u"QX380-2 Series", port, attributes};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
  }
  DWORD Index(const char* option) { return devOption_.OptionIndex[FindDeviceOption(table_, option)->index]; }
  LONG Run(const char* address, BOOL onUsb, const char16_t* printer, BOOL* options, BOOL* trays) {
    return AcquireDeviceOptions(kAcquireFromSheets, 0, onUsb, address, modelLib_, printer, TRUE, TRUE, model_->desc,
                                table_, media_, &devOption_, options, trays);
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  devsim::Simulator sim_;
  HMODULE modelLib_ = nullptr;
  std::unique_ptr<drvtest::OpenModel> model_;
  DevOption devOption_{};
  DeviceOptionTable* table_ = nullptr;
  MediaTypeLists* media_ = nullptr;
};

TEST_F(Acquire, NetworkDeviceAnswersOptionsAndTraysIntoTheDevOption) {
  ASSERT_TRUE(VlmSetPrinterQueueState(u"net", PRINTER_STATUS_PAUSED, 3));  // a network device is asked anyway
  char address[64] = "stale";
  BOOL onUsb = TRUE;
  ASSERT_EQ(CheckDeviceQueryable(FALSE, modelLib_, u"net", &devOption_, &onUsb, address, sizeof address), 0);
  EXPECT_EQ(address, sim_.Address("office"));
  EXPECT_FALSE(onUsb);

  DWORD hdd = Index("OpHDD");
  BOOL options = FALSE, trays = FALSE;
  ASSERT_EQ(Run(address, FALSE, u"net", &options, &trays), 0);
  EXPECT_TRUE(options);
  EXPECT_TRUE(trays);
  EXPECT_EQ(Index("OpMachine"), 1u);   // answered in another case
  EXPECT_EQ(Index("OpFinisher"), 2u);
  EXPECT_EQ(Index("OpHDD"), hdd);      // a value the model lacks changes nothing
  // Every non-automatic tray gets its row, in list order.
  EXPECT_STREQ(devOption_.InTrayInfo[0].keyword, "InTray1");
  EXPECT_EQ(devOption_.InTrayInfo[0].trayId, 257);
  EXPECT_STREQ(devOption_.InTrayInfo[4].keyword, "InTrayManual");
  EXPECT_EQ(devOption_.InTrayInfo[5].keyword[0], 0);
  EXPECT_EQ(devOption_.InTrayInfo[1].trayFlag, OptionRowAt(media_->orientations, 1)->id);  // "Landscape"
  EXPECT_EQ(sim_.Count("office", "mib/info"), 1);

  // A second acquisition with the same answers changes nothing more.
  ASSERT_EQ(Run(address, FALSE, u"net", &options, &trays), 0);
  EXPECT_FALSE(options);
}

TEST_F(Acquire, DeviceFaultsAreCodesAndLeaveTheSettings) {
  setenv("VLMDRVXO_TIMEOUT_MS", "300", 1);
  std::string address = sim_.Address("office");
  DevOption before = devOption_;
  struct Case {
    const char* name;
    devsim::Faults faults;
    LONG code;
  } cases[] = {
      {"garbage", {false, 0, false, true, false}, 11},
      {"slow", {false, 1000, false, false, false}, 11},
      {"drops", {false, 0, true, false, false}, 11},
  };
  for (const Case& c : cases) {
    sim_.SetFaults("office", c.faults);
    EXPECT_EQ(Run(address.c_str(), FALSE, u"net", nullptr, nullptr), c.code) << c.name;
    EXPECT_EQ(std::memcmp(&before, &devOption_, sizeof before), 0) << c.name;
  }
  sim_.SetFaults("office", {});
  EXPECT_EQ(Run("127.0.0.1:1", FALSE, u"net", nullptr, nullptr), 11);
  EXPECT_EQ(Run(address.c_str(), FALSE, u"no such printer", nullptr, nullptr), 3);
  EXPECT_EQ(AcquireDeviceOptions(kAcquireFromSheets, 0, FALSE, address.c_str(), modelLib_, u"net", TRUE, FALSE,
                                 model_->desc, nullptr, media_, &devOption_, nullptr, nullptr),
            1);
  unsetenv("VLMDRVXO_TIMEOUT_MS");
}

// An answer whose texts the driver cannot read whole (a NUL, a control or
// direction mark, a byte beyond ASCII) fails the request that brought it,
// with that reason as the last error, and leaves the settings as they were:
// read as they are, its texts match no keyword and the stored options would
// pass for the device's.
TEST_F(Acquire, UnreadableAnswersFailTheRequestAndLeaveTheSettings) {
  const DevOption before = devOption_;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Run(sim_.Address("spoilt").c_str(), FALSE, u"net", nullptr, nullptr), 11);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(std::memcmp(&before, &devOption_, sizeof before), 0);
  // Over USB the model library hands the texts over as they came.
  const struct {
    const char* config;
    LONG code;
  } cases[] = {
      {"usb 1\noption OpFinisher \xE2\x80\x8EOpSaddleFinisher\n", 13},
      {"usb 1\noption OpMachine QX450-2\x01\n", 13},
      {"usb 1\ntray InTray2 A4\x7F MediaTypeList_Portrait x x x x\n", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    FreeLibrary(modelLib_);
    std::ofstream(folder_.file("VLMDRVXD.CFG"), std::ios::trunc) << c.config;
    modelLib_ = LoadLibraryW(vlmtest::U16(folder_.file("VLMDRVXD.DLL")).c_str());
    ASSERT_NE(modelLib_, nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Run("", TRUE, u"usb", nullptr, nullptr), c.code);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(std::memcmp(&before, &devOption_, sizeof before), 0);
  }
}

TEST_F(Acquire, UsbQueueStatesDecideInTheirOrder) {
  struct Case {
    DWORD attributes;
    DWORD status;
    DWORD jobs;
    LONG code;
  } cases[] = {
      {PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, 0, 0},
      {0, 0, 1, 5},  // no bidirectional support comes first
      {PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE, 0, 0, 6},
      {PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_OFFLINE, 0, 6},
      {PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_PAUSED, 1, 7},
      {PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, 2, 8},
  };
  for (const Case& c : cases) {
    VlmDeletePrinter(u"usb");
    AddPrinter(u"usb", u"USB001", PRINTER_ATTRIBUTE_LOCAL | c.attributes);
    ASSERT_TRUE(VlmSetPrinterQueueState(u"usb", c.status, c.jobs));
    BOOL onUsb = FALSE;
    char address[64] = "x";
    EXPECT_EQ(CheckDeviceQueryable(TRUE, modelLib_, u"usb", &devOption_, &onUsb, address, sizeof address), c.code)
        << c.attributes << "/" << c.status << "/" << c.jobs;
    if (c.code == 0) {
      EXPECT_TRUE(onUsb);
      EXPECT_EQ(address[0], 0);
    }
  }
  EXPECT_EQ(CheckDeviceQueryable(FALSE, modelLib_, u"usb", &devOption_, nullptr, nullptr, 0), 4);
  EXPECT_EQ(CheckDeviceQueryable(TRUE, modelLib_, u"lpt", &devOption_, nullptr, nullptr, 0), 4);

  // Over USB the model library's own queries answer.
  BOOL options = FALSE;
  ASSERT_EQ(Run("", TRUE, u"usb", &options, nullptr), 0);
  EXPECT_EQ(Index("OpHDD"), 0u);  // "DisOpHDD"
  EXPECT_EQ(sim_.Count("office", "mib/info"), 0);
}

TEST_F(Acquire, ManualAddressWinsOverThePort) {
  devOption_.CustomAcquisition = 2;
  const char16_t manual[] = u"192.0.2.44";
  std::memcpy(devOption_.IPAddress, manual, sizeof manual);
  char address[64] = {};
  ASSERT_EQ(CheckDeviceQueryable(FALSE, modelLib_, u"lpt", &devOption_, nullptr, address, sizeof address), 0);
  EXPECT_STREQ(address, "192.0.2.44");
}

}  // namespace
