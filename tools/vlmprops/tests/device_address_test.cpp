// A printer on a Standard TCP/IP port keeps its device's address in its
// printer data "IPAddress": stored when the printer is set up (vlmacquire
// adds it on the port of a simulated device) and again whenever its
// printer sheet closes (vlmprops); an address the port's configuration
// gives that no device can have is not stored. OK on the printer sheet
// refreshes what the spooler publishes of the driver, so a machine chosen
// on the Configure page shows in the printer's published print rate.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device_sim.h"
#include "props_run.h"
#include "testsupport/sysroot.h"

namespace {

const char16_t kPrinter[] = u"QX380-2 Series";

class DeviceAddress : public ::testing::Test {
 protected:
  // vlmacquire on the system root: its exit status.
  int Acquire(const std::string& address) {
    const std::string command = std::string(VLMACQUIRE_PATH) + " --sysroot " + root_.path() + " --driver " +
                                VLM_TEST_DRIVER_DIR + " " + address + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    return pclose(pipe);
  }
  std::string PrinterSheet(const std::string& script) {
    return vlmtest::RunVlmprops(root_.path(), dir_.file("script.txt"), script, "--sheet printer");
  }
  // The printer data "IPAddress"; "(none)" when it is missing.
  std::u16string StoredAddress() {
    HANDLE h = Open();
    WCHAR value[] = u"IPAddress", text[300] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(h, value, &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed);
    ClosePrinter(h);
    if (rc != ERROR_SUCCESS) return u"(none)";
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(needed, (std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
    return text;
  }
  HANDLE Open() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &all));
    return h;
  }
  // A value the spooler publishes of the printer's driver, as text.
  std::u16string Published(const char16_t* value) {
    HKEY key = nullptr;
    const std::u16string path =
        std::u16string(u"System\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinter + u"\\DsDriver";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
    BYTE data[256] = {};
    DWORD type = 0, size = sizeof data - 2;
    const LSTATUS rc = RegQueryValueExW(key, value, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return u"(none)";
    if (type == REG_DWORD) return vlmtest::U16(std::to_string(*reinterpret_cast<const DWORD*>(data)));
    return reinterpret_cast<const char16_t*>(data);
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
};

TEST_F(DeviceAddress, StoredAtSetUpAndWhenThePrinterSheetCloses) {
  devsim::Simulator sim;
  std::string error;
  ASSERT_TRUE(sim.Start(R"({"printers": [{"name": "office", "model": "QX450-2"}]})", error)) << error;
  const std::string address = sim.Address("office");
  ASSERT_EQ(Acquire(address), 0);
  EXPECT_EQ(StoredAddress(), vlmtest::U16(address));

  // Gone from the printer's data, it is back once the printer sheet closes,
  // even without OK.
  HANDLE h = Open();
  WCHAR value[] = u"IPAddress";
  ASSERT_EQ(DeletePrinterDataW(h, value), DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
  EXPECT_NE(PrinterSheet("cancel\n").find("result cancel"), std::string::npos);
  EXPECT_EQ(StoredAddress(), vlmtest::U16(address));

  // The port's configuration now names no device: the stored address stays.
  const std::u16string port = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\IP_" +
                              vlmtest::U16(address);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, port.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const char16_t hostile[] = u"printsrv\";reboot";
  ASSERT_EQ(RegSetValueExW(key, u"IPAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(hostile), sizeof hostile),
            ERROR_SUCCESS);
  RegCloseKey(key);
  PrinterSheet("cancel\n");
  EXPECT_EQ(StoredAddress(), vlmtest::U16(address));
}

TEST_F(DeviceAddress, OkOnThePrinterSheetRefreshesWhatIsPublished) {
  // The printer's first sheet sets it up on the model's default machine.
  PrinterSheet("cancel\n");
  EXPECT_EQ(Published(u"printPagesPerMinute"), u"(none)");
  const std::string out = PrinterSheet(
      "tab Configure\nclick ctl::kAcquisitionSetting\nclick ctl::kAcqAuto\nok\n"
      "select ctl::kDeviceOptionList Machine\nselect ctl::kOptionValueCombo QX550-2\nok\n");
  ASSERT_NE(out.find("option OpMachine QX550-2"), std::string::npos) << out;
  EXPECT_EQ(Published(u"printPagesPerMinute"), u"55");
  EXPECT_EQ(Published(u"printRate"), u"55");
  EXPECT_EQ(Published(u"printRateUnit"), u"InchesPerMinute");
  EXPECT_EQ(Published(u"printMaxCopies"), u"9999");
}

}  // namespace
