// The device address behind a print queue, from each kind of port.
#include "spool/port_address.h"

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <string>

#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

namespace {

TEST(PortAddress, PortNamesAndUrlsByHand) {
  struct Case {
    const char16_t* text;
    bool url;  // ParseUrlHost, else ParsePortNameHost
    const char* host;
  } cases[] = {
      {u"http://printsrv:631/ipp/office", false, "printsrv:631"},
      {u"HTTPS://printsrv/ipp", false, "printsrv"},
      {u"http://printsrv:631/printers/office", false, nullptr},  // not an IPP path
      {u"http://printsrv", false, "printsrv"},
      {u"\\\\server\\queue", false, "server"},
      {u"USB001", false, nullptr},
      {u"http://[fe80::1]:5357/wsd/device", true, "fe80::1"},
      {u"http://192.0.2.7:80/", true, "192.0.2.7"},
      {u"http:///nohost", true, nullptr},
  };
  for (const Case& c : cases) {
    WCHAR out[64] = {};
    BOOL ok = c.url ? ParseUrlHost(c.text, out, 64) : ParsePortNameHost(c.text, out, 64);
    EXPECT_EQ(ok != FALSE, c.host != nullptr) << vlmtest::U8(c.text);
    if (c.host) {
      EXPECT_EQ(vlmtest::U8(out), c.host) << vlmtest::U8(c.text);
    }
  }
  WCHAR small[4];
  EXPECT_TRUE(ParsePortNameHost(u"\\\\server\\queue", small, 4));
  EXPECT_EQ(vlmtest::U8(small), "ser");
}

// What a port's configuration may give as a device's address.
TEST(PortAddress, ValidDeviceAddresses) {
  const std::string label63(63, 'a'), name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  struct Case {
    std::string address;
    bool valid;
  } cases[] = {
      {"192.0.2.10", true},
      {"192.0.2.10:9100", true},
      {"printsrv", true},
      {"print-srv_2.example.com.", true},
      {"printsrv:631", true},
      {"2001:db8::1", true},
      {"fe80::1%eth0", true},
      {"::ffff:192.0.2.1", true},
      {"[2001:db8::1]:5357", true},
      {"[::1]", true},
      {"1:2:3:4:5:6:7:8", true},
      {label63 + ".example", true},
      {name253, true},
      {"", false},
      {"192.0.2.300", false},
      {"192.0.2", false},
      {"printsrv:0", false},
      {"printsrv:65536", false},
      {"printsrv:", false},
      {":631", false},
      {"-printsrv", false},
      {"printsrv-.example", false},
      {"print..srv", false},
      {label63 + "a.example", false},
      {name253 + "b", false},
      {"print srv", false},
      {"printsrv/ipp", false},
      {"printsrv\\queue", false},
      {"user@printsrv", false},
      {"printsrv\"", false},
      {"printsrv;reboot", false},
      {"printsrv\r\n", false},
      {"pr\xE9nter", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1::2::3", false},
      {"2001:db8::g", false},
      {"1.2.3.4::1", false},
      {"[2001:db8::1", false},
      {"[2001:db8::1]x", false},
      {"[printsrv]", false},
      {"fe80::1%", false},
      {std::string(300, '1'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDeviceAddress(c.address.c_str()), c.valid) << c.address;
  EXPECT_FALSE(IsValidDeviceAddress(nullptr));
}

class PortLookup : public ::testing::Test {
 protected:
  void AddPrinter(const char16_t* name, const char16_t* port) {
    VlmPrinterSetup setup = {name, u"QX380-2 Series", port, PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/drivers"));
  }
  void StoreAddress(const char16_t* printer, const char16_t* address) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, &admin));
    SetPrinterDataW(h, const_cast<LPWSTR>(u"IPAddress"), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(address)),
                    DWORD((std::char_traits<char16_t>::length(address) + 1) * 2));
    ClosePrinter(h);
  }
  std::string Lookup(const char16_t* printer, DWORD size = 64) {
    char out[64] = "stale";
    DWORD length = 0;
    if (!GetPortIPAddress(printer, out, size, &length)) return "(none " + std::to_string(length) + ")";
    return std::string(out) + " " + std::to_string(length);
  }
  vlmtest::TempSysRoot root_;
};

TEST_F(PortLookup, EachPortKindFindsItsDevice) {
  const VlmPortSetup ports[] = {
      {u"IP_127.0.0.1", u"Standard TCP/IP Port", u"127.0.0.1:50123", nullptr},
      {u"LPR_srv", u"LPR Port", u"lpr.example", nullptr},
      {u"WSD-7f3a", u"WSD Port", nullptr, u"uuid:7f3a"},
      {u"WSD-gone", u"WSD Port", nullptr, u"uuid:gone"},
      {u"USB001", u"USB Monitor", nullptr, nullptr},
      {u"http://printsrv:631/ipp/office", u"Internet Port", nullptr, nullptr},
  };
  for (const VlmPortSetup& p : ports) ASSERT_TRUE(VlmAddPort(&p));
  // The WSD provider's record of the device.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\uuid:7f3a", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t location[] = u"http://[fe80::7]:5357/7f3a";
  RegSetValueExW(key, u"LocationInformation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location), sizeof location);
  RegCloseKey(key);

  AddPrinter(u"tcp", u"IP_127.0.0.1");
  AddPrinter(u"lpr", u"LPR_srv");
  AddPrinter(u"wsd", u"WSD-7f3a");
  AddPrinter(u"wsdgone", u"WSD-gone");
  AddPrinter(u"usb", u"USB001");
  AddPrinter(u"ipp", u"http://printsrv:631/ipp/office");
  StoreAddress(u"wsdgone", u"10.1.1.1");
  StoreAddress(u"usb", u"10.2.2.2");

  EXPECT_EQ(Lookup(u"tcp"), "127.0.0.1:50123 16");
  EXPECT_EQ(Lookup(u"lpr"), "lpr.example 12");
  EXPECT_EQ(Lookup(u"wsd"), "fe80::7 8");
  EXPECT_EQ(Lookup(u"wsdgone"), "10.1.1.1 9");  // a network port may fall back to the stored address
  EXPECT_EQ(Lookup(u"usb"), "(none 0)");        // a local port never does
  EXPECT_EQ(Lookup(u"ipp"), "printsrv:631 13");
  // An address that does not fit is a failure that says how much room it needs.
  EXPECT_EQ(Lookup(u"tcp", 8), "(none 16)");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(Lookup(u"no such printer"), "(none 0)");
}

}  // namespace
