#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_driver.h"
#include "testsupport/sysroot.h"

using vlmtest::TempSysRoot;

namespace {

class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    VlmSetUserIsAdmin(TRUE);
    ASSERT_TRUE(spoolertest::InstallDriver(u"QX380-2 Series", u"/opt/drv/folder"));
    VlmPrinterSetup setup{u"Office QX", u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
  }
  void TearDown() override { VlmSetUserIsAdmin(TRUE); }

  HANDLE Open(ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    WCHAR name[] = u"office qx";
    EXPECT_TRUE(OpenPrinterW(name, &h, &defaults)) << GetLastError();
    return h;
  }

  TempSysRoot root_;
};

}  // namespace

TEST_F(Spooler, OpenAndAccessRights) {
  VlmPrinterSetup dup{u"OFFICE QX", u"QX380-2 Series", u"p", 0};
  EXPECT_FALSE(VlmAddPrinter(&dup));
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);

  HANDLE h = nullptr;
  WCHAR unknown[] = u"Nobody";
  EXPECT_FALSE(OpenPrinterW(unknown, &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  WCHAR name[] = u"Office QX";
  ASSERT_TRUE(OpenPrinterW(name, &h, nullptr));  // null defaults: use access
  EXPECT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t(1) << 31);
  BYTE data[4] = {1, 2, 3, 4};
  WCHAR value[] = u"Value";
  EXPECT_EQ(SetPrinterDataW(h, value, REG_BINARY, data, 4), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DeletePrinterDataW(h, value), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));

  VlmSetUserIsAdmin(FALSE);
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(name, &h, &admin));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  EXPECT_TRUE(OpenPrinterW(name, &h, &use));
  ClosePrinter(h);
}

// A printer's driver files are its driver's install record: refused records
// change nothing, a printer needs an installed driver, and installing a
// driver again replaces the record every printer of it reads.
TEST_F(Spooler, DriverInstallRecords) {
  std::u16string name = u"QX380-2 Series", path = u"/d/A.DLL", data = u"/d/B.BIN", config = u"/d/C.DLL";
  struct Case {
    const char* what;
    DWORD level;
    LPWSTR environment, driverPath;
    DWORD error;
  } cases[] = {
      {"no driver path", 2, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {"another environment", 2, const_cast<LPWSTR>(u"Windows NT x86"), path.data(), ERROR_INVALID_ENVIRONMENT},
      {"level 1", 1, nullptr, path.data(), ERROR_INVALID_LEVEL},
  };
  for (const Case& c : cases) {
    DRIVER_INFO_3W info{3, name.data(), c.environment, c.driverPath, data.data(), config.data(), nullptr, nullptr,
                        nullptr, nullptr};
    EXPECT_FALSE(AddPrinterDriverW(nullptr, c.level, reinterpret_cast<LPBYTE>(&info))) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  VlmPrinterSetup orphan{u"Orphan", u"No Such Driver", u"p", 0};
  EXPECT_FALSE(VlmAddPrinter(&orphan));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));

  std::u16string help = u"/d/H.CHM", type = u"RAW", env = u"windows x64", upper = u"QX380-2 SERIES";
  static const char16_t kDependent[] = u"E.DLL\0sub/F.VPD\0";
  std::u16string dependent(kDependent, sizeof kDependent / sizeof(char16_t));
  DRIVER_INFO_3W info{3, upper.data(), env.data(), path.data(), data.data(), config.data(), help.data(),
                      dependent.data(), nullptr, type.data()};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  HANDLE h = Open(PRINTER_ACCESS_USE);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
  const auto* drv = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  EXPECT_EQ(std::u16string(drv->pName), u"QX380-2 Series");  // the printer's own name of its driver
  EXPECT_EQ(std::u16string(drv->pDriverPath), u"\\d\\A.DLL");
  EXPECT_EQ(std::u16string(drv->pDataFile), u"\\d\\B.BIN");
  EXPECT_EQ(std::u16string(drv->pConfigFile), u"\\d\\C.DLL");
  EXPECT_EQ(std::u16string(drv->pHelpFile), u"\\d\\H.CHM");
  EXPECT_EQ(std::u16string(drv->pDependentFiles, 17), std::u16string(u"E.DLL\0sub\\F.VPD\0\0", 17));
  EXPECT_EQ(std::u16string(drv->pDefaultDataType), u"RAW");
  ClosePrinter(h);
}

TEST_F(Spooler, PrinterDataRoundTrip) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  WCHAR value[] = u"SettingBlob", other[] = u"settingblob", missing[] = u"Missing";
  BYTE data[6] = {9, 8, 7, 6, 5, 4};
  ASSERT_EQ(SetPrinterDataW(h, value, REG_BINARY, data, sizeof data), DWORD(ERROR_SUCCESS));
  DWORD type = 0, needed = 0;
  BYTE out[8] = {};
  EXPECT_EQ(GetPrinterDataW(h, other, &type, nullptr, 0, &needed), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 6u);
  EXPECT_EQ(GetPrinterDataW(h, other, &type, out, 5, &needed), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(GetPrinterDataW(h, other, &type, out, sizeof out, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(out, out + 6), std::vector<BYTE>(data, data + 6));
  EXPECT_EQ(GetPrinterDataW(h, missing, &type, out, sizeof out, &needed), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataW(h, other), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(DeletePrinterDataW(h, other), DWORD(ERROR_FILE_NOT_FOUND));

  // The value survives the handle and a reopening of the same root.
  ASSERT_EQ(SetPrinterDataW(h, value, REG_DWORD, data, 4), DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
  std::string path = root_.path();
  VlmSetSystemRoot(path.c_str());
  HANDLE user = Open(PRINTER_ACCESS_USE);
  EXPECT_EQ(GetPrinterDataW(user, value, &type, out, sizeof out, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(needed, 4u);
  ASSERT_TRUE(VlmDeletePrinter(u"Office QX"));
  EXPECT_EQ(GetPrinterDataW(user, value, &type, out, sizeof out, &needed), DWORD(ERROR_INVALID_HANDLE));
  ClosePrinter(user);
}

TEST_F(Spooler, GetPrinterLevels) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  for (DWORD level : {1u, 2u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, 0u);
    std::vector<BYTE> buf(needed);
    EXPECT_FALSE(GetPrinterW(h, level, buf.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed));
    auto inside = [&](const void* p) { return p >= buf.data() && p < buf.data() + buf.size(); };
    if (level == 1) {
      auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buf.data());
      EXPECT_EQ(std::u16string(info->pName), u"Office QX");
      EXPECT_TRUE(inside(info->pName));
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
      EXPECT_EQ(std::u16string(info->pPrinterName), u"Office QX");
      EXPECT_EQ(std::u16string(info->pDriverName), u"QX380-2 Series");
      EXPECT_EQ(std::u16string(info->pPortName), u"IP_192.0.2.10");
      EXPECT_EQ(info->Attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL));
      EXPECT_TRUE(inside(info->pPortName));
    }
  }
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 7, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed));
  auto* drv = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
  EXPECT_EQ(drv->cVersion, 3u);
  EXPECT_EQ(std::u16string(drv->pName), u"QX380-2 Series");
  EXPECT_EQ(std::u16string(drv->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(drv->pDriverPath), u"\\opt\\drv\\folder\\QXDRV.DLL");
  EXPECT_EQ(std::u16string(drv->pConfigFile), u"\\opt\\drv\\folder\\QXUI.DLL");
  EXPECT_EQ(std::u16string(drv->pDataFile), u"\\opt\\drv\\folder\\QXDATA.BIN");
  WCHAR env[] = u"Windows NT x86";
  EXPECT_FALSE(GetPrinterDriverW(h, env, 2, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  ClosePrinter(h);
}

// The printer's global default DEVMODE (level 8, the one level 2 hands out)
// and the calling user's own (level 9): stored, read back and cleared; a
// stored value whose length is not what its header announces counts as none.
TEST_F(Spooler, DefaultDevModesByLevel) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  auto devmode = [](SHORT orientation, WORD extra) {
    std::vector<BYTE> b(sizeof(DEVMODEW) + extra, 0x5A);
    auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
    std::memset(dm, 0, sizeof *dm);
    dm->dmSpecVersion = 0x0401;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    dm->dmFields = DM_ORIENTATION;
    dm->dmOrientation = orientation;
    return b;
  };
  auto read = [&](DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> info(needed);
    EXPECT_TRUE(GetPrinterW(h, level, info.data(), needed, &needed)) << level;
    const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
    if (!dm) return std::vector<BYTE>();
    const BYTE* b = reinterpret_cast<const BYTE*>(dm);
    EXPECT_LE(b + dm->dmSize + dm->dmDriverExtra, info.data() + info.size());
    return std::vector<BYTE>(b, b + dm->dmSize + dm->dmDriverExtra);
  };
  auto store = [&](DWORD level, std::vector<BYTE>* dm) {
    PRINTER_INFO_9W info{dm ? reinterpret_cast<DEVMODEW*>(dm->data()) : nullptr};
    return SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&info), 0);
  };
  std::vector<BYTE> global = devmode(DMORIENT_PORTRAIT, 12), own = devmode(DMORIENT_LANDSCAPE, 20);
  EXPECT_TRUE(read(8).empty());
  EXPECT_TRUE(read(9).empty());
  ASSERT_TRUE(store(8, &global));
  EXPECT_EQ(read(8), global);
  EXPECT_EQ(read(2), global);
  EXPECT_TRUE(read(9).empty());
  ASSERT_TRUE(store(9, &own));
  EXPECT_EQ(read(9), own);
  EXPECT_EQ(read(8), global);

  // The user's value as a damaged profile holds it: one byte short.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"Office QX", 0, REG_BINARY, own.data(), DWORD(own.size() - 1)), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(read(9).empty());

  // A user without administer access keeps preferences of their own but
  // cannot change the printer's default.
  ClosePrinter(h);
  h = Open(PRINTER_ACCESS_USE);
  EXPECT_TRUE(store(9, &own));
  EXPECT_FALSE(store(8, &own));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(store(9, nullptr));
  EXPECT_TRUE(read(9).empty());
  EXPECT_EQ(read(8), global);
  ClosePrinter(h);
}

// The machine's printers in name order, each record's strings inside the
// caller's block; a block one byte short asks for the size again.
TEST_F(Spooler, EnumPrintersListsThePrintersOfThisMachine) {
  VlmPrinterSetup setup{u"Annex", u"QX380-2 Series", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(VlmAddPrinter(&setup));
  DWORD needed = 0, returned = 7;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  std::vector<BYTE> buf(needed);
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buf.data(), needed - 1, &needed, &returned));
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buf.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buf.data());
  EXPECT_EQ(std::u16string(info[0].pPrinterName), u"Annex");
  EXPECT_EQ(std::u16string(info[0].pPortName), u"LPT1:");
  EXPECT_EQ(std::u16string(info[1].pPrinterName), u"Office QX");
  EXPECT_EQ(std::u16string(info[1].pPortName), u"IP_192.0.2.10");
  for (const auto* p : {info[0].pPrinterName, info[0].pPortName, info[1].pPrinterName, info[1].pPortName})
    EXPECT_TRUE(reinterpret_cast<const BYTE*>(p) >= buf.data() + 2 * sizeof *info &&
                reinterpret_cast<const BYTE*>(p) < buf.data() + buf.size());
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ASSERT_TRUE(EnumPrintersW(0, nullptr, 4, nullptr, 0, &needed, &returned));  // no kind asked: none
  EXPECT_EQ(returned, 0u);
}

// A damaged database under the system root is named with its cause, which
// stays attached to the error code it explains and only to that, and the
// file is left as it was.
TEST(SystemRootFaults, DamagedDatabaseIsNamedAndKept) {
  vlmtest::TempDir dir;
  const std::string junk(4096, '\x5A');
  std::FILE* out = std::fopen(dir.file("registry.db").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(junk.data(), 1, junk.size(), out);
  std::fclose(out);
  ASSERT_TRUE(VlmSetSystemRoot(dir.path().c_str()));
  VlmPrinterSetup setup{u"Office QX", u"QX380-2 Series", u"IP_192.0.2.10", 0};
  EXPECT_FALSE(VlmAddPrinter(&setup));
  const DWORD code = GetLastError();
  char detail[512];
  ASSERT_GT(VlmGetLastErrorDetail(detail, sizeof detail), 0u);
  EXPECT_NE(std::string(detail).find(dir.file("registry.db") + ": damaged"), std::string::npos) << detail;
  // Cut to the caller's buffer.
  char small[8];
  EXPECT_EQ(VlmGetLastErrorDetail(small, sizeof small), std::strlen(detail));
  EXPECT_EQ(std::string(small), std::string(detail, 7));
  // Another code, or success, has no such cause; the same code again has.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(VlmGetLastErrorDetail(detail, sizeof detail), 0u);
  EXPECT_STREQ(detail, "");
  SetLastError(code);
  EXPECT_GT(VlmGetLastErrorDetail(detail, sizeof detail), 0u);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(VlmGetLastErrorDetail(detail, sizeof detail), 0u);
  VlmSetSystemRoot(nullptr);
  std::FILE* f = std::fopen(dir.file("registry.db").c_str(), "rb");
  std::string kept(8192, '\0');
  kept.resize(std::fread(kept.data(), 1, kept.size(), f));
  std::fclose(f);
  EXPECT_EQ(kept, junk);
}

// A system root belongs to one account: one of this user that others may
// enter is made private before it is used; one of another user, one that
// holds another user's file, is refused with the reason and left as it was,
// whether it is chosen by name or by $VLM_SYSROOT.
TEST(SystemRootFaults, RootsOthersCanReachAreMadePrivateOrRefused) {
  const bool asRoot = geteuid() == 0;
  struct Case {
    const char* what;
    mode_t mode;
    bool ownedByOther;   // the folder itself belongs to another user
    bool foreignFile;    // another user put a file in it
    bool usable;
    const char* words;
  } cases[] = {
      {"open to everyone", 0777, false, false, true, ""},
      {"open to the group", 0770, false, false, true, ""},
      {"readable by others", 0755, false, false, true, ""},
      {"private already", 0700, false, false, true, ""},
      {"another user's file in it", 0777, false, true, false, "let another user put "},
      {"another user's folder", 0777, true, false, false, "belongs to another user"},
  };
  for (const Case& c : cases) {
    for (bool byEnvironment : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byEnvironment ? ", $VLM_SYSROOT" : ", chosen by name"));
      if ((c.ownedByOther || c.foreignFile) && !asRoot) continue;  // no other user to act as
      vlmtest::TempDir dir;
      const std::string root = dir.file("root");
      ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
      if (c.foreignFile) {
        std::FILE* planted = std::fopen((root + "/registry.db").c_str(), "wb");
        ASSERT_NE(planted, nullptr);
        std::fclose(planted);
        ASSERT_EQ(chown((root + "/registry.db").c_str(), 65534, 65534), 0);
      }
      if (c.ownedByOther) {
        ASSERT_EQ(chown(root.c_str(), 65534, 65534), 0);
      }
      ASSERT_EQ(chmod(root.c_str(), c.mode), 0);
      BOOL chosen = TRUE;
      if (byEnvironment) {
        setenv("VLM_SYSROOT", root.c_str(), 1);
        VlmSetSystemRoot(nullptr);
      } else {
        chosen = VlmSetSystemRoot(root.c_str());
      }
      HKEY key = nullptr;
      const LONG rc = chosen ? RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora", 0, nullptr, 0, KEY_WRITE,
                                               nullptr, &key, nullptr)
                             : LONG(GetLastError());
      const BOOL added = rc == ERROR_SUCCESS;
      if (key) RegCloseKey(key);
      SetLastError(DWORD(rc));  // as a caller reports a failed registry call
      char detail[512] = {};
      VlmGetLastErrorDetail(detail, sizeof detail);
      struct stat st;
      ASSERT_EQ(stat(root.c_str(), &st), 0);
      EXPECT_EQ(added, c.usable ? TRUE : FALSE) << detail;
      EXPECT_EQ(st.st_mode & 07777, c.usable ? 0700u : unsigned(c.mode));
      if (!c.usable) {
        EXPECT_NE(std::string(detail).find("the system root " + root + ": permission denied"), std::string::npos)
            << detail;
        EXPECT_NE(std::string(detail).find(c.words), std::string::npos) << detail;
      }
      unsetenv("VLM_SYSROOT");
      VlmSetSystemRoot(nullptr);
      chown(root.c_str(), geteuid(), getegid());
      chmod(root.c_str(), 0700);
    }
  }
}

// Level 7: publishing needs administer access and one known action; each
// action but withdrawing refreshes what is published of the driver from its
// configuration library, a capability it stops answering leaving nothing.
TEST_F(Spooler, PublishingRefreshesTheDriversProperties) {
  const std::u16string folder = vlmtest::U16(VLMTEST_MODULE_DIR);
  std::u16string name = u"Test Driver", driver = folder + u"/VLMTESTOK.DLL", data = folder + u"/DATA.BIN";
  DRIVER_INFO_2W record{3, name.data(), nullptr, driver.data(), data.data(), driver.data()};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&record)));
  VlmPrinterSetup setup{u"Published", u"Test Driver", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(VlmAddPrinter(&setup));
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS}, use{nullptr, nullptr, PRINTER_ACCESS_USE};
  WCHAR printerName[] = u"Published";
  HANDLE h = nullptr, user = nullptr;
  ASSERT_TRUE(OpenPrinterW(printerName, &h, &all));
  ASSERT_TRUE(OpenPrinterW(printerName, &user, &use));
  auto set = [](HANDLE printer, DWORD action) {
    PRINTER_INFO_7W info{nullptr, action};
    return SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info), 0);
  };
  const std::u16string key = u"System\\CurrentControlSet\\Control\\Print\\Printers\\Published\\DsDriver";
  auto value = [&](const char16_t* v, DWORD* type) {
    std::vector<BYTE> out(512);
    DWORD size = DWORD(out.size());
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::vector<BYTE>();
    const bool found = RegQueryValueExW(k, v, nullptr, type, out.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    out.resize(found ? size : 0);
    return out;
  };
  auto attributes = [&] {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    return reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->Attributes;
  };

  struct Refused {
    HANDLE printer;
    DWORD action, error;
  } refused[] = {{user, DSPRINT_UPDATE, ERROR_ACCESS_DENIED},
                 {h, DSPRINT_PENDING, ERROR_INVALID_PARAMETER},
                 {h, DSPRINT_PUBLISH | DSPRINT_UPDATE, ERROR_INVALID_PARAMETER},
                 {h, 0, ERROR_INVALID_PARAMETER}};
  for (const Refused& r : refused) {
    EXPECT_FALSE(set(r.printer, r.action)) << r.action;
    EXPECT_EQ(GetLastError(), r.error) << r.action;
  }
  DWORD type = 0;
  EXPECT_TRUE(value(u"printCollate", &type).empty());

  // Updating a printer not published refreshes the driver's values only.
  ASSERT_TRUE(set(h, DSPRINT_UPDATE));
  EXPECT_EQ(attributes(), DWORD(PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(value(u"printCollate", &type), std::vector<BYTE>{1});
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(value(u"printDuplexSupported", &type), std::vector<BYTE>{0});
  std::vector<BYTE> copies = value(u"printMaxCopies", &type);
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(copies[0] | copies[1] << 8, 999);
  std::vector<BYTE> dpi = value(u"printMaxResolutionSupported", &type);
  ASSERT_EQ(dpi.size(), 4u);
  EXPECT_EQ(dpi[0] | dpi[1] << 8, 1200);
  auto text = [](const std::vector<BYTE>& bytes) {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  };
  EXPECT_EQ(text(value(u"printMediaSupported", &type)), std::u16string(u"A4\0Letter\0\0", 11));
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(text(value(u"printOrientationsSupported", &type)), std::u16string(u"PORTRAIT\0LANDSCAPE\0\0", 20));
  EXPECT_EQ(text(value(u"printRateUnit", &type)), std::u16string(u"LinesPerMinute\0", 15));
  EXPECT_TRUE(value(u"printStaplingSupported", &type).empty());  // not answered
  EXPECT_TRUE(value(u"printPagesPerMinute", &type).empty());

  // The driver now staples: published, the value follows; withdrawn, the
  // values stay as the spooler keeps them, until the next update.
  DWORD one = 1, zero = 0;
  WCHAR stapler[] = u"Stapler";
  ASSERT_EQ(SetPrinterDataW(h, stapler, REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), DWORD(ERROR_SUCCESS));
  ASSERT_TRUE(set(h, DSPRINT_PUBLISH));
  EXPECT_EQ(attributes(), DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_PUBLISHED));
  EXPECT_EQ(value(u"printStaplingSupported", &type), std::vector<BYTE>{1});
  ASSERT_EQ(SetPrinterDataW(h, stapler, REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4), DWORD(ERROR_SUCCESS));
  ASSERT_TRUE(set(h, DSPRINT_UNPUBLISH));
  EXPECT_EQ(attributes(), DWORD(PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(value(u"printStaplingSupported", &type), std::vector<BYTE>{1});
  ASSERT_TRUE(set(h, DSPRINT_REPUBLISH));
  EXPECT_EQ(attributes(), DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_PUBLISHED));
  EXPECT_EQ(value(u"printStaplingSupported", &type), std::vector<BYTE>{0});

  // A driver without a configuration library refreshes nothing; deleting the
  // printer takes its values with it.
  HANDLE office = Open(PRINTER_ALL_ACCESS);
  EXPECT_TRUE(set(office, DSPRINT_UPDATE));
  ClosePrinter(office);
  ClosePrinter(user);
  ClosePrinter(h);
  ASSERT_TRUE(VlmDeletePrinter(u"Published"));
  EXPECT_TRUE(value(u"printCollate", &type).empty());
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\Published", 0,
                          KEY_READ, &gone),
            ERROR_FILE_NOT_FOUND);
}
