// Ports of the port monitors: the list, the monitor's data handle and its
// answers, as a driver asking for a device's address meets them.
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/sysroot.h"

namespace {

// Gives each test a fresh root holding four ports of different monitors. One has a network
// address, one a device id, and two have neither, so the tests can see where a monitor has no
// answer to give.
class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    VlmSetUserIsAdmin(TRUE);
    // Each row holds the port's name, its monitor, the address answered for IPAddress and the id
    // answered for DeviceID, with null where there is none.
    const VlmPortSetup ports[] = {
        {u"IP_127.0.0.1", u"Standard TCP/IP Port", u"127.0.0.1:50123", nullptr},
        {u"WSD-7f3a", u"WSD Port", nullptr, u"uuid:7f3a"},
        {u"USB001", u"USB Monitor", nullptr, nullptr},
        {u"http://printsrv:631/ipp/office", u"Internet Port", nullptr, nullptr},
    };
    for (const VlmPortSetup& p : ports) ASSERT_TRUE(VlmAddPort(&p)) << GetLastError();
  }
  // A test may take the administrator's rights away, so they are given back for whatever runs
  // next.
  void TearDown() override { VlmSetUserIsAdmin(TRUE); }

  // The port is named to OpenPrinterW as ",XcvPort " and its name, for instance ",XcvPort USB001".
  // A failure comes back as null with the last error untouched, so callers can check the reason. A
  // handle that was opened has to be closed with ClosePrinter.
  HANDLE OpenXcv(const char16_t* port, ACCESS_MASK access = SERVER_ACCESS_ADMINISTER) {
    std::u16string name = std::u16string(u",XcvPort ") + port;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
    return h;
  }

  // As a member it is built before SetUp adds the ports and destroyed after TearDown.
  vlmtest::TempSysRoot root_;
};

TEST_F(Ports, EnumPortsListsLocalAndMonitorPortsWithTheirTypes) {
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, 0u);
  // One byte short of the need must fail as well, not just an empty buffer.
  std::vector<BYTE> small(needed - 1);
  EXPECT_FALSE(EnumPortsW(nullptr, 2, small.data(), needed - 1, &needed, &returned));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned));
  // The four ports of SetUp and three local ones: COM1:, FILE: and LPT1:.
  ASSERT_EQ(returned, 7u);
  auto* info = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
  std::string list;
  for (DWORD i = 0; i < returned; ++i)
    list += vlmtest::U8(info[i].pPortName) + ((info[i].fPortType & PORT_TYPE_NET_ATTACHED) ? "+net " : " ");
  // The names come sorted without regard to case, so http stands before IP_. The net mark is
  // missing from the local ports and from USB001.
  EXPECT_EQ(list, "COM1: FILE: LPT1: http://printsrv:631/ipp/office+net IP_127.0.0.1+net USB001 WSD-7f3a+net ");
  EXPECT_FALSE(EnumPortsW(nullptr, 3, buffer.data(), needed, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  // Port names are compared without case, so this one is taken although its address is new.
  VlmPortSetup again{u"ip_127.0.0.1", u"Standard TCP/IP Port", u"10.0.0.1", nullptr};
  EXPECT_FALSE(VlmAddPort(&again));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
}

TEST_F(Ports, MonitorAnswersIPAddressAndDeviceIdOnlyWhereItKnowsThem) {
  HANDLE tcp = OpenXcv(u"IP_127.0.0.1");
  ASSERT_NE(tcp, nullptr);
  DWORD needed = 0, status = 0;
  // The call itself succeeds whenever the monitor could be asked. The monitor's own answer is in
  // status, so both have to be checked.
  ASSERT_TRUE(XcvDataW(tcp, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 16u * 2);
  std::vector<BYTE> out(needed);
  ASSERT_TRUE(XcvDataW(tcp, u"IPAddress", nullptr, 0, out.data(), needed, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(vlmtest::U8(reinterpret_cast<char16_t*>(out.data())), "127.0.0.1:50123");
  // An Xcv handle is no printer.
  DWORD bytes = 0;
  EXPECT_FALSE(GetPrinterW(tcp, 2, nullptr, 0, &bytes));
  ClosePrinter(tcp);

  HANDLE wsd = OpenXcv(u"WSD-7f3a");
  ASSERT_NE(wsd, nullptr);
  ASSERT_TRUE(XcvDataW(wsd, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_NOT_SUPPORTED));
  // A question the monitor cannot answer asks for no buffer, so the size left from the port before
  // is overwritten with 0.
  EXPECT_EQ(needed, 0u);
  WCHAR id[32];
  ASSERT_TRUE(XcvDataW(wsd, u"DeviceID", nullptr, 0, reinterpret_cast<PBYTE>(id), sizeof id, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(vlmtest::U8(id), "uuid:7f3a");
  ClosePrinter(wsd);

  EXPECT_EQ(OpenXcv(u"IP_10.9.9.9"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  // From here on the user is no administrator: the default access of OpenXcv is denied, and plain
  // use access still opens the port.
  VlmSetUserIsAdmin(FALSE);
  EXPECT_EQ(OpenXcv(u"USB001"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  HANDLE usb = OpenXcv(u"USB001", PRINTER_ACCESS_USE);
  ASSERT_NE(usb, nullptr);
  ASSERT_TRUE(XcvDataW(usb, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(status, DWORD(ERROR_NOT_SUPPORTED));
  ClosePrinter(usb);
}

}  // namespace
