#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <string>

#include "uikit/hostquery/host_queries.h"

namespace {

TEST(HostQueries, PrintingHostByExecutableName) {
  VlmSetProcessImageName(u"C:\\Windows\\SysWOW64\\splwow64.exe");
  EXPECT_TRUE(IsHostSplwow64());
  VlmSetProcessImageName(u"C:\\Office\\SPLWOW64.EXE.BAK");
  EXPECT_FALSE(IsHostSplwow64());
  VlmSetProcessImageName(nullptr);
}

// The name is what follows the last separator of the path, cut to the
// caller's room; a path that does not fit gives nothing.
TEST(HostQueries, ExecutablePathAndName) {
  VlmSetProcessImageName(u"C:\\Program Files\\Office\\EXCEL.EXE");
  WCHAR path[MAX_PATH], name[MAX_PATH], cut[4];
  ASSERT_TRUE(GetHostExePath(path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"C:\\Program Files\\Office\\EXCEL.EXE");
  ASSERT_TRUE(GetHostExeName(name, MAX_PATH));
  EXPECT_EQ(std::u16string(name), u"EXCEL.EXE");
  ASSERT_TRUE(GetHostExeName(cut, 4));
  EXPECT_EQ(std::u16string(cut), u"EXC");
  EXPECT_FALSE(GetHostExePath(path, 10));
  VlmSetProcessImageName(nullptr);
}

TEST(HostQueries, TrueTypeFaceWithItalicPreferred) {
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  EXPECT_TRUE(FindFontFace(dc, nullptr, u"Arial", 1, &lf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfWeight, 0);
  EXPECT_FALSE(FindFontFace(dc, nullptr, u"MS Sans Serif", 0, &lf));  // a raster face
  EXPECT_FALSE(FindFontFace(dc, nullptr, u"No Such Face", 0, &lf));
  ReleaseDC(nullptr, dc);
}

}  // namespace
