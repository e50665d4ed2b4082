// Overlay Shared Folder on a sheet of the sample model, with the shares of
// the simulated network under the system root: what OK takes and refuses,
// the folder browser's title, caption and status line, and Cancel.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/shlobj.h>

#include <filesystem>
#include <string>

#include "dialogs/launch/launch.h"
#include "records/devoption.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"

namespace {

using namespace popuptest;

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::string(VlmGetSystemRoot()) + "/network/FileServer/Forms/" + kLongName);
    const std::string readOnly = std::string(VlmGetSystemRoot()) + "/network/FileServer/Public";
    std::filesystem::create_directories(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    VlmResetFolderBrowsers();
  }
  DevOption& dev() { return *Sheet_GetDevOption(host_.context()); }
  std::u16string Folder() {
    WCHAR folder[kDevOptionSharedFolderUnits + 1];
    DevOptionGetSharedFolder(dev(), folder);
    return folder;
  }
  static constexpr const char* kLongName =
      "a folder whose name is far too long for the status line of the folder browser to show whole";

  PopupHost host_;
};

TEST_F(SharedFolder, OkTakesOnlyAReadableAndWritableNetworkFolder) {
  struct Case {
    const char16_t* typed;
    INT_PTR result;
    const char16_t* box;  // the start of the warning, none when taken
  } cases[] = {
      {u"C:\\forms", IDCANCEL, u"Enter the shared folder as a network path"},
      {u"\\\\", IDCANCEL, u"Enter the shared folder as a network path"},
      {u"\\\\x", IDCANCEL, u"The shared folder cannot be read."},
      {u"\\\\NoServer\\Forms", IDCANCEL, u"The shared folder cannot be read."},
      {u"\\\\FileServer\\Missing", IDCANCEL, u"The shared folder cannot be read."},
      {u"\\\\FileServer\\Public", IDCANCEL, u"The shared folder cannot be written to."},
      {u"\\\\fileserver\\forms", IDOK, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.typed));
    DevOptionSetSharedFolder(dev(), u"");
    const INT_PTR result = host_.Run(Popup_OvlSharedFolderDlg, {Type(ctl::kSharedFolderEdit, c.typed), Click(IDOK)});
    EXPECT_EQ(result, c.result);
    if (c.box) {
      ASSERT_EQ(pagetest::Boxes().size(), 1u);
      EXPECT_EQ(pagetest::Boxes()[0].rfind(c.box, 0), 0u) << vlmtest::U8(pagetest::Boxes()[0]);
      EXPECT_EQ(Folder(), u"") << "Cancel gives the folder back";
    } else {
      EXPECT_TRUE(pagetest::Boxes().empty());
      EXPECT_EQ(Folder(), c.typed);
      EXPECT_EQ(DevOptionGetSharedCheck(dev()), kSharedFolderReadWrite);
    }
  }
}

// The browser is titled and captioned by the model's texts, shows the
// picked folder cut to its status line, and its folder reaches the edit;
// Cancel of the dialog then gives the old folder back.
TEST_F(SharedFolder, TheFolderBrowserFillsTheEditAndCancelUndoesIt) {
  DevOptionSetSharedFolder(dev(), u"\\\\old\\forms");
  const std::u16string picked = u"\\\\FileServer\\Forms\\" + vlmtest::U16(kLongName);
  std::u16string edit;
  VlmQueueFolderBrowserAnswer(picked.c_str());
  const INT_PTR result = host_.Run(
      Popup_OvlSharedFolderDlg, {Look([](HWND d) { EXPECT_EQ(ItemText(d, ctl::kSharedFolderEdit), u"\\\\old\\forms"); }),
                                 Click(ctl::kSharedFolderBrowse), Look([&](HWND d) { edit = ItemText(d, ctl::kSharedFolderEdit); }),
                                 Picture("dialog-221-overlay-shared-folder"), Click(IDCANCEL)});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(edit, picked);
  EXPECT_EQ(Folder(), u"\\\\old\\forms");
  ASSERT_EQ(VlmFolderBrowserCount(), 1u);
  VLM_FOLDERBROWSER_RECORD rec;
  ASSERT_TRUE(VlmGetFolderBrowser(0, &rec));
  EXPECT_EQ(rec.flags & (BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT), UINT(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
  EXPECT_EQ(std::u16string(rec.title), u"Choose the network folder that holds the shared forms.");
  EXPECT_EQ(std::u16string(rec.caption), u"Shared Folder");
  const std::u16string status = rec.status;
  ASSERT_GT(status.size(), 3u);
  EXPECT_EQ(status.substr(status.size() - 3), u"...");
  EXPECT_EQ(picked.rfind(status.substr(0, status.size() - 3), 0), 0u) << "the path's start, cut at its end";

  // Picked and kept: OK takes the browsed folder; a cancelled browser
  // leaves the edit as it was.
  VlmQueueFolderBrowserAnswer(u"\\\\FileServer\\Forms");
  VlmQueueFolderBrowserAnswer(nullptr);
  EXPECT_EQ(host_.Run(Popup_OvlSharedFolderDlg,
                      {Click(ctl::kSharedFolderBrowse), Click(ctl::kSharedFolderBrowse), Click(IDOK)}),
            IDOK);
  EXPECT_EQ(Folder(), u"\\\\FileServer\\Forms");
}

}  // namespace
