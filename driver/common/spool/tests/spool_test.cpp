// The per-user registry root, SID texts by the system's conversion and by
// hand, the registry names of printers, the connection test, the printer
// facts by selector and the chunked printer data, in a fresh system root.
#include "spool/private_devmode.h"
#include "spool/spool.h"

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

namespace {

// Every system root has ADVAPI32.DLL in its system folder; removing it shows
// the hand-made path.
void RemoveAdvapi32() {
  WCHAR sysdir[MAX_PATH];
  UINT n = GetSystemDirectoryW(sysdir, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_TRUE(DeleteFileW((std::u16string(sysdir, n) + u"\\ADVAPI32.DLL").c_str()));
}

std::u16string TokenSidText() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  WCHAR text[128] = {};
  DWORD size = 128;
  EXPECT_EQ(UdcGetTokenSidText(token, text, &size), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(token);
  return text;
}

TEST(SidText, SystemConversionAndHandMadeForm) {
  struct Case {
    const char16_t* sid;
    const char16_t* system;    // ADVAPI32's text
    const char16_t* handMade;  // the fallback's text
  } cases[] = {
      {u"S-1-5-21-7-8-9-1001", u"S-1-5-21-7-8-9-1001", u"S-1-5-21-7-8-9-1001"},
      {u"S-1-0xAB0000000001-3", u"S-1-0xAB0000000001-3", u"S-1-0xab0000000001-3"},
      {u"S-1-0x0000AB000001-3", u"S-1-2868903937-3", u"S-1-2868903937-3"},
      {u"S-1-4294967295-1", u"S-1-4294967295-1", u"S-1-4294967295-1"},
  };
  for (bool withModule : {false, true}) {
    SCOPED_TRACE(withModule ? "ADVAPI32.DLL in the system folder" : "no ADVAPI32.DLL");
    vlmtest::TempSysRoot root;
    if (!withModule) RemoveAdvapi32();
    for (const Case& c : cases) {
      SCOPED_TRACE(vlmtest::U8(c.sid));
      ASSERT_TRUE(VlmSetThreadToken(u"Client", c.sid));
      EXPECT_EQ(TokenSidText(), withModule ? c.system : c.handMade);
      PSID sid = nullptr;
      ASSERT_TRUE(VlmSidFromText(c.sid, &sid));
      WCHAR made[128];
      ASSERT_TRUE(FormatSidText(sid, made, 128));
      EXPECT_EQ(std::u16string(made), c.handMade);
      LocalFree(sid);
    }
    VlmSetThreadToken(nullptr, nullptr);
  }
}

TEST(SidText, SmallBufferReportsTheSize) {
  vlmtest::TempSysRoot root;
  ASSERT_TRUE(VlmSetThreadToken(u"Client", u"S-1-5-21-7-8-9-1001"));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  WCHAR text[4];
  DWORD size = 4;
  EXPECT_EQ(UdcGetTokenSidText(token, text, &size), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 20u);
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(CloseHandle(token));
  VlmSetThreadToken(nullptr, nullptr);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
}

TEST(UserRegistryRoot, ThreadTokenSelectsTheUsersHive) {
  vlmtest::TempSysRoot root;
  const DWORD one = 1;
  struct Case {
    const char* name;
    const char16_t* sid;  // null: no token
    HKEY expectRoot;
    const char16_t* expectPath;
  } cases[] = {
      {"process user", nullptr, HKEY_CURRENT_USER, u"Software\\Velmora\\Drv\\P"},
      {"acting for a client", u"S-1-5-21-1-2-3-500", HKEY_USERS, u"S-1-5-21-1-2-3-500\\Software\\Velmora\\Drv\\P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(VlmSetThreadToken(u"Client", c.sid));
    HKEY key = nullptr;
    ASSERT_EQ(OpenThreadUserRegKey(FALSE, u"Software\\Velmora\\Drv\\P", &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(OpenThreadUserRegKey(TRUE, u"Software\\Velmora\\Drv\\P", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY direct = nullptr;
    EXPECT_EQ(RegOpenKeyExW(c.expectRoot, c.expectPath, 0, KEY_READ, &direct), ERROR_SUCCESS);
    RegCloseKey(direct);
    VlmSetThreadToken(nullptr, nullptr);
  }
  // The process user's key is the same key under that user's hive.
  HKEY hive = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"S-1-5-21-1000-1000-1000-1001\\Software\\Velmora\\Drv\\P", 0, KEY_READ, &hive),
            ERROR_SUCCESS);
  RegCloseKey(hive);
  EXPECT_EQ(OpenThreadUserRegKey(FALSE, u"x", nullptr), ERROR_INVALID_PARAMETER);
}

TEST(PrinterKeys, CsrNamesAndPrefixes) {
  vlmtest::TempSysRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering "
                            u"Print Provider\\Servers\\srv\\Printers\\p1",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t drv[] = u"QX380-2 Series";
  RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(drv), sizeof drv);
  RegCloseKey(key);
  struct Case {
    const char16_t* name;
    const char16_t* prefix;
    DWORD capacity;
    DWORD expectRc;
    const char16_t* expect;
  } cases[] = {
      {u"\\\\CSR|srv\\p1", nullptr, 64, ERROR_SUCCESS, u"srv\\QX380-2 Series"},
      {u"CSR|srvonly", nullptr, 64, ERROR_INVALID_PARAMETER, nullptr},
      {u"CSR|srv\\p1", nullptr, 4, ERROR_INSUFFICIENT_BUFFER, nullptr},
      {u"CSR|srv\\missing", nullptr, 64, ERROR_FILE_NOT_FOUND, nullptr},
      {u"\\\\Office", nullptr, 64, ERROR_SUCCESS, u"Office"},
      {u"Office", u"Pre", 64, ERROR_SUCCESS, u"Pre\\Office"},
      {u"Pre\\Office", u"Pre", 64, ERROR_SUCCESS, u"Pre\\Office"},
      {u"Office", u"Pre", 10, ERROR_INSUFFICIENT_BUFFER, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.name));
    WCHAR out[64] = {};
    EXPECT_EQ(UdcGetCsrPrinterKey(c.name, c.prefix, out, c.capacity), c.expectRc);
    if (c.expect) {
      EXPECT_EQ(std::u16string(out), c.expect);
    }
  }
}

TEST(Printers, ConnectionTestAndSelectors) {
  vlmtest::TempSysRoot root;
  VlmPrinterSetup setup = {u"Office", u"QX380-2 Series", u"IP_1", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/drivers"));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr));
  EXPECT_FALSE(UdcIsPrinterConnection(printer));
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\Office"),
            ERROR_SUCCESS);
  EXPECT_TRUE(UdcIsPrinterConnection(printer));  // no key of this machine: a connection
  EXPECT_FALSE(UdcIsPrinterConnection(nullptr));

  WCHAR text[128];
  EXPECT_TRUE(UdcGetPrinterInfo(printer, nullptr, text, sizeof text, kInfoDriverName));
  EXPECT_EQ(std::u16string(text), u"QX380-2 Series");
  EXPECT_TRUE(UdcGetPrinterInfo(nullptr, u"Office", text, sizeof text, kInfoPortName));
  EXPECT_EQ(std::u16string(text), u"IP_1");
  EXPECT_TRUE(UdcGetPrinterInfo(printer, nullptr, text, 8, kInfoPrinterName));
  EXPECT_EQ(std::u16string(text), u"Off");  // cut to the buffer
  EXPECT_TRUE(UdcGetPrinterInfo(printer, nullptr, text, sizeof text, kInfoDataFile));
  EXPECT_EQ(std::u16string(text), u"\\drivers\\VLMDRVXD.VPD");
  DWORD attributes = 0;
  BYTE three[3];
  for (LONG selector : {kInfoAttributes2, kInfoAttributes4, kInfoAttributes5}) {
    EXPECT_TRUE(UdcGetPrinterInfo(printer, nullptr, &attributes, 4, selector));
    EXPECT_EQ(attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    EXPECT_FALSE(UdcGetPrinterInfo(printer, nullptr, three, 3, selector));
  }
  EXPECT_FALSE(UdcGetPrinterInfo(printer, nullptr, text, sizeof text, kInfoDevMode));  // none stored
  EXPECT_FALSE(UdcGetPrinterInfo(printer, nullptr, text, sizeof text, 7));
  EXPECT_TRUE(UdcGetPrinterInfo(printer, nullptr, text, sizeof text, kInfoDriverDirVersioned));
  std::u16string dir(text);
  EXPECT_EQ(dir.substr(dir.size() - 2), u"\\3");
  ClosePrinter(printer);
}

// The printer's record is read whole whatever the size of the default
// settings it carries (the driver's own size, more, none), and when it has
// grown or shrunk since the last read.
TEST(Printers, DefaultSettingsOfEverySizeReadWhole) {
  vlmtest::TempSysRoot root;
  VlmPrinterSetup setup = {u"Office", u"QX380-2 Series", u"IP_1", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/drivers"));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &admin));
  for (WORD extra : {WORD{7664}, WORD{30000}, WORD{0}, WORD{7664}}) {  // growing and shrinking
    SCOPED_TRACE(extra);
    std::vector<BYTE> stored(sizeof(DEVMODEW) + extra);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<BYTE>(i * 13 + 5);
    auto* dm = reinterpret_cast<DEVMODEW*>(stored.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    PRINTER_INFO_8W info = {dm};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    std::vector<BYTE> back(stored.size() + 16, 0xEE);
    ASSERT_TRUE(UdcGetPrinterInfo(printer, nullptr, back.data(), static_cast<DWORD>(back.size()), kInfoDevMode));
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), back.begin()));
    EXPECT_EQ(back[stored.size()], 0);  // the rest of the caller's buffer cleared
    WCHAR text[128];
    EXPECT_TRUE(UdcGetPrinterInfo(printer, nullptr, text, sizeof text, kInfoPortName));
    EXPECT_EQ(std::u16string(text), u"IP_1");
    EXPECT_FALSE(UdcIsPrinterConnection(printer));
  }
  ClosePrinter(printer);
}

TEST(Printers, OsClassOfThisSystem) { EXPECT_EQ(UdcOsVersion(), -1); }

TEST(Text, MultiByteToWideIsAlwaysTerminated) {
  WCHAR out[4];
  EXPECT_EQ(UdcMultiByteToWide("abcdef", -1, out, sizeof out, static_cast<UINT>(-1)), 3);
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(UdcMultiByteToWide("ab", -1, out, sizeof out, CP_UTF8), 2);
  EXPECT_EQ(std::u16string(out), u"ab");
}

// A chunked record reads back only whole: a short chunk, a chunk from another
// write or a missing commit value all read as invalid.
TEST(ChunkedPrinterData, MixedOrShortRecordsNeverReadAsValid) {
  vlmtest::TempSysRoot root;
  VlmPrinterSetup setup = {u"Office", u"QX380-2 Series", u"IP_1", 0};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/drivers"));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &admin));
  std::vector<BYTE> a(1780), b(1780), back(1780);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<BYTE>(i);
    b[i] = static_cast<BYTE>(i * 7 + 1);
  }
  auto set = [&](const char16_t* name, const BYTE* data, DWORD size) {
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, const_cast<BYTE*>(data), size);
  };
  struct Case {
    const char* name;
    const char16_t* value;  // overwritten after a whole write (null: none)
    size_t from, size;      // bytes of the other record
    bool valid;
  } cases[] = {
      {"whole record", nullptr, 0, 0, true},
      {"second chunk of 755 bytes", u"Private DevMode02", 1024, 755, false},
      {"first chunk from another write", u"Private DevMode01", 0, 1024, false},
      {"commit value of one byte", u"Private DevModeCommit", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, a.data(), 1780));
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"Private DevMode02"), nullptr, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 756u);
    if (c.value) set(c.value, b.data() + c.from, static_cast<DWORD>(c.size));
    EXPECT_EQ(ReadChunkedPrinterData(printer, u"Private DevMode", 1, back.data(), 1780) != FALSE, c.valid);
    if (c.valid) {
      EXPECT_EQ(back, a);
    }
  }
  ClosePrinter(printer);
}

}  // namespace

TEST(UserPrinterKey, ConnectionNamesShareTheLocalTree) {
  struct Case {
    const char16_t* printer;
    const char* path;
  } cases[] = {{u"Office", "Software\\Velmora\\QX380-2 Series\\Office"},
               {u"\\\\srv\\Shared", "Software\\Velmora\\QX380-2 Series\\srv\\Shared"}};
  for (const Case& c : cases) {
    WCHAR out[128] = {};
    ASSERT_TRUE(UdcGetUserPrinterKeyPath(u"Velmora", u"QX380-2 Series", c.printer, out, 128));
    EXPECT_EQ(vlmtest::U8(out), c.path);
  }
}
