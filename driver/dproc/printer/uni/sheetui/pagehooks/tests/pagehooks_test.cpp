#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/localize/tests/fixture.h"
#include "model/device_options.h"
#include "sheetui/pagehooks/pagehooks.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "stores/sheet/tests/fixture.h"
#include "state/state.h"
#include "testsupport/dlgtemplate.h"

namespace {

std::string TitleOf(int row) { return loctest::U8(TabTipTable()[row].title); }
std::string TipOf(int row) { return loctest::U8(TabTipTable()[row].tip); }

TEST(TabTips, TitlesAndTipsFromTheDescription) {
  const std::string longTitle(60, 'T');
  std::string lines;
  for (int i = 0; i < 5; ++i) lines += "  L" + std::to_string(i) + " \"" + std::string(200, char('a' + i)) + "\"\n";
  loctest::Vpd vpd("entry Property_1 elements\n  Other \"x\"\n  prop_basic \"Basics\"\nend\n"
                   "entry Tab_Prop_Basic elements\n  A \"Paper\\\\nand copies\"\n  B \"\"\n  C \"Orientation\"\nend\n"
                   "entry Property_2 elements\n  Prop_Layout \"" + longTitle + "\"\nend\n"
                   "entry Tab_Prop_Layout elements\n" + lines + "end\n");
  LoadTabTooltipTexts(vpd.get());
  EXPECT_EQ(TitleOf(1), "Basics");  // keys compare without case
  EXPECT_EQ(TipOf(1), "Paper\r\nand copies\r\nOrientation");
  EXPECT_EQ(TitleOf(2), std::string(47, 'T'));  // titles keep 47 characters
  EXPECT_EQ(TipOf(2).size(), 511u);             // the tip stops at 511
  EXPECT_EQ(TitleOf(0), "");                    // a missing entry leaves the row empty
  EXPECT_EQ(TipOf(0), "");
}

// A modeless property sheet of three pages whose procedures run the hook.
INT_PTR CALLBACK HookedPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetupTabTooltips(page, message, wParam, lParam);
  return message == WM_INITDIALOG;
}

TEST(TabTips, FirstPageGivesTheSheetOneToolPerKnownTab) {
  loctest::Vpd vpd("entry Property_1 elements\n  Prop_Basic \"Basics\"\nend\n"
                   "entry Tab_Prop_Basic elements\n  A \"Paper size\"\nend\n"
                   "entry Property_2 elements\n  Prop_Layout \"Layout\"\nend\n"
                   "entry Tab_Prop_Layout elements\n  A \"N-up\"\nend\n");
  LoadTabTooltipTexts(vpd.get());
  InitCommonControls();
  vlmtest::DlgTemplate t(false, WS_CHILD | DS_CONTROL, 0, 0, 200, 120);
  t.Title(u"").Font(9, u"MS Shell Dlg");
  const std::vector<BYTE> bytes = t.Build();
  const char16_t* titles[3] = {u"Basics", u"Layout", u"Unknown"};
  PROPSHEETPAGEW pages[3]{};
  for (int i = 0; i < 3; ++i) {
    pages[i].dwSize = sizeof pages[i];
    pages[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    pages[i].pResource = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
    pages[i].pszTitle = titles[i];
    pages[i].pfnDlgProc = HookedPage;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.pszCaption = u"Preferences";
  header.nPages = 3;
  header.ppsp = pages;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
  ASSERT_NE(sheet, nullptr);
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  HWND tips = reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  WCHAR text[600] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageW(tips, TTM_ENUMTOOLSW, 1, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(tool.uId, 1u);
  EXPECT_EQ(std::u16string(text), u"N-up");
  // The pages that initialise later keep the sheet's tooltip window.
  VlmSelectTab(tab, 1);
  VlmSelectTab(tab, 2);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0)), tips);
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  DestroyWindow(sheet);
}

// First-page notices over a sheet of the system's own.
class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocMessagePool(MessagePool::MessageStr));
    ASSERT_TRUE(AllocMessagePool(MessagePool::ChgMessageStr));
    Put(MessagePool::ChgMessageStr, 0, u"Notice");
    Put(MessagePool::ChgMessageStr, 2, u"These settings were switched off:");
    Put(MessagePool::ChgMessageStr, 194, u"Spreadsheet job control");
    Put(MessagePool::ChgMessageStr, 195, u"Remove white background");
    Put(MessagePool::MessageStr, 7, u"Warning");
    Put(MessagePool::MessageStr, 281, u"Set the user for authentication.");
    sheet_.sheet->native.working = &sheet_.sheet->working;
    values_[0] = MakeValue("DevUserAuthentic_Dis");
    values_[1] = MakeValue("DevUserAuthentic_Engin");
    values_[2] = MakeValue("DevUserAuthentic_InterSV");
    values_[3] = MakeValue("");
    rows_[0].rowSize = DEVICE_OPTION_ROW_SIZE;
    std::strcpy(rows_[0].keyword, "DevUserAuthentication");
    rows_[0].values = &values_[0].head;
    SetDeviceOptionTable(rows_);
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    SetDeviceOptionTable(nullptr);
    FreeMessagePool(MessagePool::MessageStr);
    FreeMessagePool(MessagePool::ChgMessageStr);
    VlmSetProcessImageName(nullptr);
  }
  static OptionRow144 MakeValue(const char* key) {
    OptionRow144 v{};
    v.head.rowSize = sizeof v;
    std::strcpy(v.head.keyword, key);
    return v;
  }
  static void Put(MessagePool pool, DWORD slot, const std::u16string& text) {
    auto* p = static_cast<WCHAR*>(GlobalLock(GetMessagePool(pool)));
    std::memcpy(p + slot * MESSAGE_POOL_SLOT_UNITS, text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(GetMessagePool(pool));
  }
  OEMDEV& Oemdev() { return sheet_.sheet->working.oemdev; }
  DevOption& Options() { return sheet_.sheet->working.devDMode.devOption; }
  void Init(HWND window = nullptr) {
    PageHook_StartNotices(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&sheet_.page));
  }
  std::u16string Box(DWORD i) {
    VLM_MESSAGEBOX_RECORD r{};
    EXPECT_TRUE(VlmGetMessageBox(i, &r));
    return r.text;
  }
  sheettest::SheetFixture sheet_{kSheetModeDocument};
  OptionRow144 values_[4]{};
  DeviceOptionRow rows_[2]{};
};

TEST_F(Notices, SettingsThePrintingHostCannotPrintAreSwitchedOff) {
  struct Row {
    const char* name;
    const char16_t* host;
    SHORT displayConstMsg;
    bool heading;
    bool cleared;
    bool box;
  } rows[] = {
      {"another host", u"C:\\Office\\WINWORD.EXE", 1, true, false, false},
      {"printing host, messages off", u"C:\\Windows\\SysWOW64\\splwow64.exe", 0, true, false, false},
      {"printing host", u"C:\\Windows\\SysWOW64\\SPLWOW64.EXE", 1, true, true, true},
      {"printing host, no heading", u"C:\\Windows\\SysWOW64\\SPLWOW64.EXE", 1, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    VlmResetMessageBoxes();
    VlmSetProcessImageName(r.host);
    Put(MessagePool::ChgMessageStr, 2, r.heading ? u"These settings were switched off:" : u"");
    Options().DisplayConstMsg = r.displayConstMsg;
    Oemdev().bPPTRmvWhiteBkg = 1;
    sheet_.sheet->work.nExcelJobCtrl = 1;
    sheet_.sheet->work.bStartNoticeShown = 1;
    Init();
    const LONG whiteBackground = Oemdev().bPPTRmvWhiteBkg;  // copies: the records are packed
    const DWORD excel = sheet_.sheet->work.nExcelJobCtrl;
    EXPECT_EQ(whiteBackground, r.cleared ? 0 : 1);
    EXPECT_EQ(excel, r.cleared ? 0u : 1u);
    ASSERT_EQ(VlmMessageBoxCount(), r.box ? 1u : 0u);
    if (r.box) {
      EXPECT_EQ(Box(0), u"These settings were switched off:\r\nSpreadsheet job control\r\nRemove white background");
    }
  }
}

TEST_F(Notices, AuthenticationWarningOncePerSheet) {
  struct Row {
    const char* name;
    DWORD value;  // DevUserAuthentication position
    BYTE userType;
    const char16_t* user;
    bool warned;
  } rows[] = {
      {"authentication off", 0, 1, u"", false},
      {"public user", 1, 0, u"", false},
      {"record user with a name", 1, 1, u"alice", false},
      {"record user without a name", 1, 1, u"", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    VlmResetMessageBoxes();
    sheet_.sheet->work.bStartNoticeShown = 0;
    Options().OptionIndex[0] = r.value;
    Oemdev().nUserType = r.userType;
    lstrcpynW(Oemdev().szAuthUserName, r.user, 81);
    Init();
    Init();  // a second page of the same sheet
    ASSERT_EQ(VlmMessageBoxCount(), r.warned ? 1u : 0u);
    if (r.warned) {
      EXPECT_EQ(Box(0), u"Set the user for authentication.");
    }
  }
}

TEST_F(Notices, RedrawIsPostedOnceAndWithoutContextNothingBreaks) {
  vlmtest::DlgTemplate t(false, WS_POPUP, 0, 0, 50, 50);
  t.Title(u"");
  const std::vector<BYTE> bytes = t.Build();
  HWND page = VlmCreateDialogFromBytes(nullptr, bytes.data(), DWORD(bytes.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  Init(page);
  Init(page);
  MSG msg{};
  int posted = 0;
  while (PeekMessageW(&msg, page, WM_START_NOTICES, WM_START_NOTICES, PM_REMOVE)) ++posted;
  EXPECT_EQ(posted, 1);
  const DWORD postedFlag = sheet_.sheet->work.bStartNoticesPosted;
  EXPECT_EQ(postedFlag, 1u);
  DestroyWindow(page);

  // No sheet context in the printing host: only the work area's row could apply, and nothing crashes.
  VlmSetProcessImageName(u"C:\\Windows\\SysWOW64\\SPLWOW64.EXE");
  PageHook_StartNotices(nullptr, WM_INITDIALOG, 0, 0);
  PageHook_StartNotices(nullptr, WM_START_NOTICES, 0, 0);
}

}  // namespace
