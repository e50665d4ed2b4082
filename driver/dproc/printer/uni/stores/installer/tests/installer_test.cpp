// The installer exports as an installer reaches them (VLMDRVXU.DLL of the
// build's driver folder with the sample model), and the printer-wide block.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stores/auth/auth_store.h"
#include "stores/easyset/easyset.h"
#include "exports/vlmdrvxu.h"
#include "stores/installer/installer.h"
#include "stores/localize/localize.h"
#include "stores/overlay/form_lists.h"
#include "records/devdmode.h"
#include "records/devoption.h"
#include "records/find_oemdev.h"
#include "records/intersheet.h"
#include "records/oemdev.h"
#include "stores/settings/settings.h"
#include "spool/private_devmode.h"
#include "testing/model_fixture.h"
#include "testing/watermark_fixture.h"
#include "testsupport/form_files.h"
#include "stores/uiquery/ui_query.h"
#include "stores/watermark/watermark_store.h"

namespace {

class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXU.DLL").c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  vlmtest::TempSysRoot root_;
  HMODULE module_ = nullptr;
};

TEST_F(LoadedLibrary, ResultTextsFallBackToTheUnknownText) {
  auto text = BindExport(module_, vlmdrvxu::kSPRINST_GetErrorMsg);
  ASSERT_NE(text, nullptr);
  struct Case {
    LONG code;
    const char* expected;
  };
  const Case cases[] = {
      {0, "The operation completed."},
      {10, "The settings file was made for another model."},
      {12, "Unknown error."},  // the sample model has no text of its own
      {16, "Unknown error."},
      {-1, "Unknown error."},
  };
  for (const Case& c : cases) EXPECT_STREQ(text(c.code), c.expected) << c.code;
}

TEST_F(LoadedLibrary, FindsTheBlockAtAnOddOffset) {
  auto find = BindExport(module_, vlmdrvxu::kFindOEMDevPtr);
  ASSERT_NE(find, nullptr);
  const DWORD extra = kOemDevSize + 9;
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(extra);
  BYTE* block = bytes.data() + sizeof(DEVMODEW) + 5;
  const DWORD size = kOemDevSize, version = 1;
  std::memcpy(block, &size, 4);
  std::memcpy(block + 4, "SPLX", 4);
  std::memcpy(block + 8, &version, 4);
  EXPECT_EQ(reinterpret_cast<BYTE*>(find(dm)), block);
  // A head whose block would run past the driver-extra bytes is not taken.
  dm->dmDriverExtra = static_cast<WORD>(5 + kOemDevSize - 1);
  SetLastError(0);
  EXPECT_EQ(find(dm), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(InstallerMessages, WithoutAnUnknownTextEveryMissingTextIsEmpty) {
  vlmtest::TempDir folder;
  std::string path = drvtest::CompileModel(folder, "entry DDFUM_ErrMsg elements\n  ERMSG_01 \"one\"\nend\n",
                                           "model.vpds", false);
  DataFile* file = DataFile_OpenW(vlmtest::U16(path).c_str());
  ASSERT_NE(file, nullptr);
  FreeInstallerErrorMessages();
  LoadInstallerErrorMessages(file);
  DataFile_Close(file);
  EXPECT_STREQ(SPRINST_GetErrorMsg(1), "one");
  EXPECT_STREQ(SPRINST_GetErrorMsg(2), "");
  EXPECT_STREQ(SPRINST_GetErrorMsg(99), "");
  FreeInstallerErrorMessages();
}

// Two printers of the build's driver folder and the installer exports of
// its VLMDRVXU.DLL.
class Installer : public LoadedLibrary {
 protected:
  void SetUp() override {
    LoadedLibrary::SetUp();
    drvtest::AddPrinter(u"Source", VLM_TEST_DRIVER_DIR);
    drvtest::AddPrinter(u"Target", VLM_TEST_DRIVER_DIR);
    exportFn_ = BindExport(module_, vlmdrvxu::kSPRINST_SettingExport);
    importFn_ = BindExport(module_, vlmdrvxu::kSPRINST_SettingImport);
    ASSERT_TRUE(exportFn_ && importFn_);
  }
  // The printer's current DEVMODE as the spooler gives it.
  std::vector<BYTE> Current(const char16_t* printer) {
    HANDLE h = drvtest::OpenAdmin(printer);
    std::u16string name(printer);
    LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
    std::vector<BYTE> dm(size > 0 ? size : 0);
    EXPECT_GE(DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_OUT_BUFFER),
              0);
    ClosePrinter(h);
    return dm;
  }
  void SetCurrent(const char16_t* printer, std::vector<BYTE>& dm) {
    HANDLE h = drvtest::OpenAdmin(printer);
    ASSERT_EQ(CommitPrinterDevMode(reinterpret_cast<DEVMODEW*>(dm.data()), h, FALSE), kInstallOk);
    ClosePrinter(h);
  }
  static OEMDEV* Block(const std::vector<BYTE>& dm) {
    return FindOEMDevPtr(reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(dm.data())));
  }
  static void SetField(OEMDEV* block, const char* key, LONG value) {
    OemDevField f;
    ASSERT_TRUE(OemDevFindField(key, &f)) << key;
    std::memcpy(reinterpret_cast<BYTE*>(block) + f.offset, &value, f.size);
  }
  std::string File(const char* name) { return dir_.file(name); }

  vlmtest::TempDir dir_;
  vlmdrvxu::PFN_SPRINST_SettingExport exportFn_ = nullptr;
  vlmdrvxu::PFN_SPRINST_SettingImport importFn_ = nullptr;
};

// The keys of the fields whose bytes differ, block order. The printer handle
// of the fetch and the checksum that follows the rest are left out.
std::string DifferingFields(const OEMDEV* a, const OEMDEV* b) {
  size_t count = 0;
  const OemDevFieldInfo* table = OemDevFieldTable(&count);
  const BYTE* x = reinterpret_cast<const BYTE*>(a);
  const BYTE* y = reinterpret_cast<const BYTE*>(b);
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const OemDevFieldInfo& f = table[i];
    if (std::string(f.name) == "hPrinter" || std::string(f.name) == "dwCheckSum") continue;
    const DWORD span = f.count > 1 ? f.stride * (f.count - 1) + f.size : f.size;
    if (std::memcmp(x + f.offset, y + f.offset, span) != 0) out += std::string(f.name) + " ";
  }
  return out;
}

TEST_F(Installer, ImportOnAnotherPrinterReproducesTheBlock) {
  std::vector<BYTE> source = Current(u"Source");
  ASSERT_NE(Block(source), nullptr);
  reinterpret_cast<DEVMODEW*>(source.data())->dmCopies = 7;
  SetField(Block(source), "nCopies", 7);
  SetField(Block(source), "bRotate180", 1);
  SetField(Block(source), "WmkInfo.crColor", 0x123456);
  SetCurrent(u"Source", source);
  source = Current(u"Source");
  const WORD copies = Block(source)->nCopies;
  const DWORD colour = Block(source)->WmkInfo.crColor;
  ASSERT_EQ(copies, 7);
  ASSERT_EQ(colour, 0x123456u);
  // The first import brings the derived fields in step (the output paper
  // size follows the paper); from then on the block travels unchanged.
  ASSERT_EQ(exportFn_("Source", File("first.vsf").c_str()), kInstallOk);
  ASSERT_EQ(importFn_("Source", File("first.vsf").c_str()), kInstallOk);
  source = Current(u"Source");

  ASSERT_EQ(exportFn_("Source", File("source.vsf").c_str()), kInstallOk);
  ASSERT_EQ(importFn_("Target", File("source.vsf").c_str()), kInstallOk);
  std::vector<BYTE> target = Current(u"Target");
  ASSERT_NE(Block(target), nullptr);
  // Only what a settings file never carries may differ: the trailer's
  // checksum follows the rest.
  EXPECT_EQ(DifferingFields(Block(source), Block(target)), "");
}

// Settings whose notification address would break the device's command
// line are refused on import, and the printer keeps what it had.
TEST_F(Installer, ImportRefusesAnAddressTheDeviceCannotTake) {
  ASSERT_EQ(exportFn_("Source", File("good.vsf").c_str()), kInstallOk);
  std::vector<BYTE> target = Current(u"Target");
  const char16_t hostile[] = u"a\"@b\r\n@PJL";
  std::memcpy(Block(target)->szEmailAddress, hostile, sizeof hostile);
  SetCurrent(u"Target", target);
  target = Current(u"Target");
  EXPECT_EQ(importFn_("Target", File("good.vsf").c_str()), kInstallBadPersonalValue);
  EXPECT_EQ(DifferingFields(Block(target), Block(Current(u"Target"))), "");
}

TEST_F(Installer, RefusedFilesChangeNothing) {
  ASSERT_EQ(exportFn_("Source", File("good.vsf").c_str()), kInstallOk);
  std::vector<BYTE> before = Current(u"Target");
  SetField(Block(before), "WmkInfo.crColor", 0x654321);
  SetCurrent(u"Target", before);
  before = Current(u"Target");
  const std::vector<BYTE> again = Current(u"Target");
  ASSERT_EQ(DifferingFields(Block(before), Block(again)), "");
  std::string good;
  {
    std::ifstream in(File("good.vsf"), std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    LONG expected;
    DWORD error = 0;  // the cause left as the last error, when one is
  };
  const Case cases[] = {
      {"versionnum 2 before the model", replaced("model=\"QX380-2 Series\"\r\nversion=\"1.2.6\"\r\nversionnum=1",
                                                  "model=\"Other\"\r\nversion=\"1.2.6\"\r\nversionnum=2"),
       kInstallBadVersion},
      {"another model", replaced("model=\"QX380-2 Series\"", "model=\"QX380-2 Series Mono\""), kInstallOtherModel},
      {"another language", replaced("language=\"EN-US\"", "language=\"JA\""), kInstallOtherLanguage},
      // Cut short (a scale of 100 would read as 1 and every later section
      // as absent) or holding a NUL byte: refused whole, with the reason.
      {"cut inside its header", good.substr(0, 40), kInstallCannotReadFile, ERROR_HANDLE_EOF},
      {"cut inside a value", good.substr(0, good.find("nScale=100") + 8), kInstallCannotReadFile, ERROR_HANDLE_EOF},
      {"a NUL byte", replaced("nScale=100", std::string("nScale=1\0" "0", 10)), kInstallCannotReadFile,
       ERROR_FILE_CORRUPT},
      {"empty", "", kInstallCannotReadFile, ERROR_HANDLE_EOF},
      // Accepted files come last: they change the printer.
      {"language in other case", replaced("language=\"EN-US\"", "language=\"en-us\""), kInstallOk},
      {"another version and system",
       replaced("version=\"1.2.6\"\r\nversionnum=1\r\nsystem=\"Windows NT x86 Version-3\"",
                "version=\"9.9\"\r\nversionnum=1\r\nsystem=\"Other\""),
       kInstallOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(File("case.vsf"), std::ios::binary) << c.text;
    EXPECT_EQ(importFn_("Target", File("case.vsf").c_str()), c.expected);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.expected != kInstallOk) {
      const std::vector<BYTE> after = Current(u"Target");
      EXPECT_EQ(DifferingFields(Block(before), Block(after)), "");
    }
  }
  EXPECT_EQ(importFn_("No such printer", File("good.vsf").c_str()), kInstallCannotOpenPrinter);
  EXPECT_EQ(importFn_("Target", File("missing.vsf").c_str()), kInstallCannotReadFile);
}

// The watermark lists and their order go with the file: the personal ones
// and the order for every user, the shared ones only for an administrator.
TEST_F(Installer, WatermarkListsTravelWithTheFile) {
  constexpr char16_t kMaker[] = u"Velmora", kDriver[] = u"QX380-2 Series";
  auto record = [](const char* key, const char16_t* title) { return drvtest::SoundWatermark(key, title, 60); };
  const WatermarkRecord shared[2] = {record("K1", u"One"), record("", u"Two")};
  const WatermarkRecord mine[1] = {record("", u"Mine")};
  WatermarkOrderEntry order[3];
  WMOrder_FromWatermark(&order[0], &mine[0], FALSE);
  WMOrder_FromWatermark(&order[1], &shared[1], TRUE);
  WMOrder_FromWatermark(&order[2], &shared[0], TRUE);
  ASSERT_TRUE(WriteSharedWatermarks(u"Source", shared, 2));
  ASSERT_TRUE(WriteUserWatermarks(kMaker, u"Source", kDriver, mine, 1));
  ASSERT_TRUE(WriteWatermarkOrder(kMaker, u"Source", kDriver, order, 3));
  std::vector<BYTE> source = Current(u"Source");
  SetField(Block(source), "wWmkListPos", 2);
  SetCurrent(u"Source", source);
  ASSERT_EQ(exportFn_("Source", File("lists.vsf").c_str()), kInstallOk);

  struct Lists {
    std::vector<WatermarkRecord> shared, mine;
    std::vector<WatermarkOrderEntry> order;
  };
  auto lists = [&](const char16_t* printer) {
    Lists l;
    HANDLE h = drvtest::OpenAdmin(printer);
    WatermarkRecord *s = nullptr, *m = nullptr;
    WatermarkOrderEntry* o = nullptr;
    DWORD ns = ReadSharedWatermarks(h, &s), nm = ReadUserWatermarks(kMaker, printer, kDriver, &m);
    DWORD no = ReadWatermarkOrder(kMaker, printer, kDriver, ns, s, nm, m, &o);
    l.shared.assign(s, s + ns);
    l.mine.assign(m, m + nm);
    l.order.assign(o, o + no);
    for (void* p : {static_cast<void*>(s), static_cast<void*>(m), static_cast<void*>(o)})
      if (p) LocalFree(p);
    ClosePrinter(h);
    return l;
  };
  auto same = [](const auto& a, const auto& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
  };

  VlmSetUserIsAdmin(FALSE);
  ASSERT_EQ(importFn_("Target", File("lists.vsf").c_str()), kInstallOk);
  VlmSetUserIsAdmin(TRUE);
  Lists user = lists(u"Target");
  EXPECT_TRUE(user.shared.empty());
  EXPECT_TRUE(same(user.mine, std::vector<WatermarkRecord>(mine, mine + 1)));
  // Without the shared records the order keeps only the personal one, and
  // the current watermark's place falls back to the first.
  ASSERT_EQ(user.order.size(), 1u);
  EXPECT_EQ(Block(Current(u"Target"))->wWmkListPos, 0);

  ASSERT_EQ(importFn_("Target", File("lists.vsf").c_str()), kInstallOk);
  const Lists from = lists(u"Source"), to = lists(u"Target");
  EXPECT_TRUE(same(to.shared, from.shared));
  EXPECT_TRUE(same(to.mine, from.mine));
  EXPECT_TRUE(same(to.order, std::vector<WatermarkOrderEntry>(order, order + 3)));
  EXPECT_EQ(Block(Current(u"Target"))->wWmkListPos, 2);
}

// The user's overlay forms go with the file; a form that is no valid file
// where the file is imported is left out, and the chosen form's place must
// lie inside what is left (none left turns the overlay off).
TEST_F(Installer, OverlayFormsTravelAndThePlaceFollows) {
  auto form = [&](const char* name) {
    std::string path = File(name);
    const std::vector<uint8_t> bytes = vlmtest::FormFileBytes(1);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return vlmtest::U16(path);
  };
  const std::u16string a = form("A.VFO"), b = form("B.VFO"), c = form("C.VFO");
  FormFileList* list = FormList_Load(u"Velmora", u"Source", u"QX380-2 Series");
  ASSERT_NE(list, nullptr);
  for (const std::u16string& path : {a, b, c}) ASSERT_NE(FormList_AddFile(list, path.c_str()), nullptr);
  ASSERT_TRUE(FormList_Save(list));
  FormList_Free(list);
  std::vector<BYTE> source = Current(u"Source");
  SetField(Block(source), "nFormListPos", 2);
  SetField(Block(source), "bOverlay", 1);
  SetCurrent(u"Source", source);
  ASSERT_EQ(exportFn_("Source", File("forms.vsf").c_str()), kInstallOk);

  auto targetForms = [] {
    std::vector<std::u16string> paths;
    FormFileList* l = FormList_Load(u"Velmora", u"Target", u"QX380-2 Series");
    for (FormFileNode* n = FormList_GetFirst(l); n; n = n->next) paths.push_back(n->path);
    FormList_Free(l);
    return paths;
  };
  std::remove(File("B.VFO").c_str());
  ASSERT_EQ(importFn_("Target", File("forms.vsf").c_str()), kInstallOk);
  EXPECT_EQ(targetForms(), (std::vector<std::u16string>{a, c}));
  EXPECT_EQ(Block(Current(u"Target"))->nFormListPos, 0);
  EXPECT_EQ(Block(Current(u"Target"))->bOverlay, 1);

  std::remove(File("A.VFO").c_str());
  std::remove(File("C.VFO").c_str());
  ASSERT_EQ(importFn_("Target", File("forms.vsf").c_str()), kInstallOk);
  EXPECT_TRUE(targetForms().empty());
  EXPECT_EQ(Block(Current(u"Target"))->nFormListPos, -1);
  EXPECT_EQ(Block(Current(u"Target"))->bOverlay, 0);
}

// The output method a file carries is the user's own, kept in the user's
// store on both printers.
TEST_F(Installer, OutputMethodTravelsAsTheUsersOwn) {
  HANDLE source = drvtest::OpenAdmin(u"Source"), target = drvtest::OpenAdmin(u"Target");
  ASSERT_TRUE(AuthReg_SetOutputMethod(source, u"Velmora", 3));
  ASSERT_EQ(exportFn_("Source", File("method.vsf").c_str()), kInstallOk);
  ASSERT_EQ(importFn_("Target", File("method.vsf").c_str()), kInstallOk);
  BYTE method = 0;
  ASSERT_TRUE(AuthReg_GetOutputMethod(target, u"Velmora", &method, 1));
  EXPECT_EQ(method, 3);
  EXPECT_EQ(Block(Current(u"Target"))->nOutputMethod, 3);
  ClosePrinter(source);
  ClosePrinter(target);
}

// The user's insert-sheet page lists and Excel job control go with the file.
TEST_F(Installer, UserListsAndExcelJobControlTravel) {
  HANDLE source = drvtest::OpenAdmin(u"Source"), target = drvtest::OpenAdmin(u"Target");
  WCHAR driver[261] = {};
  GetPrinterInfoDriverName(source, driver, 261);
  InterSheetList* list = LoadCurrentUserInterSheetList(u"Velmora", u"Source", driver, 3, FALSE);
  ASSERT_NE(list, nullptr);
  lstrcpynW(list->name, u"Chapters", 17);
  list->TabPaper.nGap = 41;
  ASSERT_TRUE(SaveCurrentUserInterSheetList(u"Velmora", u"Source", driver, 3, list));
  FreeInterSheetList(list);
  CreateExcelJobCtrlKey(source, 0, u"Velmora");
  ASSERT_TRUE(SetExcelJobCtrl(source, 0, u"Velmora"));

  ASSERT_EQ(exportFn_("Source", File("lists.vsf").c_str()), kInstallOk);
  ASSERT_EQ(importFn_("Target", File("lists.vsf").c_str()), kInstallOk);
  InterSheetList* copied = LoadCurrentUserInterSheetList(u"Velmora", u"Target", driver, 3, FALSE);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::u16string(copied->name), u"Chapters");
  EXPECT_EQ(copied->TabPaper.nGap, 41);
  FreeInterSheetList(copied);
  EXPECT_EQ(GetExcelJobCtrl(target, u"Velmora"), 0u);
  ClosePrinter(source);
  ClosePrinter(target);
}

// Personal data: each value checked on its own (a bad one gives 14 and is
// skipped), passwords enciphered, the completeness bytes set, and a long
// value read whole rather than cut to the length of the key list.
TEST_F(Installer, PersonalDataAppliesTheValuesThatPassTheirChecks) {
  auto personal = BindExport(module_, vlmdrvxu::kSPRINST_PersonalInfoImport);
  ASSERT_NE(personal, nullptr);
  const std::string longName(80, 'n');
  struct Case {
    const char* name;
    std::string ini;
    LONG expected;
    BYTE userType, userComplete, trackComplete;
    WORD server;
  };
  const Case cases[] = {
      {"registered user, bad server",
       "[PersonalInfo]\r\nVLUserName=" + longName +
           "\r\n; the password\r\n\r\nVLUserKey=secret1\r\nVLSectionName=Sales\r\nVLSectionKey=1234\r\n"
           "ServerSetting=21\r\nBoxNum=7\r\n",
       kInstallBadPersonalValue, 1, 1, 1, 1},
      {"public user, server 5", "[PersonalInfo]\r\nVLUserName=Public\r\nServerSetting=5\r\n", kInstallOk, 0, 1, 1,
       5},
      {"server 0", "[PersonalInfo]\r\nServerSetting=0\r\n", kInstallBadPersonalValue, 0, 1, 1, 5},
      {"misspelled section imports nothing", "[PersonalInfos]\r\nVLUserName=Alice\r\nServerSetting=7\r\n",
       kInstallCannotReadFile, 0, 1, 1, 5},
      {"misspelled keys import nothing", "[PersonalInfo]\r\nVLUserNam=Alice\r\nServerSeting=7\r\n",
       kInstallCannotReadFile, 0, 1, 1, 5},
      {"keys for other programs only", "[PersonalInfo]\r\nBoxNum=7\r\n", kInstallOk, 0, 1, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(File("personal.ini"), std::ios::binary) << c.ini;
    EXPECT_EQ(personal("Target", File("personal.ini").c_str()), c.expected);
    const std::vector<BYTE> dm = Current(u"Target");
    const OEMDEV* block = Block(dm);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->nUserType, c.userType);
    EXPECT_EQ(block->byUserAuthentication, c.userComplete);
    EXPECT_EQ(block->byAccountTrack, c.trackComplete);
    EXPECT_EQ(block->nAuthServer, c.server);
  }
  const std::vector<BYTE> dm = Current(u"Target");
  const OEMDEV* block = Block(dm);
  WCHAR name[81];
  std::memcpy(name, block->szAuthUserName, sizeof name);
  EXPECT_EQ(vlmtest::U8(name), longName);
  EXPECT_GT(block->wAuthUserPassLen, 0);
  EXPECT_NE(std::memcmp(block->szAuthUserPass, "secret1", 7), 0);
  EXPECT_GT(block->wDeptPassLen, 0);
}

// The password is read by the driver's own reader, the other keys by the
// system's profile functions: both find their keys in a file with bare LF
// line ends. Where the two still read a file apart (a lone CR ends a line
// only for the system's), the import says the password was not taken
// instead of reporting success without it.
TEST_F(Installer, APasswordIsReadAsTheOtherKeysAre) {
  auto personal = BindExport(module_, vlmdrvxu::kSPRINST_PersonalInfoImport);
  ASSERT_NE(personal, nullptr);
  const struct {
    const char* name;
    const char* ini;
    LONG expected;
    bool passwordTaken;
  } cases[] = {
      {"bare LF", "[PersonalInfo]\nVLUserName=Alice\nVLUserKey=secret1\n", kInstallOk, true},
      {"lone CR", "[PersonalInfo]\rVLUserName=Alice\rVLUserKey=secret1\r", kInstallBadPersonalValue, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drvtest::AddPrinter(vlmtest::U16(c.name).c_str(), VLM_TEST_DRIVER_DIR);
    std::ofstream(File("personal.ini"), std::ios::binary) << c.ini;
    EXPECT_EQ(personal(c.name, File("personal.ini").c_str()), c.expected);
    const std::vector<BYTE> dm = Current(vlmtest::U16(c.name).c_str());
    const OEMDEV* block = Block(dm);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->nUserType, 1);
    EXPECT_EQ(block->wAuthUserPassLen > 0, c.passwordTaken);
    EXPECT_EQ(block->byUserAuthentication, c.passwordTaken ? 1 : 0);
  }
}

TEST_F(Installer, FixedSettingsKeepSevenRowsAndActOnTheBlock) {
  auto fix = BindExport(module_, vlmdrvxu::kSPRINST_FixSetting);
  ASSERT_NE(fix, nullptr);
  struct Case {
    const char* name;
    const char* ini;
    LONG expected;
    std::vector<std::string> keys;  // the stored rows' keys
    BYTE outputMethod, colorMode;  // the sample's defaults: 0 (not kept) and 1
  };
  // The model's OutputMethod list names the method by its own ids (Print 1,
  // Secure 2, Proof 3, Hold 4, Box 5); the record keeps the job's value. A
  // value the model does not know, or no [FixSetting] section, fixes
  // nothing and is refused: the printer keeps what was fixed before.
  const Case cases[] = {
      {"output method by keyword, any case", "[FixSetting]\r\nOutputMethod=outputmethod_hold\r\n", kInstallOk,
       {"OutputMethod"}, 2, 1},
      {"print prints", "[FixSetting]\r\nOutputMethod=OutputMethod_Normal\r\n", kInstallOk, {"OutputMethod"}, 0, 1},
      {"secure print", "[FixSetting]\r\nOutputMethod=OutputMethod_Secure\r\n", kInstallOk, {"OutputMethod"}, 3, 1},
      {"proof print", "[FixSetting]\r\nOutputMethod=OutputMethod_Proof\r\n", kInstallOk, {"OutputMethod"}, 4, 1},
      {"store in box", "[FixSetting]\r\nOutputMethod=OutputMethod_Box\r\n", kInstallOk, {"OutputMethod"}, 7, 1},
      {"section in another letter case", "[fixsetting]\nOutputMethod=OutputMethod_Hold\n", kInstallOk,
       {"OutputMethod"}, 2, 1},
      {"unknown output method", "[FixSetting]\r\nOutputMethod=Hold\r\n", kInstallCannotReadFile, {}, 0, 1},
      {"full colour", "[FixSetting]\r\nSelectColor=FullColor\r\n", kInstallCannotReadFile, {}, 0, 1},
      {"colour of the second row", "[FixSetting]\r\nSelectColor_RB=Color\r\n", kInstallCannotReadFile, {}, 0, 1},
      {"one unknown value refuses the good ones",
       "[FixSetting]\r\nSelectColor=Grayscale\r\nOutputMethod=Fax\r\n", kInstallCannotReadFile, {}, 0, 1},
      {"misspelled section", "[FixSettings]\r\nOutputMethod=OutputMethod_Hold\r\n", kInstallCannotReadFile, {},
       0, 1},
      {"no section at all", "OutputMethod=OutputMethod_Hold\r\n", kInstallCannotReadFile, {}, 0, 1},
      {"seven rows at most, SelectColor takes two",
       "[FixSetting]\r\nA=1\r\nB=2\r\nC=3\r\nSelectColor=Grayscale\r\nD=4\r\nE=5\r\nF=6\r\nG=7\r\n",
       kInstallOk, {"A", "B", "C", "SelectColor", "SelectColor_RB", "D", "E"}, 0, 1},
      {"empty values add nothing", "[FixSetting]\r\nA=\r\n", kInstallOk, {}, 0, 1},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string printer = "Fixed " + std::to_string(++number);
    const std::u16string wide = vlmtest::U16(printer);
    drvtest::AddPrinter(wide.c_str(), VLM_TEST_DRIVER_DIR);
    std::ofstream(File("fix.ini"), std::ios::binary) << c.ini;
    EXPECT_EQ(fix(printer.c_str(), File("fix.ini").c_str()), c.expected);
    HANDLE h = drvtest::OpenAdmin(wide.c_str());
    FixSettingRecord record = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(u"DD-FixSetting"), &type, reinterpret_cast<LPBYTE>(&record),
                                     sizeof record, &needed);
    ClosePrinter(h);
    std::vector<std::string> keys;
    if (rc == ERROR_SUCCESS)
      for (DWORD i = 0; i < record.count; ++i) keys.push_back(record.rows[i].key);
    EXPECT_EQ(keys, c.keys);
    const std::vector<BYTE> now = Current(wide.c_str());
    const BYTE method = Block(now)->nOutputMethod, colour = Block(now)->nColorMode;
    EXPECT_EQ(method, c.outputMethod);
    EXPECT_EQ(colour, c.colorMode);
  }
}

class PrinterWide : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"Wide", folder_.path());
    admin_ = drvtest::OpenAdmin(u"Wide");
  }
  void TearDown() override { ClosePrinter(admin_); }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE admin_ = nullptr;
};

TEST_F(PrinterWide, DevOptionDefaultsThenReadsWhatWasWritten) {
  DevOption read, defaults;
  Prc_ResetDevOption(&defaults);
  DWORD error = 0;
  DevDMode block;
  EXPECT_EQ(ReadPrivateDevModeData(&block, admin_, &error), kInstallCannotReadPrinterSettings);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(ReadPrinterDevOption(admin_, &read), kInstallOk);
  EXPECT_EQ(std::memcmp(&read, &defaults, sizeof read), 0);

  std::vector<BYTE> changed(sizeof(DevOption));
  for (size_t i = 0; i < changed.size(); ++i) changed[i] = static_cast<BYTE>(i * 13);
  ASSERT_EQ(WritePrinterDevOption(reinterpret_cast<const DevOption*>(changed.data()), admin_), kInstallOk);
  ASSERT_EQ(ReadPrinterDevOption(admin_, &read), kInstallOk);
  EXPECT_EQ(std::memcmp(&read, changed.data(), sizeof read), 0);
  ASSERT_EQ(ReadPrivateDevModeData(&block, admin_, &error), kInstallOk);
  EXPECT_EQ(std::memcmp(&block.devOption, changed.data(), sizeof read), 0);

  // A user who may not administer the printer cannot replace it.
  HANDLE user = nullptr;
  WCHAR name[] = u"Wide";
  ASSERT_TRUE(OpenPrinterW(name, &user, nullptr));
  EXPECT_EQ(WritePrinterDevOption(&defaults, user), kInstallCannotWritePrinterSettings);
  ClosePrinter(user);
}

}  // namespace
