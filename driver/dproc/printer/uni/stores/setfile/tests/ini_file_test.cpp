#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <fstream>
#include <string>

#include "stores/setfile/ini_file.h"
#include "testsupport/sysroot.h"

namespace {

using vlmtest::U16;

class IniFileTest : public ::testing::Test {
 protected:
  bool Load(const std::string& bytes) {
    std::ofstream(dir_.file("p.ini"), std::ios::binary) << bytes;
    return IniFile_Load(&ini_, U16(dir_.file("p.ini")).c_str(), 1252);
  }
  std::u16string Get(const char16_t* section, const char16_t* key, int* length = nullptr, int capacity = 64) {
    WCHAR buffer[64];
    for (auto& c : buffer) c = u'#';
    buffer[63] = 0;
    int n = IniFile_GetString(&ini_, section, key, u"<default>", buffer, capacity);
    if (length) *length = n;
    return buffer;
  }
  vlmtest::TempDir dir_;
  IniFile ini_;
};

TEST_F(IniFileTest, FindsKeysAsTheProfileFunctionsDo) {
  ASSERT_TRUE(Load("[other]\r\nVLUserKey=wrong\r\n"
                   "  [personalinfo]  \r\n"
                   "VLUserName=Jo\r\n"
                   "\r\n"
                   "; the password\r\n"
                   "free text\r\n"
                   "vluserkey =  \"  caf\xE9 pass \"  \r\n"
                   "Empty=\"\"\r\n"
                   "Lone=\"\r\n"
                   "Open=\"abc\r\n"
                   "[Next]\r\nAfter=1"));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      // Blank, comment and other lines before the key do not hide it.
      {u"PersonalInfo", u"VLUserKey", u"  caf\u00e9 pass "},
      {u"PERSONALINFO", u"vlusername", u"Jo"},
      {u"PersonalInfo", u"Empty", u""},
      {u"PersonalInfo", u"Lone", u""},
      {u"PersonalInfo", u"Open", u"\"abc"},
      // The next header ends the section.
      {u"PersonalInfo", u"After", u"<default>"},
      {u"PersonalInfo", u"Missing", u"<default>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expected) << vlmtest::U8(c.key);
  int n = -1;
  EXPECT_EQ(Get(u"PersonalInfo", u"VLUserKey", &n, 5), u"  ca");
  EXPECT_EQ(n, 4);
  // A missing section leaves the buffer and returns 0.
  EXPECT_EQ(Get(u"Nowhere", u"VLUserKey", &n).substr(0, 3), u"###");
  EXPECT_EQ(n, 0);
}

TEST_F(IniFileTest, LoadingRules) {
  // A byte-order mark read as code page 1252 stands before the first header.
  ASSERT_TRUE(Load("\xEF\xBB\xBF[PersonalInfo]\r\nVLUserKey=x\r\n"));
  int n = -1;
  Get(u"PersonalInfo", u"VLUserKey", &n);
  EXPECT_EQ(n, 0);
  // LF ends a line as CR LF does, as the system's profile functions read
  // the file; a lone CR stays in its line.
  ASSERT_TRUE(Load("[S]\nKey=1\r\nK2=2\nK3=3"));
  EXPECT_EQ(Get(u"S", u"Key"), u"1");
  EXPECT_EQ(Get(u"S", u"K2"), u"2");
  EXPECT_EQ(Get(u"S", u"K3"), u"3");
  ASSERT_TRUE(Load("[S]\r\nKey=1\rmore\r\nK2=2"));
  EXPECT_EQ(Get(u"S", u"Key"), u"1\rmore");
  EXPECT_EQ(Get(u"S", u"K2"), u"2");
  EXPECT_FALSE(Load(""));
  EXPECT_FALSE(IniFile_Load(&ini_, U16(dir_.file("missing.ini")).c_str(), 1252));
  IniFile_Clear(&ini_);
  EXPECT_EQ(ini_.first, nullptr);
}

}  // namespace
