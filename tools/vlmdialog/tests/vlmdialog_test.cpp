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

}  // namespace
