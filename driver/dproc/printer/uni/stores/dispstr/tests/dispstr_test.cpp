/*
 * Checks the display string functions and the help functions against real dialogs and files. The
 * dialog tests build a small page in memory, apply string tables or hit tests to it, and read the
 * controls back. The help tests load a copy of the driver library from a temporary folder, so that
 * the help paths resolve there, then vary the reported system version and the files present. Which
 * help engine was called is read from the platform layer's trace, which has to be started before
 * the calls it should record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/dispstr/dispstr.h"
#include <filesystem>
#include <fstream>

#include "state/state.h"
#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"

namespace {

// Builds one table record. Value initialisation leaves the unused ids 0, which ends the id list,
// and leaves the last byte of the key 0, so a key cut by strncpy is still terminated.
DispStringItem Row(std::initializer_list<DWORD> ids, const char16_t* text, const char* key = "") {
  DispStringItem r{};
  int i = 0;
  for (DWORD id : ids) r.controlIds[i++] = id;
  lstrcpynW(r.text, text, DISP_STRING_TEXT_UNITS);
  std::strncpy(r.key, key, sizeof r.key - 1);
  return r;
}
// The slot value -1 as a DWORD: an id list skips it and carries on, whereas 0 ends the list.
const DWORD kSlot = 0xFFFFFFFFu;

class DispDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    vlmtest::DlgTemplate t(false, WS_POPUP | WS_CAPTION, 0, 0, 200, 100);
    t.Title(u"Caption").Font(9, u"MS Shell Dlg");
    // The labels start 10 dialog units apart and are 8 high, so no two overlap and a point can lie
    // in one of them at most.
    for (int id = 1001; id <= 1008; ++id)
      t.Item(vlmtest::kStatic, DWORD(id), u"placeholder", WS_CHILD | WS_VISIBLE, 5, SHORT(10 * (id - 1001)), 60, 8);
    t.Item(vlmtest::kButton, 1130, u"View", WS_CHILD | WS_VISIBLE, 100, 10, 40, 14);
    // Created disabled on purpose: the help target search has to find it by its rectangle.
    t.Item(vlmtest::kButton, 1201, u"Printer Info", WS_CHILD | WS_VISIBLE | WS_DISABLED, 150, 10, 40, 14);
    bytes_ = t.Build();
    dialog_ = VlmCreateDialogFromBytes(nullptr, bytes_.data(), DWORD(bytes_.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override { DestroyWindow(dialog_); }
  std::u16string Text(int id) {
    WCHAR t[128] = {};
    GetDlgItemTextW(dialog_, id, t, 128);
    return t;
  }
  std::u16string Caption() {
    WCHAR t[128] = {};
    GetWindowTextW(dialog_, t, 128);
    return t;
  }
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

// Id 1 addresses the dialog's caption, other ids the controls. In the second record 1001 and 1003
// get the text, while 1004 stands after the 0 and keeps its placeholder.
TEST_F(DispDialog, TableSetsCaptionAndControls) {
  DispStringItem table[] = {
      Row({1}, u"New caption"),
      Row({1001, kSlot, 1003, 0, 1004}, u"Shared"),  // -1 skipped, 0 ends the list
      Row({1002}, u""),                                // empty: placeholder stays
      Row({1005}, u"100%s done"),                      // texts are set as they are
      Row({0}, u"after the end"),
  };
  EXPECT_TRUE(ReplaceDlgDispString(dialog_, table));
  EXPECT_EQ(Caption(), u"New caption");
  EXPECT_EQ(Text(1001), u"Shared");
  EXPECT_EQ(Text(1003), u"Shared");
  EXPECT_EQ(Text(1004), u"placeholder");
  EXPECT_EQ(Text(1002), u"placeholder");
  EXPECT_EQ(Text(1005), u"100%s done");

  // A caption record whose slot is -1 leaves the caption alone.
  DispStringItem slotOnly[] = {Row({kSlot}, u"Other caption"), Row({0}, u"")};
  ReplaceDlgDispString(dialog_, slotOnly);
  EXPECT_EQ(Caption(), u"New caption");
}

// The labels 1002 to 1006 have texts in the table and still keep their placeholders; their
// neighbours 1001 and 1007 are replaced, which shows both ends of the skipped range.
TEST_F(DispDialog, CommonTableSkipsTheViewButtonLabels) {
  DispStringItem table[] = {
      Row({1001}, u"zero"), Row({1002}, u"one"), Row({1003}, u"two"), Row({1004}, u"three"),
      Row({1005}, u"four"), Row({1006}, u"five"), Row({1007}, u"six"), Row({0}, u""),
  };
  EXPECT_TRUE(ReplaceDlgDispStringCmnItem(dialog_, table, 101, nullptr));
  EXPECT_EQ(Caption(), u"Caption");
  EXPECT_EQ(Text(1001), u"zero");
  for (int id = 1002; id <= 1006; ++id) EXPECT_EQ(Text(id), u"placeholder") << id;
  EXPECT_EQ(Text(1007), u"six");
}

TEST_F(DispDialog, NumbersFillOnlyNumberConversions) {
  DispStringItem table[] = {
      Row({1001}, u"", "ShiftValueA"),
      Row({1002}, u"Zoom %d%% (%s)", "ZoomValue"),
      Row({0}, u""),
  };
  // The key is compared over the given length only: the 10 characters of ShiftValue match the
  // record ShiftValueA. Its text is empty, so the number stands alone, with a plus sign for 5.
  SetDlgItemDispInt(dialog_, nullptr, "ShiftValue", 10, table, 5, 1003, FALSE);
  EXPECT_EQ(Text(1003), u"+5");
  // With TRUE as the last argument the same value appears without its sign.
  SetDlgItemDispInt(dialog_, nullptr, "ShiftValue", 10, table, 5, 1003, TRUE);
  EXPECT_EQ(Text(1003), u"5");
  // Zoom matches the first 4 characters of ZoomValue. %d becomes 150 and %% a single percent sign,
  // while %s stays in the text as it is.
  SetDlgItemDispInt(dialog_, nullptr, "Zoom", 4, table, 150, 1004, FALSE);
  EXPECT_EQ(Text(1004), u"Zoom 150% (%s)");
  SetDlgItemDispInt(dialog_, nullptr, "zoom", 4, table, 1, 1005, FALSE);  // keys compare with case
  EXPECT_EQ(Text(1005), u"placeholder");

  SetDlgItemTextW(dialog_, 1006, u"Zoom (%d - %d %%) %s %n");
  // The format is the text the control already holds; the two %d take 25 and 400 in order, and %s
  // and %n are left alone.
  FormatDlgItemRange(dialog_, 1006, 25, 400);
  EXPECT_EQ(Text(1006), u"Zoom (25 - 400 %) %s %n");
}

// The control the model lacks in the help target tests (0: it has them all).
DWORD g_lacking;
// The callback receives just the page and the control id, so the id to refuse reaches it through
// the global, which has to be set before each search.
BOOL AllButTheLacking(const PROPSHEETPAGEW*, DWORD id) { return id != g_lacking; }

TEST_F(DispDialog, HelpTargetsOnThePage) {
  RECT view{}, info{};
  GetWindowRect(GetDlgItem(dialog_, 1130), &view);
  GetWindowRect(GetDlgItem(dialog_, 1201), &info);
  // Two pixels inside a button's corner is a sure hit; 50 pixels below the view button is clear of
  // both buttons and of the labels at the left.
  const POINT onView{view.left + 2, view.top + 2}, onInfo{info.left + 2, info.top + 2},
      elsewhere{view.left + 2, view.bottom + 50};
  struct Case {
    const char* what;
    POINT at;
    DWORD lacking;
    int found;  // 0: the page itself
  } cases[] = {
      {"the view button", onView, 0, 1130},
      {"the disabled Printer Info button", onInfo, 0, 1201},
      {"a view button the model lacks", onView, 1130, 0},
      {"a Printer Info button the model lacks", onInfo, 1201, 0},
      {"the view button when the model lacks the other", onView, 1201, 1130},
      {"the page background", elsewhere, 0, 0},
  };
  for (const Case& c : cases) {
    g_lacking = c.lacking;
    EXPECT_EQ(FindPaneHelpTarget(dialog_, dialog_, c.at, AllButTheLacking),
              c.found ? GetDlgItem(dialog_, c.found) : dialog_)
        << c.what;
  }
  g_lacking = 0;
  HWND label = GetDlgItem(dialog_, 1001);
  EXPECT_EQ(FindPaneHelpTarget(dialog_, label, onView, AllButTheLacking), label) << "a control is its own target";

  const int list[] = {1130, 1002, 0};
  EXPECT_TRUE(HitTestDlgItemList(dialog_, dialog_, onView, list));
  EXPECT_FALSE(HitTestDlgItemList(dialog_, dialog_, elsewhere, list));
  // Label 1002 is in the list, so its id is enough although the point is elsewhere. Label 1001 is
  // not, and the point on the listed view button does not help it.
  EXPECT_TRUE(HitTestDlgItemList(dialog_, GetDlgItem(dialog_, 1002), elsewhere, list));
  EXPECT_FALSE(HitTestDlgItemList(dialog_, label, onView, list));
}

// The help file beside a library loaded from a folder of the test's own.
class HelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library is loaded from the temporary folder because the help file names are resolved
    // beside the module given to SetUiProcInst. The .CHM is there from the start; a test adds the
    // .HLP itself.
    std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL", dir_.file("VLMDRVXU.DLL"));
    module_ = LoadLibraryW(vlmtest::U16(dir_.file("VLMDRVXU.DLL")).c_str());
    ASSERT_NE(module_, nullptr);
    SetUiProcInst(module_);
    std::ofstream(dir_.file("VLMDRVX_.CHM")) << "chm";
  }
  void TearDown() override {
    // The module is withdrawn before it is freed, so no later call resolves a path through a stale
    // handle.
    SetUiProcInst(nullptr);
    FreeLibrary(module_);
    VlmResetSystemVersion();
    VlmTraceStop();
  }
  // The help engine calls of the trace.
  std::string Trace() {
    std::string all;
    for (DWORD i = 0; i < VlmTraceCount(); ++i) {
      // Other recorded events are dropped, so the expected text lists help calls alone, in call
      // order.
      const std::string event = VlmTraceEvent(i);
      if (event.find("Help") != std::string::npos) all += event + "\n";
    }
    return all;
  }
  vlmtest::TempDir dir_;
  HMODULE module_ = nullptr;
};

TEST_F(HelpFiles, ChoiceByVersionAndFile) {
  struct Row {
    const char* name;
    DWORD major;
    bool hlpExists;
    BOOL result;
    const char* file;
  } rows[] = {
      {"vista, no hlp", 6, false, TRUE, "VLMDRVX_.CHM"},
      {"vista, hlp present", 6, true, TRUE, "VLMDRVX_.CHM"},
      {"xp, hlp present", 5, true, FALSE, "VLMDRVX_.HLP"},
      {"xp, no hlp", 5, false, TRUE, "VLMDRVX_.CHM"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts without the .HLP, or the one written for an earlier row would decide the
    // next.
    std::filesystem::remove(dir_.file("VLMDRVX_.HLP"));
    if (r.hlpExists) std::ofstream(dir_.file("VLMDRVX_.HLP")) << "hlp";
    VlmSetSystemVersion(r.major, 1, VER_PLATFORM_WIN32_NT);
    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetHelpFilePath(path, MAX_PATH), r.result);
    const std::string text = vlmtest::U8(path);
    // Both file names are 12 characters long, so the tail of the path is the whole name.
    EXPECT_EQ(text.substr(text.size() - 12), r.file);
  }
  // A buffer of 5 holds 4 characters and the terminator: the path is cut, not overrun.
  WCHAR small[5];
  GetHelpFilePath(small, 5);
  EXPECT_EQ(lstrlenW(small), 4);
}

TEST_F(HelpFiles, CompiledHelpShowsContextsOnlyOlderHelpSkipsTheCaption) {
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 100, 60);
  t.Title(u"Page").Font(9, u"MS Shell Dlg");
  std::vector<BYTE> bytes = t.Build();
  HWND page = VlmCreateDialogFromBytes(nullptr, bytes.data(), DWORD(bytes.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(page, nullptr);
  RECT frame{}, client{};
  GetWindowRect(page, &frame);
  GetClientRect(page, &client);
  POINT inside{client.right / 2, client.bottom / 2};
  ClientToScreen(page, &inside);

  VlmTraceStart();
  // No .HLP exists yet, so all three calls take the compiled help path. Just the context request
  // gets through, recorded as command 15 (HH_HELP_CONTEXT) with its data 1234.
  ShowHelp(page, HELP_CONTEXT, 1234);
  ShowHelp(page, HELP_WM_HELP, 5);
  ShowHelp(page, HELP_CONTEXTMENU, 6);
  EXPECT_EQ(Trace(), "HtmlHelpW VLMDRVX_.CHM 15 1234\n");

  std::ofstream(dir_.file("VLMDRVX_.HLP")) << "hlp";
  // An existing .HLP together with major version 5 switches ShowHelp to WinHelp.
  VlmSetSystemVersion(5, 1, VER_PLATFORM_WIN32_NT);
  VlmTraceStart();
  // ShowHelp tests the message position against the caption, so the cursor is placed before each
  // call: first in the middle of the client area, then 8 pixels below the frame's top, where the
  // request is dropped.
  VlmSetCursorPos(inside.x, inside.y);
  ShowHelp(page, HELP_WM_HELP, 5);
  VlmSetCursorPos((frame.left + frame.right) / 2, frame.top + 8);  // on the caption
  ShowHelp(page, HELP_CONTEXTMENU, 6);
  EXPECT_EQ(Trace(), "WinHelpW VLMDRVX_.HLP 12 5\n");
  DestroyWindow(page);
}

TEST(DispStringText, KeyMatchesWithCase) {
  DispStringItem table[3] = {};
  table[0].controlIds[0] = 1001;
  std::strcpy(table[0].key, "CopiesRange");
  // 18 bytes are the 8 characters of the text and its terminator, 2 bytes each.
  std::memcpy(table[0].text, u"1 to 999", 18);
  table[1].controlIds[0] = 1002;
  std::strcpy(table[1].key, "Other");
  WCHAR buf[16];
  EXPECT_TRUE(FindDispStringText(table, "CopiesRange", buf, 16));
  EXPECT_EQ(std::u16string(buf), u"1 to 999");
  EXPECT_FALSE(FindDispStringText(table, "copiesrange", buf, 16));
  // Here the whole key has to match; a leading part is not enough, unlike in SetDlgItemDispInt
  // with its length argument.
  EXPECT_FALSE(FindDispStringText(table, "Copies", buf, 16));
  EXPECT_TRUE(FindDispStringText(table, "Other", buf, 16));
}

}  // namespace
