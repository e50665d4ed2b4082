// vlmdialog writes the picture of one template or of all of them with an
// index page, and says clearly what it could not do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "testsupport/sysroot.h"

namespace {

int RunTool(const std::string& args) {
  std::string cmd = std::string(VLMDIALOG_TOOL) + " " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  return in.good() && std::string(sig, 8) == "\x89PNG\r\n\x1a\n";
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Vlmdialog, WritesPicturesAndAnIndex) {
  vlmtest::TempDir dir;
  EXPECT_EQ(RunTool(std::string(VLMDIALOG_MODULE) + " 100 " + dir.file("one.png")), 0);
  EXPECT_TRUE(IsPng(dir.file("one.png")));
  EXPECT_EQ(RunTool(std::string(VLMDIALOG_MODULE) + " 101 " + dir.file("page.png")), 0) << "a page sits in a sheet";
  EXPECT_TRUE(IsPng(dir.file("page.png")));
  // --all: the damaged template is listed as not made, and the exit says so.
  EXPECT_EQ(RunTool("--all " + std::string(VLMDIALOG_MODULE) + " " + dir.path()), 1);
  EXPECT_TRUE(IsPng(dir.file("dialog_100.png")));
  EXPECT_TRUE(IsPng(dir.file("dialog_101.png")));
  std::ifstream in(dir.file("index.html"));
  std::stringstream html;
  html << in.rdbuf();
  EXPECT_NE(html.str().find("<img src=\"dialog_100.png\""), std::string::npos);
  EXPECT_NE(html.str().find("Custom paper"), std::string::npos);
  EXPECT_NE(html.str().find("not made: the template is damaged"), std::string::npos);
}

TEST(Vlmdialog, RefusesBadArgumentsWithAReason) {
  vlmtest::TempDir dir;
  EXPECT_EQ(RunTool(""), 2);
  EXPECT_EQ(RunTool("--help"), 0);
  EXPECT_EQ(RunTool(std::string(VLMDIALOG_MODULE) + " abc " + dir.file("x.png")), 2);
  EXPECT_EQ(RunTool(std::string(VLMDIALOG_MODULE) + " 999 " + dir.file("x.png")), 1);
  EXPECT_EQ(RunTool("/no/such/library.dll 100 " + dir.file("x.png")), 1);
  EXPECT_EQ(RunTool(std::string(VLMDIALOG_MODULE) + " 100 /no/such/folder/x.png"), 1);
}

// The Basics page with its preview: a picture for the defaults and for a
// 4-up setting, which differ; a setting the record does not know is refused.
TEST(Vlmdialog, PreviewOfTheBasicsPageFollowsTheSettings) {
  vlmtest::TempDir dir;
  const std::string driver = " " + std::string(VLM_TEST_DRIVER_DIR) + " ";
  ASSERT_EQ(RunTool("--preview" + driver + dir.file("plain.png")), 0);
  ASSERT_EQ(RunTool("--preview" + driver + dir.file("4up.png") + " -s bNup=1 -s nNup=2 -s bNupBorder_ui=1"), 0);
  EXPECT_TRUE(IsPng(dir.file("plain.png")));
  EXPECT_NE(FileBytes(dir.file("plain.png")), FileBytes(dir.file("4up.png")));
  // The four-edge sample model keeps the binding edge on the printed sheet:
  // the long left edge of a landscape sheet becomes its long top edge, as the
  // sheet would leave it, rather than a strip running off the picture.
  ASSERT_EQ(RunTool("--preview" + driver + dir.file("left.png") + " -s nOrientation=2 -s nBinding=0"), 0);
  ASSERT_EQ(RunTool("--preview" + driver + dir.file("top.png") + " -s nOrientation=2 -s nBinding=2"), 0);
  ASSERT_EQ(RunTool("--preview" + driver + dir.file("bottom.png") + " -s nOrientation=2 -s nBinding=3"), 0);
  EXPECT_EQ(FileBytes(dir.file("left.png")), FileBytes(dir.file("top.png")));
  EXPECT_NE(FileBytes(dir.file("top.png")), FileBytes(dir.file("bottom.png")));
  EXPECT_EQ(RunTool("--preview" + driver + dir.file("x.png") + " -s nNoSuchField=1"), 2);
  EXPECT_EQ(RunTool("--preview /no/such/folder " + dir.file("x.png")), 1);
}

// The watermark preview: a picture whose text follows the setting; a bad
// setting or size is refused.
TEST(Vlmdialog, WatermarkPreviewFollowsTheRecord) {
  vlmtest::TempDir dir;
  const std::string mark = " -s WmkInfo.szWmkStr=DRAFT -s WmkInfo.nAngle=45 -s WmkInfo.wFrame=2";
  ASSERT_EQ(RunTool("--watermark " + dir.file("draft.png") + mark), 0);
  ASSERT_EQ(RunTool("--watermark " + dir.file("tiled.png") + mark + " -s WmkInfo.bMultiStamp=1 --size 200x300"), 0);
  ASSERT_EQ(RunTool("--watermark " + dir.file("blank.png")), 0);
  EXPECT_TRUE(IsPng(dir.file("draft.png")));
  EXPECT_NE(FileBytes(dir.file("draft.png")), FileBytes(dir.file("blank.png")));
  EXPECT_NE(FileBytes(dir.file("draft.png")), FileBytes(dir.file("tiled.png")));
  EXPECT_EQ(RunTool("--watermark " + dir.file("x.png") + " -s WmkInfo.nNoSuchField=1"), 2);
  EXPECT_EQ(RunTool("--watermark " + dir.file("x.png") + " --size 10x10"), 2);
  EXPECT_EQ(RunTool("--watermark " + dir.file("x.png") + " --size 300"), 2);
  EXPECT_EQ(RunTool("--watermark /no/such/folder/x.png"), 1);
}

}  // namespace
