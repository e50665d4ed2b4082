// The Print Position dialog shows each choice its own picture: beside the
// choices (control 1896) the sheet holds its page of content at the top edge,
// in the middle or at the back edge, as the choice says, however it was made
// (a click, the keyboard, the dialog's Default) and when the dialog opens
// on a stored choice. Read from the pictures vlmprops writes of the dialog.
#include <gtest/gtest.h>

#include <dialog_ids.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/png_file.h"
#include "testsupport/sysroot.h"
#include "testsupport/window_controls.h"
#include "props_run.h"

namespace {

// The picture control of a dialog picture NAME in `shots`: its pixels, and the
// middle row of the page of content drawn in it (framed in navy), from the
// control's top; -1 when none is drawn.
struct PositionPicture {
  std::vector<uint8_t> pixels;
  double contentRow = -1;
};

PositionPicture Read(const std::string& shots, const std::string& name) {
  PositionPicture out;
  vlmtest::ShownWindow window;
  std::string error;
  EXPECT_TRUE(vlmtest::ReadShownWindow(shots + "/" + name + ".controls", &window, &error)) << error;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  EXPECT_TRUE(vlmtest::ReadRgbPng(shots + "/" + name + ".png", &width, &height, &rgb)) << name;
  for (const vlmtest::ShownControl& c : window.controls) {
    if (c.id != ctl::kPositionPicture) continue;
    double rows = 0, count = 0;
    for (LONG y = c.rect.top; y < c.rect.bottom && y < LONG(height); ++y)
      for (LONG x = c.rect.left; x < c.rect.right && x < LONG(width); ++x) {
        const uint8_t* p = &rgb[(size_t(y) * width + size_t(x)) * 3];
        out.pixels.insert(out.pixels.end(), p, p + 3);
        if (p[0] == 0 && p[1] == 0 && p[2] == 128) rows += double(y - c.rect.top), ++count;
      }
    if (count > 0) out.contentRow = rows / count;
  }
  return out;
}

TEST(PrintPositionDialog, EachChoiceShowsItsOwnPicture) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir dir;
  const std::string shots = dir.file("shots");
  // Top Edge is the sample's default.
  vlmtest::RunVlmprops(root.path(), dir.file("choose.txt"),
                       "tab Layout\nclick ctl::kPrintPositionButton\npicture opened\n"
                       "click ctl::kPositionCenter\npicture centre\nclick ctl::kPositionBackEdge\npicture back\n"
                       "click ctl::kPositionTopEdge\npicture top\nkey ctl::kPositionCenter space\npicture centre-key\n"
                       "click ctl::kDefaultButton\npicture default\nclick ctl::kPositionBackEdge\nok\nok\n",
                       "--shots " + shots);
  vlmtest::RunVlmprops(root.path(), dir.file("reopen.txt"),
                       "tab Layout\nclick ctl::kPrintPositionButton\npicture stored\ncancel\ncancel\n",
                       "--shots " + shots);

  const PositionPicture top = Read(shots, "top"), centre = Read(shots, "centre"), back = Read(shots, "back");
  ASSERT_GE(top.contentRow, 0) << "no page of content at the top edge";
  EXPECT_LT(top.contentRow + 5, centre.contentRow) << "the middle picture's page is not below the top edge's";
  EXPECT_LT(centre.contentRow + 5, back.contentRow) << "the back edge picture's page is not below the middle one's";
  EXPECT_NE(top.pixels, centre.pixels);
  EXPECT_NE(centre.pixels, back.pixels);
  const std::map<std::string, const PositionPicture*> same = {
      {"opened", &top}, {"centre-key", &centre}, {"default", &top}, {"stored", &back}};
  for (const auto& [name, expected] : same) EXPECT_EQ(Read(shots, name).pixels, expected->pixels) << name;
}

// The arrow keys move between the three choices as on Windows, each choice
// they reach taken at once (its own picture), round from the last to the
// first and back, never past them to the dialog's other controls; the
// choice they leave is stored with OK.
TEST(PrintPositionDialog, ArrowKeysMoveBetweenTheChoices) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir dir;
  const std::string shots = dir.file("shots");
  const std::string out = vlmtest::RunVlmprops(
      root.path(), dir.file("arrows.txt"),
      "tab Layout\nclick ctl::kPrintPositionButton\nclick ctl::kPositionCenter\npicture centre\n"
      "click ctl::kPositionBackEdge\npicture back\nclick ctl::kPositionTopEdge\npicture top\n"
      "key ctl::kPositionTopEdge down\npicture down-from-top\nkey ctl::kPositionCenter right\npicture right-from-centre\n"
      "key ctl::kPositionBackEdge down\npicture down-from-back\nkey ctl::kPositionTopEdge up\npicture up-from-top\n"
      "key ctl::kPositionBackEdge left\npicture left-from-back\nok\nok\n",
      "--shots " + shots);
  EXPECT_NE(out.find("\nnPrintPosition 1\n"), std::string::npos) << out;
  const std::map<std::string, std::string> same = {{"down-from-top", "centre"},
                                                   {"right-from-centre", "back"},
                                                   {"down-from-back", "top"},
                                                   {"up-from-top", "back"},
                                                   {"left-from-back", "centre"}};
  for (const auto& [name, expected] : same) {
    EXPECT_EQ(Read(shots, name).pixels, Read(shots, expected).pixels) << name << " is not " << expected;
    vlmtest::ShownWindow window;
    std::string error;
    ASSERT_TRUE(vlmtest::ReadShownWindow(shots + "/" + name + ".controls", &window, &error)) << error;
    int checked = 0;
    for (const vlmtest::ShownControl& c : window.controls)
      if (c.check == "checked") checked = c.id;
    const int choice = expected == "top" ? ctl::kPositionTopEdge
                       : expected == "centre" ? ctl::kPositionCenter
                                              : ctl::kPositionBackEdge;
    EXPECT_EQ(checked, choice) << name;
  }
}

}  // namespace
