// The font resource library: its generated resources (metrics records, the
// SHIFTJIS glyph set) and the family list, filtered by a description file
// beside a copy of the library.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "exports/vlmdrvxf.h"
#include "fonts/device_font_records.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace {

// These tests load the built library and check it from two sides: the family list its exports hand
// out, and the raw font and glyph set resources read straight from the module. The list tests work
// through LibraryCopy, which puts a copy of the library and a freshly compiled description file in
// one folder, then call init, read count and data, and end with term. The resource tests load the
// library from its build folder and need neither init nor a description file, since they look up
// resources by type and number.
const std::string kLibrary = std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXF.DLL";

// A file that cannot be opened gives an empty string, so the failure shows later, where the text
// is used.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A copy of the library in its own folder, beside a description file
// compiled from `source` (none when empty).
class LibraryCopy {
 public:
  // The library looks for VLMDRVXD.VPD in the folder of its own module path, so each test needs a
  // copy in a folder it controls.
  explicit LibraryCopy(const std::string& source) {
    std::filesystem::copy_file(kLibrary, dir_.file("VLMDRVXF.DLL"));
    if (!source.empty()) {
      const std::string kinds = ReadText(std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/list_kinds.vpds");
      std::vector<uint8_t> bytes;
      std::string error;
      EXPECT_TRUE(vpdc::Compile(kinds + "\n" + source, "test.vpds", bytes, error)) << error;
      // The stream closes at the end of this block, so the description is complete on disk before
      // init opens it.
      std::ofstream out(dir_.file("VLMDRVXD.VPD"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(vlmtest::U16(dir_.file("VLMDRVXF.DLL")).c_str()));
    // An ASSERT cannot be used in a constructor, as it returns a value-less result; the check only
    // records the failure and goes on.
    EXPECT_NE(module_, nullptr);
    init = BindExport(module_, vlmdrvxf::kInitXLFontData);
    count = BindExport(module_, vlmdrvxf::kGetXLFontCount);
    data = BindExport(module_, vlmdrvxf::kGetXLFontData);
    term = BindExport(module_, vlmdrvxf::kTermXLFontData);
  }
  // The body runs before the members are destroyed, so the module is unloaded while dir_ still
  // exists.
  ~LibraryCopy() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE module() const { return module_; }
  vlmdrvxf::PFN_InitXLFontData init = nullptr;
  vlmdrvxf::PFN_GetXLFontCount count = nullptr;
  vlmdrvxf::PFN_GetXLFontData data = nullptr;
  vlmdrvxf::PFN_TermXLFontData term = nullptr;

 private:
  vlmtest::TempDir dir_;
  HMODULE module_ = nullptr;
};

struct Family {
  SHORT number = 0;
  std::u16string name;
  // Starts at -1 because 0 is a real character set; a value that was not written stays visible.
  SHORT charSet = -1;
};

std::vector<Family> Families(const LibraryCopy& lib) {
  std::vector<Family> out;
  for (WORD i = 0; i < lib.count(); ++i) {
    Family f;
    // The size passed below is in bytes: 64 bytes fill 32 characters, and the 33rd stays zero to
    // end a name of full length.
    WCHAR name[33] = {};
    EXPECT_EQ(lib.data(i, &f.number, name, 64, &f.charSet), 1);
    f.name = reinterpret_cast<const char16_t*>(name);
    out.push_back(f);
  }
  return out;
}

std::vector<BYTE> Resource(HMODULE module, WORD type, WORD id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (!found) return {};
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
}

TEST(FontList, AllFamiliesWithoutRows) {
  LibraryCopy lib("entry Other none\nend\n");
  EXPECT_EQ(lib.count(), 0) << "before InitXLFontData";
  ASSERT_EQ(lib.init(0), 1);
  const auto families = Families(lib);
  // Init counts resources up to the first missing number, 129, and takes four to a family: 129 / 4
  // gives 32. Family n is read from resource 4n - 3.
  ASSERT_EQ(families.size(), 32u);
  EXPECT_EQ(families[0].number, 1);
  EXPECT_EQ(families[0].name, u"ITC AvantGarde Book");
  EXPECT_EQ(families[0].charSet, 0);
  // Symbol families come out with plain names; the Japanese ones as SHIFTJIS.
  EXPECT_EQ(families[19].name, u"Symbol");
  EXPECT_EQ(families[19].charSet, 2);
  EXPECT_EQ(families[25].name, u"Wingdings");
  EXPECT_EQ(families[28].name, u"HGGothic-Bold");
  EXPECT_EQ(families[28].charSet, 128);
  EXPECT_EQ(families[31].number, 32);
  EXPECT_EQ(lib.data(32, nullptr, nullptr, 0, nullptr), 0) << "index past the count";
  lib.term();
  EXPECT_EQ(lib.count(), 0) << "after TermXLFontData";
  EXPECT_EQ(lib.data(0, nullptr, nullptr, 0, nullptr), 0);
}

TEST(FontList, RowsFilterFamiliesAndLeaveGapsInNumbers) {
  LibraryCopy lib(
      "entry XLUserDeviceFont records user_device_font\n"
      "  row key=\"itc avantgarde book\" enabled=0\n"
      "  row key=Wingdings enabled=0\n"
      "  row key=Wingdings enabled=1\n"  // the first matching row decides
      "  row key=Arial enabled=1\n"
      "end\n");
  // The lower-case row still matches, as names compare without case, and the Arial row changes
  // nothing, as a family without a row is listed too. Two of the 32 families drop out.
  ASSERT_EQ(lib.init(0), 1);
  const auto families = Families(lib);
  ASSERT_EQ(families.size(), 30u);
  EXPECT_EQ(families[0].number, 2);
  EXPECT_EQ(families[0].name, u"Albertus Extra");
  for (const Family& f : families) EXPECT_NE(f.name, u"Wingdings");
  // Numbers 2 to 25 fill indexes 0 to 23 and 26 (Wingdings) is left out, so index 24 holds number
  // 27.
  EXPECT_EQ(families[24].number, 27) << "numbers after the gap keep their family";
  lib.term();
}

TEST(FontList, NameBufferSizesAndTheSecondForm) {
  LibraryCopy lib("entry Other none\nend\n");
  ASSERT_EQ(lib.init(0), 1);
  BYTE buffer[16];
  std::memset(buffer, 0xAA, sizeof buffer);
  ASSERT_EQ(lib.data(0, nullptr, reinterpret_cast<WCHAR*>(buffer), 10, nullptr), 1);
  EXPECT_EQ(std::memcmp(buffer, u"ITC A", 10), 0);
  EXPECT_EQ(buffer[10], 0xAA) << "10 bytes copied, no terminator";
  lib.term();
  // The second form lists ANSI names.
  ASSERT_EQ(lib.init(1), 1);
  char ansi[65] = {};
  SHORT charSet = -1;
  // The same 64-byte name field now holds single-byte characters, hence the cast; the last byte of
  // the buffer stays zero as terminator.
  ASSERT_EQ(lib.data(20, nullptr, reinterpret_cast<WCHAR*>(ansi), 64, &charSet), 1);
  EXPECT_STREQ(ansi, "Symbol PS");
  EXPECT_EQ(charSet, 2);
  lib.term();
}

TEST(FontList, NoDescriptionFileNoList) {
  LibraryCopy lib("");
  // A missing description file fails init, whereas one without the row entry lists all families.
  EXPECT_EQ(lib.init(0), 0);
  EXPECT_EQ(lib.count(), 0);
}

// ---- the resources -------------------------------------------------------------------------------
TEST(DeviceFontResources, MetricsRecords) {
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(vlmtest::U16(kLibrary).c_str()));
  ASSERT_NE(module, nullptr);
  struct Row {
    // Counted from 0, while resources count from 1: font 17 is resource 18, the second of the four
    // fonts of family 5.
    int font;
    BYTE charSet;
    const char* pclName;  // with its simulation flags
    bool fixed;
  };
  const Row rows[] = {
      {0, 0, "ITCAvantGard  Bk", false},    {7, 0, "Albertus      Xb BI", false},
      {15, 0, "AntiqOlive    Bd BI", false}, {17, 0, "Arial         Bd", false},
      {40, 0, "Courier         ", true},     {63, 0, "LetterGothic  It B", true},
      {76, 2, "Symbol          ", false},    {78, 2, "Symbol            I", false},
      {105, 0, "ZapfChanceryMdIt B", false}, {106, 0, "ZapfChanceryMdIt", false},
      {108, 2, "ZapfDingbats    ", false},   {112, 128, "HGGothicB       ", true},
      {127, 128, "HGPMinchoL       BI", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.font);
    const auto r = Resource(module, RT_DEVICE_FONT, WORD(row.font + 1));
    ASSERT_GE(r.size(), sizeof(DeviceFontResourceHeader) + sizeof(IFIMETRICS));
    DeviceFontResourceHeader h;
    std::memcpy(&h, r.data(), sizeof h);
    EXPECT_EQ(h.headerSize, 60u);
    EXPECT_EQ(h.metricsOffset, 60u);
    IFIMETRICS ifi;
    std::memcpy(&ifi, r.data() + h.metricsOffset, sizeof ifi);
    EXPECT_GT(ifi.cjThis, 184u) << "the record and its names";
    // The name block starts at the next multiple of 4 after the metrics: with cjThis 333 they end
    // at 393 and the block starts at 396.
    EXPECT_EQ(h.nameOffset, (60 + ifi.cjThis + 3) & ~3u);
    EXPECT_EQ(ifi.jWinCharSet, row.charSet);
    EXPECT_EQ(ifi.jWinPitchAndFamily & 3, row.fixed ? FIXED_PITCH : VARIABLE_PITCH);
    EXPECT_GT(ifi.fwdUnitsPerEm, 0);
    ASSERT_LE(h.nameOffset + sizeof(DeviceFontNameBlock), r.size());
    DeviceFontNameBlock name;
    std::memcpy(&name, r.data() + h.nameOffset, sizeof name);
    EXPECT_EQ(name.tag, row.charSet == 128 ? DEVICE_FONT_SJIS_TAG : 0u);
    // The length comes from the record, so the padding blanks count in the comparison.
    EXPECT_EQ(std::string(name.name, name.length), row.pclName);
    if (row.fixed) {
      EXPECT_EQ(h.widthOffset, 0u);
    } else {
      // The width table closes the resource: one WORD for each code from 32 to 255 and one more,
      // 225 in all or 450 bytes.
      ASSERT_EQ(h.widthOffset + 2 * (255 - 32 + 2), r.size());
      WORD space;
      std::memcpy(&space, r.data() + h.widthOffset, 2);
      EXPECT_GT(space, 0);
    }
  }
  // Character sets by font number, and nothing past 128.
  for (int f = 0; f < DEVICE_FONT_COUNT; ++f) {
    const auto r = Resource(module, RT_DEVICE_FONT, WORD(f + 1));
    ASSERT_GE(r.size(), 424u) << f;
    // The first test wins, so the last symbol range is only 108 to 111.
    const BYTE expected = f >= 112 ? 128 : (f >= 76 && f <= 83) || (f >= 100 && f <= 103) || (f >= 108) ? 2 : 0;
    EXPECT_EQ(r[60 + offsetof(IFIMETRICS, jWinCharSet)], expected) << f;
  }
  EXPECT_TRUE(Resource(module, RT_DEVICE_FONT, 129).empty());
  // Arial's widths are those of its metric-compatible stand-in: 'i' narrower than 'W'.
  const auto arial = Resource(module, RT_DEVICE_FONT, 17);
  DeviceFontResourceHeader h;
  std::memcpy(&h, arial.data(), sizeof h);
  WORD i, w;
  // The table starts at code 32, so 'i' (105) is entry 73, at byte 146.
  std::memcpy(&i, arial.data() + h.widthOffset + 2 * ('i' - 32), 2);
  std::memcpy(&w, arial.data() + h.widthOffset + 2 * ('W' - 32), 2);
  EXPECT_EQ(i, 455);
  EXPECT_EQ(w, 1933);
  FreeLibrary(module);
}

TEST(DeviceFontResources, ShiftJisGlyphSet) {
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(vlmtest::U16(kLibrary).c_str()));
  ASSERT_NE(module, nullptr);
  const auto r = Resource(module, RT_DEVICE_GLYPHSET, 1);
  // The total is 16 header bytes, 4247 runs of 8 bytes and 7484 codes of 4 bytes: 16 + 33976 +
  // 29936 = 63928.
  ASSERT_EQ(r.size(), 63928u);
  StoredGlyphSetHeader h;
  std::memcpy(&h, r.data(), sizeof h);
  EXPECT_EQ(h.cGlyphsSupported, 7484u);
  EXPECT_EQ(h.cRuns, 4247u);
  EXPECT_EQ(h.cjThis, 16u + 8u * 4247u);
  EXPECT_EQ(h.flAccel, 0u);
  std::map<DWORD, DWORD> handles;
  // The codes follow the run table, and next moves on across runs, because they are stored in
  // glyph order without gaps.
  DWORD next = h.cjThis, total = 0, previousEnd = 0;
  for (DWORD i = 0; i < h.cRuns; ++i) {
    StoredWcRun run;
    std::memcpy(&run, r.data() + 16 + 8 * i, sizeof run);
    // previousEnd is one past the last character, so a run starting right there fails too: it
    // should have been part of the run before.
    EXPECT_GT(run.wcLow, previousEnd) << "runs are maximal and ascending";
    previousEnd = DWORD(run.wcLow) + run.cGlyphs;
    for (DWORD k = 0; k < run.cGlyphs; ++k, next += 4) {
      DWORD code;
      std::memcpy(&code, r.data() + next, 4);
      handles[run.wcLow + k] = code;
    }
    total += run.cGlyphs;
  }
  EXPECT_EQ(total, 7484u);
  // Code page 932 holds some characters twice, so these pairs also pin which code is stored, as
  // 0x81CA for U+FFE2.
  const std::pair<DWORD, DWORD> spots[] = {
      {0x0020, 0x20},   {0x007E, 0x7E},   {0xFF61, 0xA1},   {0xFF76, 0xB6},   {0xFF9F, 0xDF},
      {0x2170, 0xFA40}, {0x2160, 0x8754}, {0xFFE2, 0x81CA}, {0x2252, 0x81E0}, {0x3042, 0x82A0},
      {0x4E9C, 0x889F}, {0xFFE5, 0x818F},
  };
  // The count comes first because indexing a missing key would insert it, and a missing character
  // must compare as 0.
  for (auto [u, code] : spots) EXPECT_EQ(handles.count(u) ? handles[u] : 0u, code) << std::hex << u;
  // Several of these sit just outside a covered range: 0x1F and 0x7F around ASCII, 0xFF60 and
  // 0xFFA0 around the half-width katakana.
  for (DWORD u : {0x1Fu, 0x7Fu, 0xA2u, 0xA5u, 0xACu, 0x203Eu, 0xE000u, 0xFF60u, 0xFFA0u})
    EXPECT_EQ(handles.count(u), 0u) << std::hex << u;
  FreeLibrary(module);
}

}  // namespace
