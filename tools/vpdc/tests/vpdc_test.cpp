#include "vpdc/vpdc.h"

#include "testsupport/sysroot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t U32(const Bytes& b, uint32_t at) {
  EXPECT_LE(at + 4, b.size());
  if (at + 4 > b.size()) return 0xDEADBEEF;
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t U16At(const Bytes& b, uint32_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

std::string Str(const Bytes& b, uint32_t at) {
  std::string s;
  while (at < b.size() && b[at]) s += static_cast<char>(b[at++]);
  return s;
}
std::u16string WStr(const Bytes& b, uint32_t at) {
  std::u16string s;
  while (at + 1 < b.size() && U16At(b, at)) {
    s += static_cast<char16_t>(U16At(b, at));
    at += 2;
  }
  return s;
}

Bytes Compile(const std::string& source, const vpdc::Options& options = {}) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(vpdc::Compile(source, "t.vpds", out, error, options)) << error;
  return out;
}

TEST(Vpdc, EntriesChainWithHeadersAndRangeBlocks) {
  Bytes b = Compile(
      "entry A flags=0x100 none\nend\n"
      "entry Copies none\n  range min=1 max=999 default=5 firstLow=-3 firstHigh=4\n  range set3=7,8,9\nend\n"
      "entry Rule none\n  at 112 u16 0xBEEF\n  at 160 s32 -1\nend\n");
  // A: 8..72, Copies: 72..184 (headers and the 48-byte block), Rule: 184..(184+164)
  EXPECT_EQ(U32(b, 0), 0u);
  EXPECT_EQ(U32(b, 4), 348u);
  EXPECT_EQ(Str(b, 8), "A");
  EXPECT_EQ(U32(b, 8 + 44), 0x100u);
  EXPECT_EQ(U32(b, 8 + 48), 72u);
  EXPECT_EQ(U32(b, 8 + 52), 0u);  // count
  EXPECT_EQ(U32(b, 8 + 60), 0u);  // no index
  EXPECT_EQ(Str(b, 72), "Copies");
  EXPECT_EQ(U32(b, 72 + 48), 184u);
  EXPECT_EQ(U32(b, 72 + 64), uint32_t(-3));
  EXPECT_EQ(U32(b, 72 + 68), 4u);
  EXPECT_EQ(U32(b, 72 + 88), 7u);
  EXPECT_EQ(U32(b, 72 + 96), 9u);
  EXPECT_EQ(U32(b, 72 + 100), 1u);
  EXPECT_EQ(U32(b, 72 + 104), 999u);
  EXPECT_EQ(U32(b, 72 + 108), 5u);
  EXPECT_EQ(U32(b, 184 + 48), 348u);  // the last entry's next is entriesEnd
  EXPECT_EQ(U16At(b, 184 + 112), 0xBEEF);
  EXPECT_EQ(U32(b, 184 + 160), 0xFFFFFFFFu);
  EXPECT_EQ(b.size(), 348u);
}

TEST(Vpdc, ElementsChainIndexAndDefault) {
  Bytes b = Compile("entry Duplex elements default=Long\n  None \"Off\"\n  Long \"Long \\u00e9dge\"\n  \"end\"\nend\n");
  uint32_t e = 8;
  uint32_t first = U32(b, e + 32);
  uint32_t count = U32(b, e + 52), def = U32(b, e + 56), index = U32(b, e + 60);
  ASSERT_EQ(count, 3u);
  std::vector<uint32_t> chain;
  for (uint32_t at = first; at; at = U32(b, at + 12)) chain.push_back(at);
  ASSERT_EQ(chain.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(U32(b, index + 4 * k), chain[k]);
  EXPECT_EQ(def, chain[1]);
  EXPECT_EQ(Str(b, U32(b, chain[0])), "None");
  EXPECT_EQ(WStr(b, U32(b, chain[0] + 8)), u"Off");
  EXPECT_EQ(WStr(b, U32(b, chain[1] + 8)), u"Long \u00e9dge");
  EXPECT_EQ(Str(b, U32(b, chain[2])), "end");
  EXPECT_EQ(U32(b, chain[2] + 8), 0u);  // no display text
  EXPECT_GE(first, U32(b, 4));          // element data lies behind the entries
}

TEST(Vpdc, KeyValueTables) {
  const std::string longValue(255, 'v');
  Bytes b = Compile(
      "entry DevInfo table64\n  PDLType = 2.1   # comment\n  Name = \"A # b\"\n  Empty =\n  Spaced = two words \nend\n"
      "entry RegistryKeySetting table288\n  VendorName = " + longValue + "\nend\n");
  uint32_t index = U32(b, 8 + 60);
  EXPECT_EQ(U32(b, 8 + 52), 1u);
  uint32_t table = U32(b, index);
  ASSERT_EQ(U32(b, table), 4u);
  uint32_t rows = U32(b, table + 8);
  struct Row {
    const char* key;
    const char* value;
  } expected[] = {{"PDLType", "2.1"}, {"Name", "A # b"}, {"Empty", ""}, {"Spaced", "two words"}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Str(b, rows + 64 * k), expected[k].key);
    EXPECT_EQ(Str(b, rows + 64 * k + 32), expected[k].value);
  }
  uint32_t reg = U32(b, 8 + 48);
  uint32_t regTable = U32(b, U32(b, reg + 60));
  EXPECT_EQ(Str(b, U32(b, regTable + 8) + 32), longValue);
}

TEST(Vpdc, RecordFieldsBlocksArraysAndReferences) {
  Bytes b = Compile(
      "record r 64\n"
      "  key 0 keyref\n  text 4 textref\n  a 8 u8\n  b 9 s8\n  c 10 u16\n  d 12 s16\n  e 16 u32\n  f 20 s32\n"
      "  g 24 char[8]\n  h 32 wchar[4]\n  i 40 bytes[4]\n  j 44 ref\n  k 48 keyref\n"
      "end\n"
      "entry List records r default=Two\n"
      "  row key=One text=\"Eins\" a=255 b=-1 c=0xFFFF d=-2 e=4294967295 f=-2147483648\n"
      "  row key=Two\n    g = 1234567\n    h = \"xyz\"\n    i = 0a0b\n    j = @Arr.B\n    k = One\n"
      "end\n"
      "array Arr r\n  row key=A\n  row key=B j=@Block\nend\n"
      "block Block r\n  j = @Strings\n  e = @List\nend\n"
      "strings8 Strings \"x\" \"yz\"\n");
  uint32_t entry = 8, index = U32(b, entry + 60);
  uint32_t one = U32(b, index), two = U32(b, index + 4);
  EXPECT_EQ(U32(b, entry + 56), two);
  EXPECT_EQ(Str(b, U32(b, one)), "One");
  EXPECT_EQ(WStr(b, U32(b, one + 4)), u"Eins");
  EXPECT_EQ(b[one + 8], 255);
  EXPECT_EQ(b[one + 9], 0xFF);
  EXPECT_EQ(U16At(b, one + 10), 0xFFFF);
  EXPECT_EQ(U16At(b, one + 12), 0xFFFE);
  EXPECT_EQ(U32(b, one + 16), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, one + 20), 0x80000000u);
  EXPECT_EQ(U32(b, two + 4), 0u);  // no text given
  EXPECT_EQ(Str(b, two + 24), "1234567");
  EXPECT_EQ(WStr(b, two + 32), u"xyz");
  EXPECT_EQ(U32(b, two + 40), 0x0b0au);
  EXPECT_EQ(U32(b, two + 48), U32(b, one));  // identical keywords are stored once
  // Arrays are consecutive records; @NAME.KEY is a row, @NAME the first.
  uint32_t arrB = U32(b, two + 44);
  uint32_t block = U32(b, arrB + 44);
  EXPECT_EQ(Str(b, U32(b, arrB)), "B");
  EXPECT_EQ(Str(b, U32(b, arrB - 64)), "A");
  uint32_t strings = U32(b, block + 44);
  EXPECT_EQ(Str(b, strings), "x");
  EXPECT_EQ(Str(b, strings + 2), "yz");
  EXPECT_EQ(U32(b, block + 16), entry);
}

TEST(Vpdc, HeaderOverridesMakeBrokenChains) {
  Bytes b = Compile("entry A none\n  at 48 u32 8\nend\nentry B elements\n  X\n  at 32 u32 0x7FFFFFFF\nend\n");
  EXPECT_EQ(U32(b, 8 + 48), 8u);
  EXPECT_EQ(U32(b, 72 + 32), 0x7FFFFFFFu);
  EXPECT_EQ(U32(b, 4), 136u);
}

TEST(Vpdc, RawFiles) {
  Bytes b = Compile(
      "raw\n  u32 0\n  u32 60\n  char[8] \"Broken\"\n  bytes 0102ff\n  pad 2\n  wchar \"ab\"\n  at 30 u16 0x1234\n"
      "  s8 -1\n  ref 7\nend\n");
  // Plain lines append at the end of the file; "at" writes anywhere and may extend it.
  Bytes expected = {0, 0, 0, 0, 60, 0, 0, 0, 'B', 'r', 'o', 'k', 'e', 'n', 0, 0, 1, 2, 0xff, 0, 0,
                    'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0xff, 7, 0, 0, 0};
  EXPECT_EQ(b, expected);
  EXPECT_TRUE(Compile("raw\nend\n").empty());
}

TEST(Vpdc, IncludesReadAtThePointOfInclusion) {
  std::map<std::string, std::string> files = {
      {"kinds.vpds", "record r 4\n  id 0 u32\nend\ninclude \"sub/more.vpds\"\n"},
      {"sub/more.vpds", "entry Inner none\nend\n"},
  };
  vpdc::Options options;
  options.readInclude = [&](const std::string& path, std::string& text, std::string& error) {
    auto it = files.find(path);
    if (it == files.end()) {
      error = "cannot read " + path;
      return false;
    }
    text = it->second;
    return true;
  };
  Bytes b = Compile("entry First none\nend\ninclude \"kinds.vpds\"\nentry Last records r\n  row id=3\nend\n", options);
  EXPECT_EQ(Str(b, 8), "First");
  EXPECT_EQ(Str(b, 72), "Inner");
  EXPECT_EQ(Str(b, 136), "Last");

  // From disk, relative to the including file.
  vlmtest::TempDir dir;
  std::ofstream(dir.file("a.vpds")) << "include \"b.vpds\"\nentry A none\nend\n";
  std::ofstream(dir.file("b.vpds")) << "entry B none\nend\n";
  Bytes fromDisk;
  std::string error;
  ASSERT_TRUE(vpdc::CompileFile(dir.file("a.vpds"), fromDisk, error)) << error;
  EXPECT_EQ(Str(fromDisk, 8), "B");
}

TEST(Vpdc, BadSourcesGiveFileAndLine) {
  const std::string kind = "record k 8\n  a 0 u8\n  t 4 char[4]\nend\n";  // lines 1-4
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {kind + "block b k\n  z = 1\nend\n", "t.vpds:6: unknown field 'z' in record kind 'k'"},
      {kind + "block b k\n  a = 256\nend\n", "t.vpds:6: value 256 does not fit field 'a' (u8)"},
      {kind + "block b k\n  a = -1\nend\n", "t.vpds:6: value -1 does not fit field 'a' (u8)"},
      {kind + "block b k\n  t = abcd\nend\n", "t.vpds:6: text of 4 bytes does not fit field 't' (char[4])"},
      {kind + "block b k\n  a = x\nend\n", "t.vpds:6: expected a number for field 'a'"},
      {kind + "block b k\n  a = 0x1000000000000\nend\n", "t.vpds:6: number 0x1000000000000 is too big"},
      {"entry E elements default=C\n  A\n  B\nend\n", "t.vpds:1: unknown default key 'C' in entry 'E'"},
      {"entry E none\n  at 64 char[4] \"abc\n", "t.vpds:2: unterminated string"},
      {"\nentry X elements\n  A\n", "t.vpds:2: entry 'X' has no end"},
      {"record k 4\n  a 0 u32\n", "t.vpds:1: record kind 'k' has no end"},
      {"raw\n  u8 1\n", "t.vpds:1: raw block has no end"},
      {"frobnicate\n", "t.vpds:1: unknown statement 'frobnicate'"},
      {"end\n", "t.vpds:1: 'end' without an open block"},
      {"entry E list\nend\n", "t.vpds:1: unknown entry kind 'list'"},
      {"entry E records nokind\nend\n", "t.vpds:1: unknown record kind 'nokind'"},
      {"entry AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA none\nend\n", "is longer than 31 characters"},
      {"record k 4\n  a 2 u32\nend\n", "t.vpds:2: field 'a' does not fit in record kind 'k' (4 bytes)"},
      {"record k 4\n  a 0 char\nend\n", "t.vpds:2: type char needs a size"},
      {"record k 4\n  a 0 float\nend\n", "t.vpds:2: unknown type 'float'"},
      {"record element 4\nend\n", "t.vpds:1: record kind 'element' is already declared"},
      {"block b element\n  next = @nowhere\nend\n", "t.vpds:2: unknown name 'nowhere'"},
      {"entry E elements\n  A\nend\nblock b element\n  next = @E.Z\nend\n", "t.vpds:5: unknown row 'Z' in 'E'"},
      {"entry E none\nend\nentry E none\nend\nblock b element\n  next = @E\nend\n", "t.vpds:6: @E is ambiguous"},
      {"block b element\nend\nblock b element\nend\n", "t.vpds:3: name 'b' is already used"},
      {"entry E table64\n  K = \"a\\q\"\nend\n", "t.vpds:2: unknown escape \\q"},
      {"entry E table64\n  K = \"\\u0041\"\nend\n", "t.vpds:2: \\u is not allowed in an 8-bit text"},
      {"entry E table64\n  K = caf\xc3\xa9\nend\n", "t.vpds:2: non-ASCII character in an 8-bit text"},
      {"entry E table64\n  K = " + std::string(32, 'v') + "\nend\n", "t.vpds:2: value of 'K' does not fit (char[32])"},
      {"entry E elements\n  A \"\xff\"\nend\n", "t.vpds:2: invalid UTF-8"},
      {"raw\n  bytes 012\nend\n", "t.vpds:2: odd number of hexadecimal digits"},
      {"raw\n  pad 0x7FFFFFFF\nend\n", "t.vpds:2: pad 0x7FFFFFFF is out of range"},
      {"raw\n  at 0x7FFFFFFF u8 1\nend\n", "t.vpds:2: offset 0x7FFFFFFF is out of range"},
      {"raw\nend\nentry E none\nend\n", "t.vpds:3: a raw source holds only its raw block"},
      {"entry E none\nend\nraw\nend\n", "t.vpds:3: a raw source holds only one raw block and nothing else"},
      {"entry E records element\n  key = A\nend\n", "t.vpds:2: field outside a row"},
      {"entry E none\n  at 60 u64 1\nend\n", "t.vpds:2: unknown type 'u64'"},
      {"entry E none\n  at 62 u32 1\nend\n", "t.vpds:2: a value at 62 crosses from the headers into the body"},
      {"entry E none\n  range min=1 wide=3\nend\n", "t.vpds:2: unknown range value 'wide'"},
      {"entry E none\n  range set1=1,2\nend\n", "t.vpds:2: set1 needs three numbers a,b,c"},
      {"include \"t.vpds\"\n", "t.vpds:1: include loop: t.vpds includes itself"},
      {"include \"/nonexistent/x.vpds\"\n", "t.vpds:1: cannot read /nonexistent/x.vpds"},
  };
  for (const Case& c : cases) {
    Bytes out = {1};
    std::string error;
    EXPECT_FALSE(vpdc::Compile(c.source, "t.vpds", out, error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwant: " << c.message;
    EXPECT_TRUE(out.empty());
  }
}

TEST(Vpdc, IncludeLoopThroughAnotherFile) {
  vlmtest::TempDir dir;
  std::ofstream(dir.file("a.vpds")) << "entry A none\nend\ninclude \"b.vpds\"\n";
  std::ofstream(dir.file("b.vpds")) << "\ninclude \"./a.vpds\"\n";
  Bytes out;
  std::string error;
  EXPECT_FALSE(vpdc::CompileFile(dir.file("a.vpds"), out, error));
  EXPECT_EQ(error, dir.file("b.vpds") + ":2: include loop: " + dir.file("a.vpds") + " includes itself");
}

TEST(Vpdc, OutputSizeIsBounded) {
  vpdc::Options options;
  options.maxOutputSize = 1000;
  Bytes out;
  std::string error;
  EXPECT_FALSE(vpdc::Compile("record big 900\nend\nblock a big\nend\nblock b big\nend\n", "t.vpds", out, error, options));
  EXPECT_NE(error.find("larger than 1000 bytes"), std::string::npos) << error;
}

int RunTool(const std::string& command) {
  int status = std::system((command + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VpdcTool, UsageErrorsAndOutput) {
  const std::string tool = std::string(VLM_TEST_BINARY_DIR) + "/bin/vpdc";
  vlmtest::TempDir dir;
  std::ofstream(dir.file("good.vpds")) << "entry A none\nend\n";
  std::ofstream(dir.file("bad.vpds")) << "entry A none\n";
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"", 2},
      {dir.file("good.vpds"), 2},
      {"-o " + dir.file("x.VPD"), 2},
      {dir.file("good.vpds") + " -o", 2},
      {dir.file("good.vpds") + " -x " + dir.file("x.VPD"), 2},
      {dir.file("bad.vpds") + " -o " + dir.file("bad.VPD"), 1},
      {dir.file("missing.vpds") + " -o " + dir.file("m.VPD"), 1},
      {dir.file("good.vpds") + " -o " + dir.path() + "/no/such/folder/x.VPD", 1},
      {dir.file("good.vpds") + " -o " + dir.file("good.VPD"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTool(tool + " " + c.args), c.status) << c.args;
  std::ifstream in(dir.file("good.VPD"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 72u);
  EXPECT_FALSE(std::ifstream(dir.file("bad.VPD")).good());
}

}  // namespace
