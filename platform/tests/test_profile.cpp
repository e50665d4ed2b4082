// The profile-file functions over real files: Windows' lookups, lists and
// return values, and edits that keep the other lines as they were.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/sysroot.h"

namespace {

using vlmtest::U16;

// Binary mode keeps CR LF and lone LF as they are on disk, so the comparisons see the exact bytes
// a write left. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The helpers read whichever file file_ names, so a test turns them to another file by assigning
// file_; path_ keeps naming setup.ini.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("setup.ini");
    file_ = U16(path_);
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test reads it. The last line has no line end on purpose: a later write has to cope with
    // that.
    std::ofstream(path_, std::ios::binary) << "; installer settings\r\n"
                                              "[PersonalInfo]\r\n"
                                              "VLUserName = Jo Smith \r\n"
                                              "\r\n"
                                              "; the key follows\r\n"
                                              "VLUserKey=\"  pass word \"\r\n"
                                              "Quote='x\"\r\n"
                                              "NoEquals\r\n"
                                              "[fixsetting]\r\n"
                                              "SelectColor=Grayscale\n"
                                              "Number=-12";
  }
  // Gives back just the n characters the call reports. A size above 64 would let the call write
  // past the buffer. The default differs from an empty value, so a key without a value (NoEquals)
  // can be told from a missing one.
  std::u16string Get(const char16_t* app, const char16_t* key, DWORD size = 64, DWORD* result = nullptr,
                     const char16_t* def = u"def") {
    WCHAR buffer[64];
    for (auto& c : buffer) c = u'#';
    DWORD n = GetPrivateProfileStringW(app, key, def, buffer, size, file_.c_str());
    if (result) *result = n;
    return std::u16string(buffer, n);
  }
  // Returns all size characters rather than the reported count, because the NULs between and after
  // the names are part of what is compared.
  std::u16string List(const char16_t* app, DWORD size, DWORD* result) {
    WCHAR buffer[64];
    // Places the call leaves untouched stay '#', so a missing closing NUL shows up in the
    // comparison.
    for (auto& c : buffer) c = u'#';
    *result = GetPrivateProfileStringW(app, nullptr, u"", buffer, size, file_.c_str());
    return std::u16string(buffer, size);
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  std::string path_;
  std::u16string file_;
};

TEST_F(Profile, Lookups) {
  struct Case {
    const char16_t* app;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"PersonalInfo", u"VLUserName", u"Jo Smith"},   // blanks around the value go
      {u"personalinfo", u"vlusername", u"Jo Smith"},   // names ignore case
      {u"PersonalInfo", u"VLUserKey", u"  pass word "},  // after blank and comment lines; quotes go
      {u"PersonalInfo", u"Quote", u"'x\""},            // quotes that do not match stay
      {u"PersonalInfo", u"NoEquals", u""},
      {u"PersonalInfo", u"Missing", u"def"},
      {u"FIXSETTING", u"SelectColor", u"Grayscale"},  // LF alone ends a line too
      {u"Nowhere", u"SelectColor", u"def"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.app, c.key), c.expected) << vlmtest::U8(c.key);
  // The function returns UINT, so -12 comes back as 4294967284 and the expected value is converted
  // the same way.
  EXPECT_EQ(GetPrivateProfileIntW(u"FixSetting", u"Number", 5, file_.c_str()), UINT(-12));
  EXPECT_EQ(GetPrivateProfileIntW(u"FixSetting", u"Nothing", 5, file_.c_str()), 5u);
  // A value cut to the buffer gives size - 1.
  DWORD n = 0;
  // Four characters hold three of the value and the NUL: "Jo Smith" becomes "Jo ", whose blank
  // stays because it lies inside the value.
  EXPECT_EQ(Get(u"PersonalInfo", u"VLUserName", 4, &n), u"Jo ");
  EXPECT_EQ(n, 3u);
  // A missing file gives the default (trailing spaces dropped) and file not found.
  file_ = U16(dir_.file("missing.ini"));
  EXPECT_EQ(Get(u"A", u"B", 64, &n, u"dflt  "), u"dflt");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Profile, ListsAndTheirTruncation) {
  DWORD n = 0;
  // 12 + 1 + 10 + 1 = 24 characters are counted; the 25th is the closing NUL, which is not. The
  // explicit length is needed because a string built from the pointer alone would end at the first
  // NUL.
  EXPECT_EQ(List(nullptr, 64, &n).substr(0, 25), std::u16string(u"PersonalInfo\0fixsetting\0\0", 25));
  EXPECT_EQ(n, 24u);
  EXPECT_EQ(List(u"PersonalInfo", 64, &n).substr(0, 37), std::u16string(u"VLUserName\0VLUserKey\0Quote\0NoEquals\0\0", 37));
  EXPECT_EQ(n, 36u);
  // Cut lists end in two NULs and give size - 2.
  EXPECT_EQ(List(nullptr, 8, &n), std::u16string(u"Person\0\0", 8));
  EXPECT_EQ(n, 6u);
  // The first name fills the 10 places left before the two NULs, so it is whole although the list
  // is cut.
  EXPECT_EQ(List(u"PersonalInfo", 12, &n), std::u16string(u"VLUserName\0\0", 12));
  EXPECT_EQ(n, 10u);
  WCHAR section[64];
  n = GetPrivateProfileSectionW(u"fixSetting", section, 64, file_.c_str());
  // The lines take 21 + 1 + 10 + 1 = 33 characters, and n + 1 adds the closing NUL, for which the
  // literal's own terminator stands.
  EXPECT_EQ(std::u16string(section, n + 1), std::u16string(u"SelectColor=Grayscale\0Number=-12\0", 34));
}

TEST_F(Profile, WritesKeepOtherLines) {
  const std::string before = ReadBytes(path_);
  // The key is found whatever its case, but the line is rewritten with the caller's spelling and
  // without blanks around the equals sign.
  ASSERT_TRUE(WritePrivateProfileStringW(u"personalinfo", u"VLUSERNAME", u"Ann", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"PersonalInfo", u"BoxNum", u"3", file_.c_str()));
  // The new section goes after "Number=-12", which has no line end, so the write must add one or
  // the header would join that line.
  ASSERT_TRUE(WritePrivateProfileStringW(u"MyTab", u"Data", u"1", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"PersonalInfo", u"Quote", nullptr, file_.c_str()));
  // A null key removes the section with its header; a null value, as in the line before, removes
  // one key.
  ASSERT_TRUE(WritePrivateProfileStringW(u"FixSetting", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(ReadBytes(path_),
            "; installer settings\r\n"
            "[PersonalInfo]\r\n"
            "VLUSERNAME=Ann\r\n"
            "\r\n"
            "; the key follows\r\n"
            "VLUserKey=\"  pass word \"\r\n"
            "NoEquals\r\n"
            "BoxNum=3\r\n"
            "[MyTab]\r\n"
            "Data=1\r\n");
  EXPECT_NE(ReadBytes(path_), before);
  // Deleting what is not there succeeds and changes nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(u"Nowhere", u"x", nullptr, file_.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Nowhere", nullptr, nullptr, file_.c_str()));
  // A new file is created; a missing folder fails.
  std::u16string fresh = U16(dir_.file("new.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", fresh.c_str()));
  EXPECT_EQ(ReadBytes(dir_.file("new.ini")), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", U16(dir_.file("no/such.ini")).c_str()));
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", fresh.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Profile, Encodings) {
  // U+FEFF in front is the byte order mark that tells the reader the text is UTF-16.
  std::u16string utf16 = u"\uFEFF[S]\r\nName=\u00e9\u3042\r\n";
  std::ofstream(dir_.file("u16.ini"), std::ios::binary)
      .write(reinterpret_cast<const char*>(utf16.data()), std::streamsize(utf16.size() * 2));
  std::ofstream(dir_.file("ansi.ini"), std::ios::binary) << "[S]\r\nName=caf\xE9\r\n";
  // The same text as in ansi.ini, but the three-byte mark makes C3 A9 read as one character
  // instead of two.
  std::ofstream(dir_.file("u8.ini"), std::ios::binary) << "\xEF\xBB\xBF[S]\r\nName=caf\xC3\xA9\r\n";
  struct Case {
    const char* file;
    const char16_t* value;
  } cases[] = {{"u16.ini", u"\u00e9\u3042"}, {"ansi.ini", u"caf\u00e9"}, {"u8.ini", u"caf\u00e9"}};
  for (const Case& c : cases) {
    file_ = U16(dir_.file(c.file));
    EXPECT_EQ(Get(u"s", u"name"), c.value) << c.file;
    // A write keeps the file's form.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Other", u"\u00e9", file_.c_str()));
    EXPECT_EQ(Get(u"S", u"Other"), u"\u00e9") << c.file;
  }
  // The new value is the single byte E9, not the UTF-8 pair, so the file can still be read as
  // before.
  EXPECT_EQ(ReadBytes(dir_.file("ansi.ini")), "[S]\r\nName=caf\xE9\r\nOther=\xE9\r\n");
}

}  // namespace
