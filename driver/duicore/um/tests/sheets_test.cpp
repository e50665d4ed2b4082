// The document and printer sheets of the printer-interface library: the page
// set over caller class and My Tab rights, the sheet modes, OK and Cancel,
// the tree tables, the trampolines and the printer events. The library's
// sources are compiled into this test and attached to its file in a copy of
// the driver folder.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "duicore.h"
#include "outside/vlmdrvapiif.h"
#include "records/drv_user_pass.h"
#include "records/fulldmode.h"
#include "sheets.h"
#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

const char16_t kPrinter[] = u"QX Office";

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
#define STUB_SET_COPIES (WM_APP + 1)

// The library attached to a copy of the driver folder; with `pages` the
// stand-in UI library of pages_stub.cpp replaces VLMDRVXU.DLL.
class SheetLibrary : public ::testing::Test {
 protected:
  void Attach(bool pages) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR)) {
      std::error_code ec;
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_.file(e.path().filename().string()), ec);
    }
    if (pages) {
      fs::copy_file(std::string(VLM_TEST_PAGES_DIR) + "/VLMDRVXU.DLL", dir_.file("VLMDRVXU.DLL"),
                    fs::copy_options::overwrite_existing);
    }
    const std::u16string folder = vlmtest::U16(dir_.path());
    VlmPrinterSetup setup = {kPrinter, u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, folder.c_str()));
    file_ = LoadLibraryExW(vlmtest::U16(dir_.file("VLMDRVXC.DLL")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file_, nullptr);
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(file_), DLL_PROCESS_ATTACH, nullptr));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &defaults));
    attached_ = true;
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    if (printer_) ClosePrinter(printer_);
    if (attached_) DllMain(reinterpret_cast<HINSTANCE>(file_), DLL_PROCESS_DETACH, nullptr);
    if (file_) FreeLibrary(file_);
  }
  LPWSTR name() const { return const_cast<LPWSTR>(kPrinter); }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HMODULE file_ = nullptr;
  HANDLE printer_ = nullptr;
  bool attached_ = false;
};

// ---- the page set ------------------------------------------------------------------------------

TEST(PageSet, ByCallerClassMyTabRightsAndPrinterBytes) {
  auto desc = std::make_unique<DeviceDescription>();
  const std::vector<DWORD> all = {100, 101, 110, 112, 190, 2531, 187};
  std::vector<DWORD> withMyTab = {800};
  withMyTab.insert(withMyTab.end(), all.begin(), all.end());
  struct Case {
    const char* name;
    LONG callerClass;
    BYTE right;       // the class's right in the model
    LONG management;  // "MyTab_Management"
    BYTE asRead;      // the class's right as read from the description
    BYTE openMode;    // DevOption byte 972
    BYTE sameForAll;  // DevOption byte 973
    std::vector<DWORD> pages;
  } cases[] = {
      {"administrator with My Tab on", kCallerAdministrator, 1, 0, 1, 0, 0, withMyTab},
      {"client with My Tab only", kCallerClient, 2, 0, 2, 0, 0, {800}},
      {"client without My Tab", kCallerClient, 0, 0, 0, 2, 0, all},
      {"managed user right on takes the printer's mode", kCallerUser, 1, 1, 1, 2, 0, {800}},
      {"managed user right only keeps its own", kCallerUser, 2, 1, 2, 0, 0, {800}},
      {"unmanaged user ignores the printer's mode", kCallerUser, 1, 0, 1, 0, 0, withMyTab},
      {"same for users and clients", kCallerClient, 2, 0, 2, 0, 1, all},
      {"same for all leaves the administrator", kCallerAdministrator, 1, 0, 1, 0, 1, withMyTab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desc->MyTab_Open = desc->MyTab_Open_User = desc->MyTab_Open_Client = 9;
    desc->MyTab_OpenAsRead = desc->MyTab_Open_UserAsRead = desc->MyTab_Open_ClientAsRead = 9;
    BYTE* right[] = {&desc->MyTab_Open, &desc->MyTab_Open_User, &desc->MyTab_Open_Client};
    BYTE* asRead[] = {&desc->MyTab_OpenAsRead, &desc->MyTab_Open_UserAsRead, &desc->MyTab_Open_ClientAsRead};
    *right[c.callerClass] = c.right;
    *asRead[c.callerClass] = c.asRead;
    desc->MyTab_Management = c.management;
    PageSet set = UdcChoosePages(kSheetModeDocument, c.callerClass, c.openMode, c.sameForAll, desc.get());
    EXPECT_EQ(std::vector<DWORD>(set.pageIds, set.pageIds + set.count), c.pages);
    EXPECT_EQ(set.myTabShown, c.pages.front() == 800);
    EXPECT_EQ(set.myTabOnly, c.pages.size() == 1);
  }
  PageSet printer = UdcChoosePages(kSheetModePrinter, kCallerUser, 2, 1, desc.get());
  EXPECT_EQ(std::vector<DWORD>(printer.pageIds, printer.pageIds + printer.count), (std::vector<DWORD>{102, 107}));
}

// The Configure page grows its tray list only for a model that reports the
// trays' media, and widens it when every media column can be shown.
TEST(PageSet, ConfigureTemplateFollowsTheModelsTrayMedia) {
  auto desc = std::make_unique<DeviceDescription>();
  struct Case {
    LONG devStatus, mediaDialog;
    DWORD page;
  } cases[] = {{0, 1, 102}, {0, 3, 102}, {1, 1, 207}, {1, 2, 156}, {1, 3, 156}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.devStatus << "/" << c.mediaDialog);
    *desc = DeviceDescription{};
    desc->Dlg_MediaType_DevStatus = c.devStatus;
    desc->Dlg_MediaType = c.mediaDialog;
    const PageSet printer = UdcChoosePages(kSheetModePrinter, kCallerUser, 0, 0, desc.get());
    EXPECT_EQ(std::vector<DWORD>(printer.pageIds, printer.pageIds + printer.count), (std::vector<DWORD>{c.page, 107}));
    EXPECT_STREQ(UdcPageProcName(c.page), "Prc_PrnDeviceOptionProc");
    EXPECT_NE(UdcPageTrampoline(c.page), nullptr);
  }
  EXPECT_EQ(UdcConfigureTemplate(nullptr), 102u);
}

TEST(PageTitles, CutTo47Characters) {
  for (int length : {46, 47, 48, 60}) {
    SCOPED_TRACE(length);
    std::u16string text(static_cast<size_t>(length), u'T');
    WCHAR title[kSheetTitleUnits];
    UdcCopyPageTitle(title, text.c_str());
    EXPECT_EQ(lstrlenW(title), std::min(length, 47));
  }
}

// ---- modes, OK and Cancel ----------------------------------------------------------------------------

TEST_F(SheetLibrary, ModesAndPermissionFromTheHeaders) {
  Attach(false);
  struct Case {
    const char* name;
    DWORD mode;
    LONG sheetMode;
    DWORD permission;
  } cases[] = {
      {"document", 0, kSheetModeDocument, 1},
      {"advanced wins over preferences", DM_ADVANCED | DM_USER_DEFAULT, kSheetModeAdvanced, 1},
      {"printing preferences", DM_USER_DEFAULT, kSheetModePreferences, 1},
      {"no permission", DM_USER_DEFAULT | DM_NOPERMISSION, kSheetModePreferences, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DOCUMENTPROPERTYHEADER header = {28, 0, printer_, name(), nullptr, nullptr, 0, c.mode};
    PropSheetData* s = UdcCreateSheetContext(&header, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(UdcIsValidSheetContext(s));
    EXPECT_EQ(s->mode, c.sheetMode);
    EXPECT_EQ(s->permission, c.permission);
    EXPECT_EQ(s->printerSheet, 0);
    EXPECT_EQ(s->constructed, kConstructionFinished);
    EXPECT_EQ(s->pages[1].templateId, 100u);
    EXPECT_EQ(s->pages[0].templateId, 800u);  // the test's user administers the printer
    EXPECT_EQ(DWORD{s->work.bMyTabEnabled}, 1u);
    EXPECT_EQ(std::memcmp(&s->reference, &s->working, sizeof(FullDMode)), 0);
    UdcDestroySheetContext(s);
  }
  for (WORD flags : {WORD{0}, WORD{DPS_NOPERMISSION}}) {
    DEVICEPROPERTYHEADER header = {12, flags, printer_, nullptr};
    PropSheetData* s = UdcCreateSheetContext(nullptr, &header);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mode, kSheetModePrinter);
    EXPECT_EQ(s->printerSheet, 1);
    EXPECT_EQ(s->permission, flags ? 0u : 1u);
    EXPECT_EQ(std::u16string(s->printerName), std::u16string(kPrinter));
    EXPECT_EQ(s->pageCount, 2);
    UdcDestroySheetContext(s);
  }
}

// Windows 2000's printers folder opens the printing preferences as a plain
// document sheet: one DEVMODE in and out, no output size, from its own
// explorer.exe. Anything else stays a document sheet.
TEST_F(SheetLibrary, ExplorerOnWindows2000OpensThePrintingPreferences) {
  Attach(false);
  WCHAR windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::u16string explorer = std::u16string(windows) + u"\\explorer.exe";
  std::u16string shouting = explorer;
  for (char16_t& c : shouting) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  std::vector<BYTE> one(kFullDModeSize, 0), other(kFullDModeSize, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(one.data());
  struct Case {
    const char* name;
    DWORD minor;
    std::u16string host;
    DEVMODEW* out;
    DWORD cbOut;
    LONG mode;
  } cases[] = {
      {"explorer on Windows 2000", 0, explorer, dm, 0, kSheetModePreferences},
      {"its name in capitals", 0, shouting, dm, 0, kSheetModePreferences},
      {"Windows XP", 1, explorer, dm, 0, kSheetModeDocument},
      {"another program", 0, u"C:\\Office\\WINWORD.EXE", dm, 0, kSheetModeDocument},
      {"an explorer elsewhere", 0, u"C:\\Tools\\explorer.exe", dm, 0, kSheetModeDocument},
      {"two DEVMODEs", 0, explorer, reinterpret_cast<DEVMODEW*>(other.data()), 0, kSheetModeDocument},
      {"an output size", 0, explorer, dm, kFullDModeSize, kSheetModeDocument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VlmSetSystemVersion(5, c.minor, VER_PLATFORM_WIN32_NT);
    VlmSetProcessImageName(c.host.c_str());
    DOCUMENTPROPERTYHEADER header = {28, 0, printer_, name(), dm, c.out, c.cbOut, 0};
    PropSheetData* s = UdcCreateSheetContext(&header, nullptr);
    VlmSetProcessImageName(nullptr);
    VlmResetSystemVersion();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mode, c.mode);
    EXPECT_EQ(s->documentModeFlags, 0u);
    UdcDestroySheetContext(s);
  }
}

// Building a document sheet writes the caller's class into the model.
TEST_F(SheetLibrary, DocumentSheetWritesTheCallerClassIntoTheModel) {
  Attach(false);
  ASSERT_NE(Dui().desc, nullptr);
  struct Case {
    BOOL admin;
    BYTE callerClass;
  } cases[] = {{FALSE, kCallerUser}, {TRUE, kCallerAdministrator}};
  for (const Case& c : cases) {
    Dui().desc->MyTabCallerClass = 9;
    VlmSetUserIsAdmin(c.admin);
    DOCUMENTPROPERTYHEADER header = {28, 0, printer_, name(), nullptr, nullptr, 0, DM_USER_DEFAULT};
    PropSheetData* s = UdcCreateSheetContext(&header, nullptr);
    VlmSetUserIsAdmin(TRUE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Dui().desc->MyTabCallerClass, c.callerClass) << c.admin;
    UdcDestroySheetContext(s);
  }
}

// A common UI of our own for driving the sheet procedure by hand: it keeps
// the pages it is given.
std::vector<HPROPSHEETPAGE> g_pages;
LONG_PTR KeepPages(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE) return 0;
  g_pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
  return static_cast<LONG_PTR>(g_pages.size());
}

struct HandDriven {
  PROPSHEETUI_INFO info{};
  DOCUMENTPROPERTYHEADER header{};
  PropSheetData* context = nullptr;

  HandDriven(HANDLE printer, LPWSTR name, DEVMODEW* in, DEVMODEW* out) {
    header = {28, 0, printer, name, in, out, 0, DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | DM_USER_DEFAULT};
    info.cbSize = sizeof info;
    info.hComPropSheet = reinterpret_cast<HANDLE>(0x1000);
    info.pfnComPropSheet = KeepPages;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, info.lParamInit), 1);
    context = reinterpret_cast<PropSheetData*>(info.UserData);
  }
  void Result(LRESULT result) {
    SETRESULT_INFO r = {sizeof r, 0, nullptr, result};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(result));
  }
  ~HandDriven() {
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    for (HPROPSHEETPAGE p : g_pages) DestroyPropertySheetPage(p);
    g_pages.clear();
  }
};

TEST_F(SheetLibrary, OkWritesTheWorkingRecordCancelWritesNothing) {
  Attach(false);
  std::vector<BYTE> in(kFullDModeSize, 0), out(kFullDModeSize, 0xA5);
  LONG size = kWireDModeSize;
  ASSERT_TRUE(DrvConvertDevMode(name(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4));
  const std::vector<BYTE> untouched = out;
  for (LRESULT result : {LRESULT{CPSUI_CANCEL}, LRESULT{CPSUI_OK}}) {
    SCOPED_TRACE(result);
    HandDriven sheet(printer_, name(), reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()));
    ASSERT_NE(sheet.context, nullptr);
    EXPECT_EQ(g_pages.size(), static_cast<size_t>(sheet.context->pageCount));
    sheet.context->working.oemdev.nCopies = 42;
    sheet.Result(result);
    const auto* record = reinterpret_cast<const FullDMode*>(out.data());
    if (result == CPSUI_CANCEL) {
      EXPECT_EQ(out, untouched);
    } else {
      EXPECT_EQ(record->oemdev.nCopies, 42);
      EXPECT_EQ(record->signature, kDModeSignature);
      EXPECT_TRUE(OemDevChecksumValid(record->oemdev));
    }
  }
}

// A DEVMODE of another driver, or one cut short, handed to the sheet: the
// sheet opens on the printer's own settings and writes nothing on Cancel.
TEST_F(SheetLibrary, ForeignOrTruncatedDevModeOpensTheSheet) {
  Attach(false);
  std::vector<BYTE> own(kWireDModeSize, 0);
  LONG size = kWireDModeSize;
  ASSERT_TRUE(DrvConvertDevMode(name(), nullptr, reinterpret_cast<DEVMODEW*>(own.data()), &size, 4));
  std::vector<BYTE> foreign(sizeof(DEVMODEW) + 64, 0xEE);
  std::vector<BYTE> cut(own.begin(), own.begin() + 4000);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {{"another driver's private part", foreign}, {"this driver's record cut short", cut}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dm = reinterpret_cast<DEVMODEW*>(c.bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(c.bytes.size() - sizeof(DEVMODEW));  // exactly what it carries
    dm->dmFields = DM_COPIES;
    dm->dmCopies = 2;
    std::vector<BYTE> out(kFullDModeSize, 0x77);
    const std::vector<BYTE> untouched = out;
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, name(), reinterpret_cast<DEVMODEW*>(out.data()), dm,
                                    DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT),
              0);
    EXPECT_EQ(out, untouched);
  }
}

// The stored driver password reaches the sheet as it is stored, enciphered;
// a value of another size, or with an impossible length, is not taken.
TEST_F(SheetLibrary, StoredPasswordStaysEnciphered) {
  Attach(false);
  std::vector<BYTE> in(kFullDModeSize, 0), out(kFullDModeSize, 0);
  LONG size = kWireDModeSize;
  ASSERT_TRUE(DrvConvertDevMode(name(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4));
  DrvUserPassRecord stored{};
  for (DWORD i = 0; i < kDrvUserPassBytes; ++i) stored.password[i] = static_cast<BYTE>(0x80 + i);
  struct Case {
    const char* name;
    DWORD bytes;
    SHORT count;
    bool taken;
  } cases[] = {{"76 bytes", 76, 12, true}, {"75 bytes", 75, 12, false}, {"length 0", 76, 0, false},
               {"length beyond the text", 76, 74, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored.count = c.count;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(kDrvUserPassValueName), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&stored), c.bytes),
              static_cast<DWORD>(ERROR_SUCCESS));
    HandDriven sheet(printer_, name(), reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()));
    ASSERT_NE(sheet.context, nullptr);
    const UIWorkArea& work = sheet.context->work;
    EXPECT_EQ(DWORD{work.nDevInfoPassEncLen}, c.taken ? 12u : 0u);
    EXPECT_EQ(std::memcmp(work.szDevInfoPassEnc, stored.password, kDrvUserPassBytes) == 0, c.taken);
    EXPECT_EQ(work.szDevInfoPass[0], 0);  // no plain text in the sheet
  }
}

TEST_F(SheetLibrary, TwoSheetsOnOnePrinterKeepTheirOwnState) {
  Attach(false);
  DOCUMENTPROPERTYHEADER header = {28, 0, printer_, name(), nullptr, nullptr, 0, DM_USER_DEFAULT};
  PropSheetData* a = UdcCreateSheetContext(&header, nullptr);
  PropSheetData* b = UdcCreateSheetContext(&header, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->working.oemdev.nCopies = 9;
  a->work.uUiFlags = kUiFlagIgnoreEditChange;
  a->changeFlags = 1;
  EXPECT_NE(b->working.oemdev.nCopies, 9);
  EXPECT_EQ(DWORD{b->work.uUiFlags}, 0u);
  EXPECT_EQ(b->changeFlags, 0u);
  EXPECT_NE(a->native.treeTables, b->native.treeTables);
  UdcDestroySheetContext(a);
  EXPECT_TRUE(UdcIsValidSheetContext(b));
  UdcDestroySheetContext(b);
}

// Called without the common UI, the document sheet procedure does the work of
// the document properties without a dialog.
TEST_F(SheetLibrary, DocumentSheetProcedureWithoutTheCommonUi) {
  Attach(false);
  std::vector<BYTE> out(kFullDModeSize, 0);
  DOCUMENTPROPERTYHEADER header = {28, 0, printer_, name(), nullptr, nullptr, 0, DM_COPY};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), static_cast<LONG>(kWireDModeSize));
  EXPECT_EQ(header.cbOut, kWireDModeSize);
  header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(reinterpret_cast<const FullDMode*>(out.data())->signature, kDModeSignature);
}

TEST_F(SheetLibrary, InvalidContextFailsEveryReasonButInit) {
  Attach(false);
  PropSheetData fake{};
  PROPSHEETUI_INFO info{};
  info.UserData = reinterpret_cast<ULONG_PTR>(&fake);
  for (WORD reason : {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}) {
    info.Reason = reason;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1) << reason;
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1) << reason;
  }
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.lParamInit = 0;
  EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
  EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
}

// ---- pages that answer: trampolines through the common UI ---------------------------------------------

struct Steps {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
};
BOOL RunSteps(HWND sheet, int depth, void* context) {
  auto* s = static_cast<Steps*>(context);
  if (depth != 1 || s->next >= s->steps.size()) return FALSE;
  s->steps[s->next++](sheet);
  return TRUE;
}
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
const FullDMode& Working(HWND page) {
  auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
  return reinterpret_cast<PropSheetData*>(psp->lParam)->working;
}
DWORD CountTrace(const char* event) {
  DWORD n = 0;
  for (DWORD i = 0; i < VlmTraceCount(); ++i)
    if (std::strcmp(VlmTraceEvent(i), event) == 0) ++n;
  return n;
}

TEST_F(SheetLibrary, PagesChangeTheRecordOkReportsOnceItIsStored) {
  Attach(true);
  std::vector<BYTE> in(kFullDModeSize, 0), out(kFullDModeSize, 0);
  LONG size = kWireDModeSize;
  ASSERT_TRUE(DrvConvertDevMode(name(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4));
  DWORD fieldsAfterLeaving = 0;
  Steps s;
  s.steps = {
      [](HWND sheet) { SendMessageW(CurrentPage(sheet), STUB_SET_COPIES, 7, 0); },
      [](HWND sheet) { VlmSelectTab(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), 1); },
      [&](HWND sheet) { fieldsAfterLeaving = Working(CurrentPage(sheet)).dm.dmFields; },
      [](HWND sheet) { VlmPressSheetButton(sheet, PSBTN_OK); },
  };
  VlmSetModalScript(RunSteps, &s);
  VlmTraceStart();
  LONG r = DrvDocumentProperties(nullptr, printer_, name(), reinterpret_cast<DEVMODEW*>(out.data()),
                                 reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
  VlmTraceStop();
  EXPECT_EQ(r, 1);
  // Leaving the first page brought the public fields in step again.
  EXPECT_EQ(fieldsAfterLeaving, kFullDModeFields);
  const auto* record = reinterpret_cast<const FullDMode*>(out.data());
  EXPECT_EQ(record->oemdev.nCopies, 7);
  // Two pages were shown and applied; the result reached the sheet once,
  // after the last page's apply stored the OK (a refused OK reports none,
  // so a Cancel after it is the sheet's result).
  EXPECT_EQ(CountTrace("CPSFUNC 9"), 1u);
}

TEST_F(SheetLibrary, CancelWithAnsweringPagesWritesNothing) {
  Attach(true);
  std::vector<BYTE> in(kFullDModeSize, 0), out(kFullDModeSize, 0x5A);
  LONG size = kWireDModeSize;
  ASSERT_TRUE(DrvConvertDevMode(name(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4));
  const std::vector<BYTE> untouched = out;
  Steps s;
  s.steps = {
      [](HWND sheet) { SendMessageW(CurrentPage(sheet), STUB_SET_COPIES, 7, 0); },
      [](HWND sheet) { VlmPressSheetButton(sheet, PSBTN_CANCEL); },
  };
  VlmSetModalScript(RunSteps, &s);
  LONG r = DrvDocumentProperties(nullptr, printer_, name(), reinterpret_cast<DEVMODEW*>(out.data()),
                                 reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out, untouched);
}

// The sheet's OK holds the stores (its store transaction) from the first
// page's apply to the last's. A write of the favourites'
// strip failing in between refuses the OK with a message, and while the
// user reads it nothing is held: another process saves a favourite at once
// instead of waiting for the box and failing as busy.
TEST_F(SheetLibrary, NothingIsHeldWhileTheUserReadsAStoreFailure) {
  Attach(false);
  std::vector<BYTE> in(kFullDModeSize, 0), out(kFullDModeSize, 0);
  LONG size = kWireDModeSize;
  ASSERT_TRUE(DrvConvertDevMode(name(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4));
  // The printer's stores fail from the OK on, as on a full disk.
  const VlmPrinterDataFault full = {0, ERROR_DISK_FULL};
  Steps s;
  s.steps = {
      [&](HWND) { VlmSetPrinterDataFault(&full); },
      [](HWND sheet) { VlmPressSheetButton(sheet, PSBTN_OK); },
      [](HWND sheet) { VlmPressSheetButton(sheet, PSBTN_CANCEL); },
  };
  struct Reading {
    std::string command;
    std::vector<std::u16string> boxes;
    std::vector<int> saves;
  } reading;
  reading.command = "ASAN_OPTIONS=detect_leaks=0 timeout 60 " + std::string(VLM_TEST_BINARY_DIR) +
                    "/bin/vlmsettings --sysroot " + root_.path() + " --driver " + dir_.path() +
                    " favourites 'QX Office' save Meanwhile > " + dir_.file("save.out") + " 2>&1";
  VlmSetMessageBoxWatcher(
      [](const VLM_MESSAGEBOX_RECORD* box, void* context) {
        auto* r = static_cast<Reading*>(context);
        r->boxes.push_back(box->text);
        // The user reads; another process saves a favourite meanwhile.
        VlmSetPrinterDataFault(nullptr);
        r->saves.push_back(std::system(r->command.c_str()));
      },
      &reading);
  VlmSetModalScript(RunSteps, &s);
  const LONG r = DrvDocumentProperties(nullptr, printer_, name(), reinterpret_cast<DEVMODEW*>(out.data()),
                                       reinterpret_cast<DEVMODEW*>(in.data()),
                                       DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
  VlmSetMessageBoxWatcher(nullptr, nullptr);
  VlmSetPrinterDataFault(nullptr);
  EXPECT_EQ(r, 0);  // refused, then cancelled
  ASSERT_EQ(reading.boxes.size(), 1u);
  EXPECT_NE(reading.boxes[0].find(u"The settings could not be stored: disk full"), std::u16string::npos)
      << vlmtest::U8(reading.boxes[0]);
  ASSERT_EQ(reading.saves.size(), 1u);
  EXPECT_EQ(reading.saves[0], 0) << Bytes(dir_.file("save.out"));
  EXPECT_EQ(Bytes(dir_.file("save.out")), "saved\n");
}

TEST_F(SheetLibrary, MissingPageProcedureAnswersOne) {
  Attach(false);  // the real UI library, asked for a page procedure it does not export
  for (UINT message : {UINT{WM_INITDIALOG}, UINT{WM_NOTIFY}, UINT{WM_COMMAND}}) {
    EXPECT_EQ(UdcPageDlgProc(nullptr, message, 0, 0, "NoSuchExport"), 1) << message;
  }
  EXPECT_NE(UdcPageTrampoline(100), nullptr);
  EXPECT_EQ(UdcPageTrampoline(999), nullptr);
}

// ---- tree tables ------------------------------------------------------------------------------------

TEST(TreeTables, TwentyRootItemsFillThePoolTheTwentyFirstOverflows) {
  TreeTables t;
  ASSERT_TRUE(UdcTreeTableAlloc(&t, 20, TreeTableExtras{}));
  for (LONG i = 0; i < 20; ++i) UdcAddRootOptItem(&t, i);
  EXPECT_EQ(t.error, 0u);
  EXPECT_EQ(t.items.used, 20u);
  const OPTITEM& root = reinterpret_cast<const OPTITEM*>(t.items.base)[3];
  EXPECT_EQ(root.Level, 1);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(root.pName), ULONG_PTR{kRootItemName});  // a resource id uses no text slot
  EXPECT_EQ(root.Sel, kRootItemSel);
  EXPECT_EQ(root.DMPubID, 103);
  EXPECT_EQ(root.Flags, static_cast<DWORD>(OPTIF_CALLBACK));
  UdcAddRootOptItem(&t, 20);
  EXPECT_EQ(t.error, 1u);
  WCHAR text[128];
  UdcTreeTableErrorText(&t, text);
  EXPECT_EQ(std::u16string(text), u"ItemTable OverFlow!!\n( 21 )");
  VlmResetMessageBoxes();
  EXPECT_FALSE(UdcTreeTableReportError(&t));
  VLM_MESSAGEBOX_RECORD box{};
  ASSERT_TRUE(VlmGetMessageBox(0, &box));
  EXPECT_EQ(std::u16string(box.caption), u"TreeViewMakeError");
  EXPECT_EQ(box.type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  UdcTreeTableFree(&t);
}

TEST(TreeTables, ErrorTexts) {
  TreeTables t;
  ASSERT_TRUE(UdcTreeTableAlloc(&t, 1, TreeTableExtras{}));
  t.types.attempts = 4;
  struct Case {
    DWORD error;
    const char16_t* text;
  } cases[] = {
      {2, u"TypeTable OverFlow!!\n( 4 )"}, {4, u"TextTable OverFlow!!\n( 0 )"},
      {7, u"ExtPushButtonTable OverFlow!!\n( 0 )"}, {8, u"NotEqual AddParam!!\n"},
      {9, u"Invalid Parameter!!\n"}, {12, u"Internal Error!!\n( 12 )"},
  };
  for (const Case& c : cases) {
    t.error = c.error;
    WCHAR text[128];
    UdcTreeTableErrorText(&t, text);
    EXPECT_EQ(std::u16string(text), c.text) << c.error;
  }
  UdcTreeTableFree(&t);
}

TEST(TreeTables, TextsStateAndStoppedAdding) {
  TreeTables t;
  TreeTableExtras extras{};
  extras.textCount = 1;
  extras.textUnits = 8;
  ASSERT_TRUE(UdcTreeTableAlloc(&t, 2, extras));
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(UdcAddText(&t, 500)), 500u);
  LPWSTR text = UdcAddText(&t, reinterpret_cast<ULONG_PTR>(u"a long caption"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"a long ");  // cut to the slot length minus one
  EXPECT_EQ(UdcAddText(&t, reinterpret_cast<ULONG_PTR>(u"x")), nullptr);
  EXPECT_EQ(t.error, 4u);
  // Once an error is set, nothing more is added or counted.
  UdcAddRootOptItem(&t, 0);
  EXPECT_EQ(t.items.used, 0u);
  EXPECT_EQ(t.items.attempts, 0u);
  UdcTreeTableFree(&t);

  ASSERT_TRUE(UdcTreeTableAlloc(&t, 2, TreeTableExtras{}));
  UdcAddRootOptItem(&t, 0);
  EXPECT_TRUE(UdcSetOptItemState(&t, 100, 5, 0x2 | 0x8 | 0x40));
  const OPTITEM& item = reinterpret_cast<const OPTITEM*>(t.items.base)[0];
  EXPECT_EQ(item.Sel, kRootItemSel);  // no OPTTYPE: the selection stays
  EXPECT_EQ(item.Flags, static_cast<DWORD>(OPTIF_CALLBACK | OPTIF_DISABLED | OPTIF_HIDE | OPTIF_ECB_CHECKED));
  EXPECT_FALSE(UdcSetOptItemState(&t, 100, 0, 0x200));  // type flag on an item without OPTTYPE
  EXPECT_EQ(t.error, 9u);
  UdcTreeTableFree(&t);
}

// ---- printer events ----------------------------------------------------------------------------------

TEST_F(SheetLibrary, PrinterEventsAndUpgrade) {
  Attach(false);
  struct Case {
    INT event;
    BOOL result;
    DWORD error;
  } cases[] = {
      {PRINTER_EVENT_ADD_CONNECTION, TRUE, 0}, {PRINTER_EVENT_DELETE_CONNECTION, TRUE, 0},
      {PRINTER_EVENT_DELETE, FALSE, ERROR_INVALID_PARAMETER}, {PRINTER_EVENT_CACHE_DELETE, TRUE, 0},
      {99, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(DrvPrinterEvent(name(), c.event, 0, 0), c.result) << c.event;
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error) << c.event;
    }
  }

  // A printer never initialised reads 0 (the value is created), then 1 after
  // the initialisation event, which also stores the printer-wide block.
  EXPECT_EQ(UdcGetInitializeData(name()), 0u);
  EXPECT_TRUE(DrvPrinterEvent(name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(UdcGetInitializeData(name()), 1u);
  DWORD type = 0, needed = 0;
  WCHAR value[] = u"DriverAPI_DDAProc";
  WCHAR text[64] = {};
  EXPECT_EQ(GetPrinterDataW(printer_, value, &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(text), u"@*Sub*(DAPIIFNM).DLL");
  EXPECT_EQ(needed, 42u);

  // The model prints through the device API: the initialisation copied the
  // library from the driver folder into the system folder, whole and ready
  // to load; the upgrade copies it too, also when its level is refused.
  WCHAR system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::u16string copy = std::u16string(system) + u"\\VLMDrvAPIIF.DLL";
  char host[1024];
  ASSERT_TRUE(VlmHostPath(copy.c_str(), host, sizeof host));
  EXPECT_EQ(Bytes(host), Bytes(dir_.file("VLMDrvAPIIF.DLL")));
  HMODULE library = LoadLibraryW(copy.c_str());
  ASSERT_NE(library, nullptr);
  auto version = BindExport<PFN_DAPI_GetInterfaceVersion>(library, kDAPI_GetInterfaceVersion);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), kDeviceApiInterfaceVersion);
  FreeLibrary(library);
  std::filesystem::remove(host);
  EXPECT_TRUE(DrvPrinterEvent(name(), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
  EXPECT_TRUE(std::filesystem::is_regular_file(host));
  std::filesystem::remove(host);
  SetLastError(0);
  EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<LPBYTE>(&type)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(std::filesystem::is_regular_file(host));
  DRIVER_UPGRADE_INFO_1W upgrade = {name(), nullptr};
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)));
}

// The device-API library goes into the system folder only from the driver
// folder and only as a regular file over a regular file or nothing: never
// through a link, never over a folder or a pipe, and whole or not at all.
// A copy there that is newer stays; an older one or one of the same time is
// replaced.
TEST_F(SheetLibrary, DeviceApiLibraryCopiedWholeFromTheDriverFolderOnly) {
  Attach(false);
  namespace fs = std::filesystem;
  WCHAR systemW[MAX_PATH];
  GetSystemDirectoryW(systemW, MAX_PATH);
  char hostFolder[1024];
  ASSERT_TRUE(VlmHostPath(systemW, hostFolder, sizeof hostFolder));
  const std::string system = hostFolder, target = system + "/VLMDrvAPIIF.DLL", source = dir_.file("VLMDrvAPIIF.DLL");
  const std::string library = Bytes(source);
  ASSERT_FALSE(library.empty());
  vlmtest::TempDir elsewhere;
  const std::string victim = elsewhere.file("victim.dll");
  const auto sourceTime = fs::last_write_time(source);
  auto put = [](const std::string& path, const std::string& text, fs::file_time_type when) {
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, when);
  };
  auto holds = [&](const std::string& text) {
    return [&, text] {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
      EXPECT_EQ(Bytes(target), text);
    };
  };
  auto nothing = [&] { EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target))); };
  struct Case {
    const char* name;
    std::function<void()> prepare;  // the system folder's state before the copy
    BOOL result;
    std::function<void()> check;    // afterwards
  } cases[] = {
      {"no copy yet", [] {}, TRUE, holds(library)},
      {"an older copy is replaced", [&] { put(target, "old", sourceTime - std::chrono::hours(1)); }, TRUE,
       holds(library)},
      {"a copy of the same time is replaced", [&] { put(target, "same", sourceTime); }, TRUE, holds(library)},
      {"a newer copy stays", [&] { put(target, "newer", sourceTime + std::chrono::hours(1)); }, TRUE, holds("newer")},
      {"a link to a file elsewhere is not followed",
       [&] {
         put(victim, "victim", sourceTime - std::chrono::hours(1));
         fs::create_symlink(victim, target);
       },
       FALSE,
       [&] {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
         EXPECT_EQ(Bytes(victim), "victim");
       }},
      {"a dangling link is not followed", [&] { fs::create_symlink(elsewhere.file("made.dll"), target); }, FALSE,
       [&] { EXPECT_FALSE(fs::exists(elsewhere.file("made.dll"))); }},
      {"a folder", [&] { fs::create_directory(target); }, FALSE, nothing},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(target.c_str(), 0600), 0); }, FALSE, nothing},
      {"a system folder that takes no file",
       [&] { fs::permissions(system, fs::perms::owner_read | fs::perms::owner_exec); }, FALSE, nothing},
  };
  std::set<std::string> others;  // what the system folder held before
  for (const auto& e : fs::directory_iterator(system)) others.insert(e.path().filename().string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    EXPECT_EQ(UdcCopyDllToSystemDir(file_, u"VLMDrvAPIIF.DLL"), c.result);
    c.check();
    // No copy is left half-made beside it.
    fs::permissions(system, fs::perms::owner_all);
    for (const auto& e : fs::directory_iterator(system)) {
      const std::string file = e.path().filename().string();
      EXPECT_TRUE(file == "VLMDrvAPIIF.DLL" || others.count(file)) << file;
    }
    fs::remove_all(target);
    fs::remove(victim);
  }

  // Only a regular file of the driver folder is copied, by its plain name.
  for (const char16_t* name : {u"..\\VLMDRVXC.DLL", u"sub/VLMDRVXC.DLL", u"C:VLMDRVXC.DLL", u"", u".."})
    EXPECT_FALSE(UdcCopyDllToSystemDir(file_, name)) << vlmtest::U8(name);
  fs::rename(source, dir_.file("moved.dll"));
  EXPECT_FALSE(UdcCopyDllToSystemDir(file_, u"VLMDrvAPIIF.DLL"));
  put(victim, library, sourceTime);
  fs::create_symlink(victim, source);
  EXPECT_FALSE(UdcCopyDllToSystemDir(file_, u"VLMDrvAPIIF.DLL"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

// The printer's initialisation stores the device address its port gives,
// when it is one a device can have; a local port gives none.
TEST_F(SheetLibrary, InitialisationStoresAValidDeviceAddress) {
  Attach(false);
  struct Case {
    const char16_t* printer;
    const char16_t* port;
    const char16_t* monitor;
    const char16_t* address;  // the port's configuration
    const char16_t* stored;   // null: nothing stored
  } cases[] = {
      {u"IPv4", u"IP_a", u"Standard TCP/IP Port", u"192.0.2.44", u"192.0.2.44"},
      {u"host name", u"LPR_b", u"LPR Port", u"printsrv.example.com", u"printsrv.example.com"},
      {u"IPv6 and port", u"IP_c", u"Standard TCP/IP Port", u"[2001:db8::7]:9100", u"[2001:db8::7]:9100"},
      {u"IPP port name", u"http://printsrv:631/ipp/office", u"Internet Port", nullptr, u"printsrv:631"},
      {u"a blank", u"IP_d", u"Standard TCP/IP Port", u"192.0.2.1 evil", nullptr},
      {u"a quote", u"IP_e", u"Standard TCP/IP Port", u"host\";rm", nullptr},
      {u"a path", u"IP_f", u"Standard TCP/IP Port", u"host/admin", nullptr},
      {u"a port out of range", u"IP_g", u"Standard TCP/IP Port", u"host:70000", nullptr},
      {u"USB", u"USB001", u"USB Monitor", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.printer));
    VlmPortSetup port = {c.port, c.monitor, c.address, nullptr};
    ASSERT_TRUE(VlmAddPort(&port));
    VlmPrinterSetup setup = {c.printer, u"QX380-2 Series", c.port, PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(c.printer), PRINTER_EVENT_INITIALIZE, 0, 0));
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(c.printer), &h, nullptr));
    WCHAR value[] = u"IPAddress";
    WCHAR text[300] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(h, value, &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed);
    ClosePrinter(h);
    // Stored again unchanged, the address is reported as held.
    EXPECT_EQ(UdcSaveDeviceAddress(c.printer), c.stored != nullptr);
    if (!c.stored) {
      EXPECT_EQ(rc, DWORD(ERROR_FILE_NOT_FOUND));
      continue;
    }
    ASSERT_EQ(rc, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::u16string(text), c.stored);
    EXPECT_EQ(needed, (std::char_traits<char16_t>::length(c.stored) + 1) * sizeof(WCHAR));  // with its terminator
  }
}

}  // namespace
