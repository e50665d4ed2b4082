#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>

#include "stores/setfile/setting_file.h"
#include "stores/setfile/text_lines.h"
#include "testsupport/fifo.h"
#include "testsupport/sysroot.h"

namespace {

using vlmtest::TempDir;
using vlmtest::U16;

std::u16string TextOf(const SettingFile* doc) {
  DWORD bytes = 0;
  LPWSTR text = SettingFile_ToText(doc, &bytes);
  std::u16string out(text, bytes / 2);
  GlobalFree(text);
  return out;
}

SettingFile* Parse(const std::u16string& text) { return SettingFile_ParseText(text.data(), DWORD(text.size())); }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string Value(const SettingFile* doc, const char16_t* section, const char16_t* key) {
  WCHAR buffer[1100];
  EXPECT_TRUE(SettingFile_GetValue(doc, section, key, u"<none>", buffer, 1100));
  return buffer;
}

std::u16string StringValue(const SettingFile* doc, const char16_t* key, DWORD capacity = 64) {
  WCHAR buffer[64];
  for (auto& c : buffer) c = u'#';
  buffer[63] = 0;
  EXPECT_TRUE(SettingFile_ReadString(doc, u"S", key, buffer, capacity));
  return buffer;
}

// Written from scratch: the header line, key=value without blanks, quoted and
// escaped strings, one blank line after a section that ends with an entry,
// and the byte-order mark before the UTF-8 bytes.
TEST(SettingFile, SavedBytesOfAKnownDocument) {
  TempDir dir;
  SettingFile* doc = SettingFile_Create();
  ASSERT_TRUE(doc);
  EXPECT_TRUE(SettingFile_WriteInt(doc, u"DriverInfo", u"versionnum", 1));
  EXPECT_TRUE(SettingFile_WriteString(doc, u"DriverInfo", u"model", u"QX380-2 \"\u00e9\"\n\\'"));
  EXPECT_TRUE(SettingFile_WriteInt(doc, u"OEMDEV", u"nCopies", -7));
  EXPECT_TRUE(SettingFile_WriteInt(doc, u"DriverInfo", u"versionnum", 2));  // in place
  std::string path = dir.file("a.vsf");
  ASSERT_TRUE(SettingFile_Save(doc, U16(path).c_str()));
  SettingFile_Free(doc);
  EXPECT_EQ(ReadBytes(path),
            "\xEF\xBB\xBF[DriverInfo]\r\nversionnum=2\r\nmodel=\"QX380-2 \\\"\xC3\xA9\\\"\\n\\\\\\'\"\r\n\r\n"
            "[OEMDEV]\r\nnCopies=-7\r\n");
}

// Comments, blank lines, spacing, lines without "=", a lone CR, a header
// with blanks and trailing text, lines before the first header: a load and a
// save reproduce the file, except the header written back as "[name]" and a
// line ended by a bare LF written back with CR LF.
TEST(SettingFile, LoadAndSaveKeepEveryLine) {
  TempDir dir;
  const std::string body =
      "top line\r\n; comment\r\n"
      "[ A b ]\r\n  key  =  value  \r\nno equals here\r\n=starts with equals\r\n\r\n"
      "[B]\r\nx=1\rstill x\ny\r\n"
      "[C]\r\n;only a comment\r\n[D]\r\nlast=1\r\n";
  WriteBytes(dir.file("in.vsf"), "\xEF\xBB\xBF" + body);
  SettingFile* doc = SettingFile_Load(U16(dir.file("in.vsf")).c_str());
  ASSERT_TRUE(doc);
  EXPECT_EQ(Value(doc, u" A b ", u"key"), u"value");
  EXPECT_EQ(Value(doc, u"B", u"x"), u"1\rstill x");
  ASSERT_TRUE(SettingFile_Save(doc, U16(dir.file("out.vsf")).c_str()));
  SettingFile_Free(doc);
  const std::string written = ReadBytes(dir.file("out.vsf"));
  // A blank line follows [B], whose last line is an entry; the unnamed
  // section and [C] end with a comment, so none follows them.
  EXPECT_EQ(written,
            "\xEF\xBB\xBFtop line\r\n; comment\r\n"
            "[ A b ]\r\n  key  =  value  \r\nno equals here\r\n=starts with equals\r\n\r\n"
            "[B]\r\nx=1\rstill x\r\ny\r\n\r\n"
            "[C]\r\n;only a comment\r\n[D]\r\nlast=1\r\n");
  // A file written by the writer comes back byte for byte.
  doc = SettingFile_Load(U16(dir.file("out.vsf")).c_str());
  ASSERT_TRUE(doc);
  ASSERT_TRUE(SettingFile_Save(doc, U16(dir.file("again.vsf")).c_str()));
  SettingFile_Free(doc);
  EXPECT_EQ(ReadBytes(dir.file("again.vsf")), written);
}

// A file edited by a tool that writes bare LF (sed changing one line of an
// export, an editor saving LF-only) reads as the CR LF file it stands for:
// each line on its own, nothing of the next line taken into a value.
TEST(SettingFile, LinesEndAtLfAsAtCrLf) {
  TempDir dir;
  const struct {
    const char* name;
    std::string body;
  } files[] = {
      {"CR LF", "[OEMDEV]\r\nnCopies=9\r\nnScale=85\r\n\r\n[Other]\r\nx=\"a\"\r\n"},
      {"LF alone", "[OEMDEV]\nnCopies=9\nnScale=85\n\n[Other]\nx=\"a\"\n"},
      {"one line edited to LF", "[OEMDEV]\r\nnCopies=9\nnScale=85\r\n\r\n[Other]\r\nx=\"a\"\r\n"},
      {"a header ended by LF", "[OEMDEV]\nnCopies=9\r\nnScale=85\r\n\r\n[Other]\nx=\"a\"\r\n"},
  };
  std::u16string first;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    WriteBytes(dir.file("in.vsf"), "\xEF\xBB\xBF" + f.body);
    SettingFile* doc = SettingFile_Load(U16(dir.file("in.vsf")).c_str());
    ASSERT_TRUE(doc);
    LONG copies = 0, scale = 0;
    EXPECT_TRUE(SettingFile_ReadInt(doc, u"OEMDEV", u"nCopies", &copies));
    EXPECT_TRUE(SettingFile_ReadInt(doc, u"OEMDEV", u"nScale", &scale));
    EXPECT_EQ(copies, 9);
    EXPECT_EQ(scale, 85);
    WCHAR x[8] = {};
    EXPECT_TRUE(SettingFile_ReadString(doc, u"Other", u"x", x, 8));
    EXPECT_EQ(std::u16string(x), u"a");
    // Written back, every file is the CR LF one.
    const std::u16string text = TextOf(doc);
    if (first.empty()) first = text;
    EXPECT_EQ(text, first);
    SettingFile_Free(doc);
  }
}

TEST(SettingFile, HeadersAndLookups) {
  SettingFile* doc = Parse(
      u"[]\r\n[open\r\n[S] ignored\r\nk=first\r\nK=upper\r\nk=second\r\nempty=\r\n  spaced  \r\n[S]\r\nk=unreachable");
  ASSERT_TRUE(doc);
  // "[]" and "[open" are ordinary lines (entries without a value) of the
  // unnamed section, so a blank line follows them.
  EXPECT_EQ(Value(doc, u"S", u"k"), u"first");
  EXPECT_EQ(Value(doc, u"S", u"K"), u"upper");
  EXPECT_EQ(Value(doc, u"s", u"k"), u"<none>");
  EXPECT_FALSE(SettingFile_HasValue(doc, u"S", u"empty"));
  EXPECT_EQ(Value(doc, u"S", u"empty"), u"<none>");
  // Replacing the first of two entries leaves the second; the text keeps its place.
  EXPECT_TRUE(SettingFile_SetValue(doc, u"S", u"k", u"new"));
  EXPECT_FALSE(SettingFile_SetValue(doc, u"S", u"k", u""));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(SettingFile_SetValue(doc, u"T", u"t", u"1"));
  EXPECT_EQ(TextOf(doc),
            u"[]\r\n[open\r\n\r\n[S]\r\nk=new\r\nK=upper\r\nk=second\r\nempty=\r\n  spaced  \r\n\r\n"
            u"[S]\r\nk=unreachable\r\n\r\n[T]\r\nt=1\r\n");
  SettingFile_Free(doc);
}

TEST(SettingFile, StringsAndIntegers) {
  std::u16string longValue(1100, u'v');
  SettingFile* doc = Parse(u"[S]\r\nempty=\"\"\r\nopen=\"abc\r\nclose=abc\"\r\nesc=\"a\\qb\\tc\\\"\\\r\n"
                           u"int=  -42xyz\r\nletter=x1\r\nbig=99999999999\r\nsmall=-99999999999\r\nplus=+17\r\n"
                           u"long=" + longValue);
  ASSERT_TRUE(doc);
  EXPECT_EQ(StringValue(doc, u"empty"), u"");
  EXPECT_EQ(StringValue(doc, u"open"), u"abc");
  EXPECT_EQ(StringValue(doc, u"close"), u"abc\"");
  // Unknown escapes vanish with their backslash; a trailing backslash ends the copy.
  EXPECT_EQ(StringValue(doc, u"esc"), u"abc\"");
  EXPECT_EQ(StringValue(doc, u"open", 3), u"ab");
  // A missing key leaves the buffer untouched.
  EXPECT_EQ(StringValue(doc, u"missing").substr(0, 3), u"###");
  EXPECT_EQ(Value(doc, u"S", u"long").size(), 1023u);
  struct Case {
    const char16_t* key;
    LONG value;
  } cases[] = {{u"int", -42}, {u"letter", 0}, {u"big", INT32_MAX}, {u"small", INT32_MIN}, {u"plus", 17}, {u"none", 0}};
  for (const Case& c : cases) {
    LONG v = 99;
    EXPECT_TRUE(SettingFile_ReadInt(doc, u"S", c.key, &v));
    EXPECT_EQ(v, c.value) << vlmtest::U8(c.key);
  }
  // Every escape survives a write and a read.
  const std::u16string tricky = u"line\nfeed\rret \"q\" 'a' back\\slash";
  EXPECT_TRUE(SettingFile_WriteString(doc, u"S", u"tricky", tricky.c_str()));
  WCHAR back[64] = {};
  EXPECT_TRUE(SettingFile_ReadString(doc, u"S", u"tricky", back, 64));
  EXPECT_EQ(std::u16string(back), tricky);
  SettingFile_Free(doc);
}

TEST(SettingFile, AnsiStrings) {
  SettingFile* doc = SettingFile_Create();
  EXPECT_TRUE(SettingFile_WriteAnsiString(doc, u"S", u"a", "caf\xE9"));
  EXPECT_EQ(Value(doc, u"S", u"a"), u"\"caf\u00e9\"");
  char out[5];
  memset(out, 'x', sizeof out);
  EXPECT_TRUE(SettingFile_ReadAnsiString(doc, u"S", u"a", out, 5));
  EXPECT_STREQ(out, "caf\xE9");
  char small[4] = {'k', 'e', 'e', 'p'};
  EXPECT_FALSE(SettingFile_ReadAnsiString(doc, u"S", u"a", small, 4));
  EXPECT_EQ(std::string(small, 4), "keep");
  SettingFile_Free(doc);
}

// Last error: kept on success, the system's code on failure.
TEST(SettingFile, FailuresAndLastError) {
  TempDir dir;
  SetLastError(1234);
  SettingFile* doc = Parse(u"[S]\r\nk=1");
  ASSERT_TRUE(doc);
  LONG v = 0;
  EXPECT_TRUE(SettingFile_ReadInt(doc, u"S", u"k", &v));
  EXPECT_TRUE(SettingFile_WriteString(doc, u"S", u"s", u"x"));
  EXPECT_EQ(GetLastError(), 1234u);

  EXPECT_FALSE(SettingFile_ParseText(u"x", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SettingFile_Load(U16(dir.file("missing.vsf")).c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // A file cut short or holding a NUL byte is refused whole, with its
  // reason: read in part, the sections after the damage would read as absent.
  struct Bad {
    const char* name;
    std::string bytes;
    DWORD error;
  } bad[] = {
      {"empty", "", ERROR_HANDLE_EOF},
      {"bom only", "\xEF\xBB\xBF", ERROR_HANDLE_EOF},
      {"cut inside its last line", "\xEF\xBB\xBF[S]\r\nscale=8", ERROR_HANDLE_EOF},
      {"cut inside its last line, LF lines", "[S]\nk=1\nscale=8", ERROR_HANDLE_EOF},
      {"cut between CR and LF", "[S]\r\nk=1\r", ERROR_HANDLE_EOF},
      {"nul first", std::string("\xEF\xBB\xBF\0[S]\r\n", 9), ERROR_FILE_CORRUPT},
      {"nul inside", std::string("[S]\r\nk=1\0\r\nj=2\r\n", 17), ERROR_FILE_CORRUPT},
  };
  for (const Bad& b : bad) {
    WriteBytes(dir.file("bad.vsf"), b.bytes);
    EXPECT_FALSE(SettingFile_Load(U16(dir.file("bad.vsf")).c_str())) << b.name;
    EXPECT_EQ(GetLastError(), b.error) << b.name;
  }
  WriteBytes(dir.file("nul.vsf"), "[S]\r\nk=1\r\n");
  SettingFile* whole = SettingFile_Load(U16(dir.file("nul.vsf")).c_str());
  ASSERT_TRUE(whole);
  EXPECT_EQ(Value(whole, u"S", u"k"), u"1");
  SettingFile_Free(whole);

  // A save that cannot finish leaves the old file and no temporary behind.
  const std::string target = dir.file("keep.vsf");
  WriteBytes(target, "old");
  EXPECT_FALSE(SettingFile_Save(doc, U16(dir.file("nofolder/x.vsf")).c_str()));
  ASSERT_EQ(mkdir(dir.file("asdir.vsf").c_str(), 0700), 0);
  EXPECT_FALSE(SettingFile_Save(doc, U16(dir.file("asdir.vsf")).c_str()));
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_TRUE(SettingFile_Save(doc, U16(target).c_str()));
  EXPECT_EQ(ReadBytes(target), "\xEF\xBB\xBF[S]\r\nk=1\r\ns=\"x\"\r\n");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 4);  // keep, asdir, bad and nul: no temporary file is left
  SettingFile_Free(doc);
}

// Only files are read and replaced: a FIFO is refused at once (nothing waits
// for its writer), a device without reading it, a file past the bound
// without taking its size in memory; a save onto a FIFO or a device refuses
// and leaves it as it was instead of putting a file in its place.
TEST(SettingFile, OnlyFilesAreReadAndReplaced) {
  TempDir dir;
  vlmtest::WatchedFifo watched(dir.file("fifo.vsf"));
  ASSERT_TRUE(watched.made());
  const std::string& fifo = watched.path();
  const std::string large = dir.file("large.vsf");
  WriteBytes(large, "");
  ASSERT_EQ(truncate(large.c_str(), off_t(setfile::kMaxTextFileBytes) + 1), 0);
  struct Input {
    const char* name;
    std::string path;
    DWORD error;
  } inputs[] = {{"a FIFO", fifo, ERROR_BAD_FILE_TYPE},
                {"an endless device", "/dev/zero", ERROR_BAD_FILE_TYPE},
                {"a file past the bound", large, ERROR_FILE_TOO_LARGE},
                {"a folder", dir.path(), ERROR_ACCESS_DENIED}};
  for (const Input& in : inputs) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SettingFile_Load(U16(in.path).c_str())) << in.name;
    EXPECT_EQ(GetLastError(), in.error) << in.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << in.name;
  }

  SettingFile* doc = Parse(u"[S]\r\nk=1");
  ASSERT_TRUE(doc);
  std::vector<std::string> targets = {fifo};
  // A device node of our own (the null device's numbers), where we may make one.
  const std::string device = dir.file("device.vsf");
  if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) targets.push_back(device);
  for (const std::string& target : targets) {
    struct stat before, after;
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    EXPECT_FALSE(SettingFile_Save(doc, U16(target).c_str())) << target;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FILE_TYPE)) << target;
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << target << " was replaced";
    EXPECT_EQ(after.st_ino, before.st_ino) << target;
  }
  SettingFile_Free(doc);
}

}  // namespace
