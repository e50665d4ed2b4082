#include <dialog_ids.h>
#include <gtest/gtest.h>

#include "dialogs/launch/launch.h"
#include "dialogs/version/version_info.h"
#include "pages/version/version_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

const DispStringItem* PopupTable() {
  return reinterpret_cast<const DispStringItem*>(FindLocalizedTable("Dlg_VersionInfo")->rows);
}

std::u16string Text(HWND w, int id) {
  WCHAR text[400] = {};
  GetDlgItemTextW(w, id, text, 400);
  return text;
}

class Version : public ::testing::Test {
 protected:
  UiLibrary lib_;
};

// The popup's table labels the lines; the longest label sets the tab stop.
// Without a row its line is left out; a table nobody filled keeps the lines
// with empty labels, as the page shows them.
TEST_F(Version, ComponentLines) {
  int longest = 0;
  const std::u16string vpd = u"Description data\t: " + std::u16string(GetVersionText(kVerBasic)) + u"." +
                             GetVersionText(kVerUISetup) + u"." + GetVersionText(kVerLocalize) + u"." +
                             GetVersionText(kVerCommand) + u"." + GetVersionText(kVerCst);
  EXPECT_EQ(VersionInfo_ComponentText(PopupTable(), &longest),
            u"Rendering core\t: 2.05.167-0.04-0.02\r\nSub-module\t: 1.0.0.0\r\n" + vpd);
  EXPECT_EQ(longest, 16);
  DispStringItem partial[2] = {};
  std::memcpy(partial[0].key, "version_sub", 12);
  EXPECT_EQ(VersionInfo_ComponentText(partial, &longest), u"\t: 1.0.0.0");
  EXPECT_EQ(longest, 0);
  EXPECT_EQ(VersionInfo_ComponentText(nullptr, &longest), u"");
  EXPECT_EQ(VersionInfo_DriverLine(), u"Driver version 1.2.6");
}

// The popup as a user opens it: the texts of the sheet's printer and model,
// centred after the first paint, and Close ends it with IDOK.
TEST_F(Version, PopupShowsAndCloses) {
  HANDLE printer = lib_.AddPrinter(u"Office");
  {
    TestSheet sheet(printer, {});
    sheet.Open();
    struct Seen {
      std::u16string name, line, components;
      LONG left = 0, right = 0, clientWidth = 0;
    } seen;
    VlmSetModalScript(
        [](HWND dialog, int, void* context) -> BOOL {
          auto& s = *static_cast<Seen*>(context);
          UpdateWindow(dialog);
          SendMessageW(dialog, WM_PAINT, 0, 0);
          s.name = Text(dialog, ctl::kVersionDriverName);
          s.line = Text(dialog, ctl::kVersionLine);
          s.components = Text(dialog, ctl::kVersionComponents);
          RECT client{}, r{};
          GetClientRect(dialog, &client);
          GetWindowRect(GetDlgItem(dialog, ctl::kVersionLine), &r);
          MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
          s.left = r.left - client.left;
          s.right = client.right - r.right;
          SendMessageW(dialog, WM_COMMAND, pagetest::Command(ctl::kVersionClose, BN_CLICKED), 0);
          return FALSE;
        },
        &seen);
    EXPECT_EQ(Popup_VersionDlg(sheet.sheet(), reinterpret_cast<LPARAM>(sheet.context())), IDOK);
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(seen.line, u"Driver version 1.2.6");
    EXPECT_EQ(seen.components.rfind(u"Rendering core\t: 2.05.167-0.04-0.02\r\n", 0), 0u);
    EXPECT_FALSE(seen.name.empty());
    EXPECT_LE(std::abs(seen.left - seen.right), 1) << "centred";
  }
  ClosePrinter(printer);
}

// The page: the component lines without labels, the version line as the popup's.
TEST_F(Version, PageShowsTheLinesWithoutLabels) {
  HANDLE printer = lib_.AddPrinter(u"Office");
  {
    TestSheet sheet(printer, {{106, Trampoline<Prc_DocVersionProc>}});
    sheet.Open();
    EXPECT_EQ(sheet.Text(ctl::kVersionLine), u"Driver version 1.2.6");
    WCHAR text[400] = {};
    GetWindowTextW(sheet.item(ctl::kVersionComponents), text, 400);
    EXPECT_EQ(std::u16string(text).rfind(u"\t: 2.05.167-0.04-0.02\r\n\t: 1.0.0.0\r\n\t: ", 0), 0u);
    EXPECT_TRUE(VlmSaveWindowPng(sheet.sheet(), vlmtest::U16(std::string(VLM_SHOTS_DIR) + "/version-page.png").c_str()));
  }
  ClosePrinter(printer);
}

}  // namespace
