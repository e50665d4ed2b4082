// The resource compiler's bytes against the layouts Windows defines, and its
// dialog templates read back by an independent reader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "testsupport/dialog_template_reader.h"
#include "vrc/vrc.h"

#include <vlmplat/resdir.h>

namespace {

// The expected bytes, written out field by field.
struct Expect {
  std::vector<BYTE> b;
  // Low byte first, as Windows stores a WORD: 0x0190 becomes 90 01. Returning the object lets a
  // whole record be written as one chain.
  Expect& W(WORD v) {
    b.push_back(BYTE(v)), b.push_back(BYTE(v >> 8));
    return *this;
  }
  // Low word first, so 0x80000040 becomes 40 00 00 80.
  Expect& D(DWORD v) { return W(WORD(v)).W(WORD(v >> 16)); }
  Expect& B(BYTE v) {
    b.push_back(v);
    return *this;
  }
  // UTF-16 units followed by a zero word. An empty string is therefore just one zero word, the
  // same bytes as an absent menu or class name.
  Expect& S(const char16_t* s) {
    for (; *s; ++s) W(*s);
    return W(0);
  }
};

// EXPECT is used because ASSERT cannot leave a function that returns a value. A failed compile
// still returns whatever was collected, so tests check the size before they index the result.
std::vector<vrc::Resource> Compile(const std::string& text) {
  std::vector<vrc::Resource> out;
  std::string error;
  EXPECT_TRUE(vrc::CompileSource(text, "test", &out, &error)) << error;
  return out;
}

// Pins the plain dialog template byte for byte, including the zero words that bring each control
// to a DWORD boundary. The numbers in the comments below are offsets from the start of the
// template.
TEST(ResourceCompiler, PlainTemplateBytes) {
  const auto r = Compile(R"(dialog 7
  style WS_POPUP|DS_SETFONT
  rect 1 2 30 40
  caption "Hi"
  font 8 "A"
  control BUTTON 10 "OK" 3 4 20 10 WS_CHILD|BS_DEFPUSHBUTTON
  control msctls_updown32 11 #5 0 0 1 1 0
end
)");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type.ordinal, 5);
  EXPECT_EQ(r[0].name.ordinal, 7);
  Expect e;
  // 0x80000040 is WS_POPUP | DS_SETFONT. The extended style follows, then the count of 2 controls
  // and the rectangle: 18 bytes in all.
  e.D(0x80000040).D(0).W(2).W(1).W(2).W(30).W(40);  // header
  e.W(0).W(0).S(u"Hi").W(8).S(u"A");                // no menu, default class, caption, font
  e.W(0);                                           // to a DWORD boundary (36)
  // BUTTON is stored as 0xFFFF and the class atom 0x80, not as a name. The closing zero is the
  // size of the creation data. The record takes 30 bytes, from 36 to 66.
  e.D(0x40000001).D(0).W(3).W(4).W(20).W(10).W(10).W(0xFFFF).W(0x80).S(u"OK").W(0);
  e.W(0);                                           // to 68
  // A class without an atom is spelled out, and the text #5 becomes 0xFFFF and 5. No padding
  // follows the last control.
  e.D(0).D(0).W(0).W(0).W(1).W(1).W(11).S(u"msctls_updown32").W(0xFFFF).W(5).W(0);
  EXPECT_EQ(r[0].data, e.b);
}

// The extended form starts with version 1 and 0xFFFF, puts the help id and extended style before
// the style, and adds weight, italic and charset to the font.
TEST(ResourceCompiler, ExtendedTemplateBytes) {
  const auto r = Compile(R"(dialog 8
  form extended
  style WS_POPUP|DS_SETFONT
  rect 0 0 10 10
  font 9 "B" weight 400 italic 0 charset 1
  control STATIC -1 "x" 1 1 5 5 WS_CHILD exstyle WS_EX_TRANSPARENT helpid 7
end
)");
  ASSERT_EQ(r.size(), 1u);
  Expect e;
  e.W(1).W(0xFFFF).D(0).D(0).D(0x80000040).W(1).W(0).W(0).W(10).W(10);
  e.W(0).W(0).W(0);                                  // menu, class, empty caption
  e.W(9).W(400).B(0).B(1).S(u"B");                   // font block
  e.W(0);                                            // to 44
  // The control id is 32 bits wide here, so -1 is stored as 0xFFFFFFFF; the plain form has only a
  // WORD for it.
  e.D(7).D(0x20).D(0x40000000).W(1).W(1).W(5).W(5).D(0xFFFFFFFF).W(0xFFFF).W(0x82).S(u"x").W(0);
  EXPECT_EQ(r[0].data, e.b);
}

// Parses a dialog, writes it and reads it back, then compares with the parsed form, so an error
// shared by parser and writer tests is not hidden by hand-made bytes. The controls cover atoms, a
// named class, an ordinal text, an empty text and creation data.
TEST(ResourceCompiler, TemplatesReadBackAsWritten) {
  vrc::Dialog d;
  std::string error;
  ASSERT_TRUE(vrc::ParseDialog(R"(dialog 100
  style 0x90C800C0
  rect 0 0 454 247
  caption "Basics"
  font 9 "MS Shell Dlg"
  control BUTTON 1001 "Odd" 7 7 61 14 WS_CHILD|WS_VISIBLE|BS_AUTOCHECKBOX|WS_TABSTOP
  control COMBOBOX 1002 "" 70 7 100 120 WS_CHILD|WS_VISIBLE|CBS_DROPDOWNLIST|WS_VSCROLL
  control SysListView32 1003 "List" 7 30 200 80 WS_CHILD|LVS_REPORT exstyle WS_EX_CLIENTEDGE
  control STATIC 1224 #1166 7 120 40 40 WS_CHILD|SS_BITMAP
  control EDIT 1005 "abcd" 7 170 50 12 WS_CHILD|ES_NUMBER data 0102
end
)", "test", &d, &error)) << error;
  const std::vector<BYTE> bytes = vrc::DialogBytes(d);
  vlmtest::DialogTemplate t;
  ASSERT_TRUE(vlmtest::ReadDialogTemplate(bytes.data(), bytes.size(), &t, &error)) << error;
  EXPECT_FALSE(t.extended);
  // The numeric style includes 0x40, DS_SETFONT, which is why a point size and face are present to
  // read back.
  EXPECT_EQ(t.style, 0x90C800C0u);
  EXPECT_EQ(t.caption, u"Basics");
  EXPECT_EQ(t.face, u"MS Shell Dlg");
  EXPECT_EQ(t.pointSize, 9);
  // Must stop the test on a mismatch, since the loop indexes both lists with one counter.
  ASSERT_EQ(t.items.size(), d.items.size());
  for (size_t i = 0; i < d.items.size(); ++i) {
    const vrc::DialogItem& w = d.items[i];
    const vlmtest::TemplateItem& g = t.items[i];
    EXPECT_EQ(g.id, w.id) << i;
    EXPECT_EQ(g.style, w.style) << i;
    EXPECT_EQ(g.exStyle, w.exStyle) << i;
    EXPECT_EQ(g.classAtom, w.classAtom) << i;
    EXPECT_EQ(g.className, w.className) << i;
    EXPECT_EQ(g.textOrdinal, w.text.ordinal) << i;
    EXPECT_EQ(g.text, w.text.text) << i;
    EXPECT_EQ(std::vector<short>({g.x, g.y, g.cx, g.cy}), std::vector<short>({w.x, w.y, w.cx, w.cy})) << i;
    EXPECT_EQ(g.creationData, w.creationData) << i;
  }
  // A template that ends inside its last item is refused by the reader.
  EXPECT_FALSE(vlmtest::ReadDialogTemplate(bytes.data(), bytes.size() - 3, &t, &error));
}

// Pins the menu layout: a popup has flags and text but no id, and the last entry of each level
// carries the end flag 0x80.
TEST(ResourceCompiler, MenuTemplateBytes) {
  const auto r = Compile(R"(menu 900
  popup "M"
    item "Help" 901
    separator
    popup "S"
      item "&up" 904
      item "&down" 905
    end
  end
end
)");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type.ordinal, 4);
  Expect e;
  e.W(0).W(0);
  // 0x90 is popup (0x10) with end (0x80): "M" is the only entry at the top level, and "S" below is
  // the last one inside "M".
  e.W(0x90).S(u"M");
  e.W(0).W(901).S(u"Help");
  // A separator is an entry with flags 0, id 0 and empty text.
  e.W(0).W(0).S(u"");
  e.W(0x90).S(u"S");
  e.W(0).W(904).S(u"&up");
  e.W(0x80).W(905).S(u"&down");
  EXPECT_EQ(r[0].data, e.b);
}

// String id n goes to block n / 16 + 1, slot n % 16. Blocks come out in ascending order although
// the source gives 9002 before 17.
TEST(ResourceCompiler, StringBlocksHoldSixteenCountedStrings) {
  const auto r = Compile("stringtable\n  9002 \"InstalledMemory\"\n  9004 \"ab\"\n  17 \"x\"\nend\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name.ordinal, 2);  // 17 / 16 + 1
  Expect first;
  // Slot 0 is empty and slot 1 holds id 17. Strings carry a length and no terminator, and an
  // unused slot is a zero length.
  first.W(0).W(1).W(u'x');
  for (int i = 2; i < 16; ++i) first.W(0);
  EXPECT_EQ(r[0].data, first.b);
  EXPECT_EQ(r[1].name.ordinal, 9002 / 16 + 1);
  Expect second;
  for (int i = 0; i < 16; ++i) {
    // 9002 = 562 * 16 + 10, so it takes slot 10 of block 563, and 9004 takes slot 12 of the same
    // block.
    if (i == 9002 % 16) {
      second.W(15);
      for (char16_t c : std::u16string(u"InstalledMemory")) second.W(c);
    } else if (i == 9004 % 16) {
      second.W(2).W(u'a').W(u'b');
    } else {
      second.W(0);
    }
  }
  EXPECT_EQ(r[1].data, second.b);
}

TEST(ResourceCompiler, PicturesAndIconsKeepTheirLayout) {
  struct Case {
    const char* source;
    LONG width, height;
    WORD bpp;
    DWORD colours;
  } cases[] = {
      {"bitmap 178 32x160x4 strip:pages", 32, 160, 4, 16},
      {"bitmap 10034 15x45x1 strip:check", 15, 45, 1, 2},
      {"bitmap 369 144x135x8 sheet", 144, 135, 8, 256},
      {"bitmap 1088 32x32x24 cut:bulb", 32, 32, 24, 0},
  };
  for (const Case& c : cases) {
    const auto r = Compile(c.source);
    ASSERT_EQ(r.size(), 1u) << c.source;
    const std::vector<BYTE>& d = r[0].data;
    ASSERT_GE(d.size(), 40u);
    LONG w, h;
    WORD bpp;
    // Width, height and bit depth sit at offsets 4, 8 and 14 of the 40-byte header. They are
    // copied out because a byte buffer promises no alignment for wider types.
    std::memcpy(&w, &d[4], 4), std::memcpy(&h, &d[8], 4), std::memcpy(&bpp, &d[14], 2);
    EXPECT_EQ(w, c.width) << c.source;
    EXPECT_EQ(h, c.height) << c.source;
    EXPECT_EQ(bpp, c.bpp) << c.source;
    // Rows are padded to 4 bytes: 15 pixels at 1 bit give (15 + 31) / 32 * 4 = 4. That picture is
    // 40 + 2 * 4 + 4 * 45 = 228 bytes.
    const size_t stride = (size_t(w) * bpp + 31) / 32 * 4;
    EXPECT_EQ(d.size(), 40 + c.colours * 4 + stride * size_t(h)) << c.source;
  }
  // An icon group of one 16 x 16 image at 8 bits: the image has twice the rows in its header and a mask.
  const auto icon = Compile("icon 920 tab 16x16x8");
  ASSERT_EQ(icon.size(), 2u);
  EXPECT_EQ(icon[0].type.ordinal, 3);
  // Header, 256 colours, 16 rows of 16 bytes, then a 1-bit mask whose 2-byte rows are padded to 4:
  // 40 + 1024 + 256 + 64 = 1384.
  EXPECT_EQ(icon[0].data.size(), 40 + 256 * 4 + 16 * 16 + 4 * 16u);
  Expect group;
  // The group refers to its image by size and ordinal. The colour count is 0 because 256 does not
  // fit in a byte.
  group.W(0).W(1).W(1).B(16).B(16).B(0).B(0).W(1).W(8).D(DWORD(icon[0].data.size())).W(icon[0].name.ordinal);
  EXPECT_EQ(icon[1].type.ordinal, 14);
  EXPECT_EQ(icon[1].data, group.b);
}

// Reads fixed offsets in the file: the main header's data starts at 32, so total frames are at 32
// + 16 and the width at 32 + 32.
TEST(ResourceCompiler, AnimationIsTheStatedRiffFile) {
  const auto r = Compile("avi 11141");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type.text, u"AVI");
  const std::vector<BYTE>& a = r[0].data;
  ASSERT_EQ(a.size(), 39424u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(a.begin() + 8, a.begin() + 12), "AVI ");
  DWORD v;
  std::memcpy(&v, &a[32], 4);  // avih: microseconds per frame
  EXPECT_EQ(v, 100000u);
  std::memcpy(&v, &a[48], 4);  // total frames
  EXPECT_EQ(v, 12u);
  std::memcpy(&v, &a[64], 4);  // width
  EXPECT_EQ(v, 32u);
  // The frame list starts at 2048 with a tag and a size, which puts its type at +8. The first
  // chunk's 8-byte header begins at +12 and its pixels, in blue, green, red order, at +20.
  EXPECT_EQ(std::string(a.begin() + 2048 + 8, a.begin() + 2048 + 12), "movi");
  // The first pixel of the first frame (bottom row, left): magenta.
  EXPECT_EQ(a[2048 + 12 + 8], 0xFF);
  EXPECT_EQ(a[2048 + 12 + 9], 0x00);
  EXPECT_EQ(a[2048 + 12 + 10], 0xFF);
}

// Checks the directory through its own header and entries: order, name storage, alignment and
// bounds.
TEST(ResourceCompiler, DirectoryLaysOutEntriesNamesAndData) {
  auto r = Compile("avi 11141\nstringtable\n 1 \"a\"\nend\n");
  std::vector<BYTE> dir;
  std::string error;
  ASSERT_TRUE(vrc::DirectoryBytes(r, &dir, &error)) << error;
  VLM_RESDIR_HEADER h;
  std::memcpy(&h, dir.data(), sizeof h);
  EXPECT_EQ(h.magic, VLM_RESDIR_MAGIC);
  EXPECT_EQ(h.totalSize, dir.size());
  ASSERT_EQ(h.entryCount, 2u);
  VLM_RESDIR_ENTRY e[2];
  std::memcpy(e, dir.data() + h.entryOffset, sizeof e);
  // The string table (type 6) comes first although the source names the AVI first.
  EXPECT_EQ(e[0].type, 6u);  // ordinals first
  ASSERT_TRUE(e[1].type & VLM_RESDIR_NAMED);
  WORD length;
  // With the flag bit removed, a named type is an offset in the directory to a WORD length
  // followed by the name; "AVI" has length 3.
  std::memcpy(&length, dir.data() + (e[1].type & ~VLM_RESDIR_NAMED), 2);
  EXPECT_EQ(length, 3);
  for (const auto& entry : e) {
    EXPECT_EQ(entry.dataOffset % 8, 0u);
    EXPECT_LE(entry.dataOffset + entry.dataSize, dir.size());
  }
  // A second resource with the same type, name and language must be refused.
  r.push_back(r[0]);
  EXPECT_FALSE(vrc::DirectoryBytes(r, &dir, &error));
}

TEST(ResourceCompiler, RawResourcesKeepTheFileBytes) {
  // A relative path is taken from the source's folder.
  const std::string folder = ::testing::TempDir();
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after one byte.
  const std::string bytes("\x01\x00\xFFraw", 6);
  {
    // The inner scope closes the stream, so the bytes are on disk before the compiler reads them.
    std::ofstream f(folder + "/raw.bin", std::ios::binary);
    f << bytes;
  }
  std::vector<vrc::Resource> out;
  std::string error;
  // The test writes no fonts.vrc; the name only supplies the folder for raw.bin. The language
  // statement applies to the raw resource after it.
  ASSERT_TRUE(vrc::CompileSource("language 1041\nraw 260 7 \"raw.bin\"\n", folder + "/fonts.vrc", &out, &error))
      << error;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type.ordinal, 260);
  EXPECT_EQ(out[0].name.ordinal, 7);
  EXPECT_EQ(out[0].language, 1041);
  EXPECT_EQ(std::string(out[0].data.begin(), out[0].data.end()), bytes);
}

// Digit 7 is 0111 and A is 1010. Repeated over 12 pixels they give 77 70 and AA A0, and the third
// row starts again with 7.
TEST(ResourceCompiler, LiteralBitsRepeatDownAndAcross) {
  // Two rows of four pixels on a 12 x 3 picture: rows bottom-up, 1 white.
  const auto r = Compile("bitmap 1001 12x3x1 bits:7.A");
  ASSERT_EQ(r.size(), 1u);
  const std::vector<BYTE>& d = r[0].data;
  ASSERT_EQ(d.size(), 40u + 8 + 3 * 4);
  // Pixels follow the 40-byte header and two 4-byte colours.
  const BYTE* rows = d.data() + 48;
  const BYTE expected[3][2] = {{0x77, 0x70}, {0xAA, 0xA0}, {0x77, 0x70}};  // top row first
  for (int y = 0; y < 3; ++y) {
    // The bottom row is stored first, so row y from the top begins at (2 - y) * 4.
    EXPECT_EQ(rows[(2 - y) * 4], expected[y][0]) << y;
    EXPECT_EQ(rows[(2 - y) * 4 + 1], expected[y][1]) << y;
  }
}

// The pixel rows of a 4-bit DIB, top row first, one palette index a pixel.
std::vector<std::vector<int>> Pixels(const std::vector<BYTE>& d) {
  LONG w, h;
  std::memcpy(&w, &d[4], 4), std::memcpy(&h, &d[8], 4);
  const size_t stride = (size_t(w) * 4 + 31) / 32 * 4;
  std::vector<std::vector<int>> rows{size_t(h), std::vector<int>(size_t(w))};
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      // Assumes a full table of 16 colours. For 11 pixels a row takes 8 bytes; h - 1 - y turns the
      // bottom-up order round.
      const BYTE b = d[40 + 16 * 4 + size_t(h - 1 - y) * stride + size_t(x) / 2];
      // The left pixel of each pair is in the high four bits.
      rows[size_t(y)][size_t(x)] = x % 2 ? b & 15 : b >> 4;
    }
  return rows;
}

TEST(ResourceCompiler, LabelledPicturesSayWhatTheyStandFor) {
  // Page labels differ by their number; the upside-down one is the upright
  // one turned by 180 degrees; a mask is the figure in black.
  const auto r = Compile(
      "bitmap 1 11x13x4 cut:number@3\nbitmap 2 11x13x4 cut:number@5\nbitmap 3 11x13x4 cut:turn:number@3\n"
      "bitmap 4 39x34x4 cut:watermark~1\nbitmap 5 39x34x4 cut:watermark~2\nbitmap 6 11x13x4 mask:number@3");
  ASSERT_EQ(r.size(), 6u);
  const auto three = Pixels(r[0].data), five = Pixels(r[1].data), turned = Pixels(r[2].data);
  EXPECT_NE(three, five);
  // A half turn of an 11 x 13 picture moves (x, y) to (10 - x, 12 - y), so the top left corner
  // lands on the bottom right.
  for (size_t y = 0; y < 13; ++y)
    for (size_t x = 0; x < 11; ++x) ASSERT_EQ(turned[12 - y][10 - x], three[y][x]) << x << "," << y;
  EXPECT_NE(Pixels(r[3].data), Pixels(r[4].data)) << "two pictures of one icon cell";
  const auto mask = Pixels(r[5].data);
  EXPECT_EQ(mask[0][0], 0) << "the label's frame is figure: black in the mask";
}

// The colour of every pixel of a DIB, top row first, as 0xRRGGBB.
std::vector<DWORD> Rgb(const std::vector<BYTE>& d, LONG* width = nullptr) {
  LONG w, h;
  WORD bpp;
  DWORD used;
  std::memcpy(&w, &d[4], 4), std::memcpy(&h, &d[8], 4), std::memcpy(&bpp, &d[14], 2), std::memcpy(&used, &d[32], 4);
  // A count of 0 in the header means the full table for the depth, 16 entries at 4 bits; 24-bit
  // pictures have no table here.
  const size_t colours = bpp > 8 ? 0 : used ? used : size_t(1) << bpp;
  const BYTE* table = &d[40];
  const BYTE* rows = table + 4 * colours;
  const size_t stride = (size_t(w) * bpp + 31) / 32 * 4;
  std::vector<DWORD> out;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const BYTE* row = rows + size_t(h - 1 - y) * stride;
      if (bpp == 24) {
        out.push_back(DWORD(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x]);
        continue;
      }
      // At 1 bit the leftmost pixel is the top bit: x = 9 is bit 6 of byte 1.
      const int index = bpp == 8 ? row[x] : bpp == 4 ? (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4) : (row[x / 8] >> (7 - x % 8)) & 1;
      out.push_back(DWORD(table[4 * index + 2]) << 16 | table[4 * index + 1] << 8 | table[4 * index]);
    }
  if (width) *width = w;
  return out;
}

// The image library's pictures as its sources give them: only page labels
// carry a text, and every masked pair draws cleanly (mask with SRCAND, image
// with SRCINVERT): where the mask lets the background through, the image is
// black. The settings icon grid's pictograms are cut out of their cell, so
// the grid shows between them.
TEST(ResourceCompiler, SampleBitmapsArePicturesWithTheirMasks) {
  std::ifstream in(std::string(VLM_TEST_SOURCE_DIR) + "/driver/rindimg/bitmaps.vrc");
  ASSERT_TRUE(in) << "bitmaps.vrc";
  std::stringstream text;
  text << in.rdbuf();
  std::map<int, std::string> recipes;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, size, recipe;
    int id = 0;
    // Only bitmap lines with an id, a size and a recipe are kept; other statements and comments
    // fall out here.
    if (!(words >> kind >> id >> size >> recipe) || kind != "bitmap") continue;
    recipes[id] = recipe;
    const size_t at = recipe.find('@');
    if (at != std::string::npos) {
      std::string name = recipe.substr(0, at);
      for (const char* prefix : {"cut:", "mask:", "turn:"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::strlen(prefix));
      // A second pass, because prefixes can stack in either order: "turn:cut:" loses only "turn:"
      // in the first pass.
      for (const char* prefix : {"cut:", "mask:", "turn:"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::strlen(prefix));
      EXPECT_EQ(name, "number") << "bitmap " << id << " is a label, not a picture: " << recipe;
    }
  }
  std::map<int, std::vector<BYTE>> dibs;
  for (const vrc::Resource& r : Compile(text.str()))
    if (r.type.ordinal == 2) dibs[r.name.ordinal] = r.data;
  // Shared masks and pairs named out of order, as the drawing code names them.
  std::vector<std::pair<int, int>> pairs = {{897, 898}, {899, 898}, {900, 898}, {907, 906}, {908, 906}, {909, 906},
                                            {988, 979}, {998, 989}, {1006, 999}};
  // Besides the listed pairs, a cut picture is paired with the next id when that holds the mask of
  // the same recipe, as cut:number@3 with mask:number@3. The count test comes first so that the
  // index does not insert into the map being walked.
  for (const auto& [id, recipe] : recipes)
    if (recipe.rfind("cut:", 0) == 0 && recipes.count(id + 1) && recipes[id + 1] == "mask:" + recipe.substr(4))
      pairs.push_back({id, id + 1});
  // Without a lower bound the loop below could pass with hardly any pairs found.
  ASSERT_GT(pairs.size(), 300u);
  auto grid = [](int id) { return (id >= 801 && id <= 957) || id == 1086 || (id >= 11108 && id <= 11139); };
  int gridPairs = 0;
  for (auto [image, mask] : pairs) {
    ASSERT_TRUE(dibs.count(image) && dibs.count(mask)) << image;
    const std::vector<DWORD> a = Rgb(dibs[image]), m = Rgb(dibs[mask]);
    ASSERT_EQ(a.size(), m.size()) << image << " and its mask " << mask << " differ in size";
    size_t clear = 0, stray = 0;
    // White in the mask keeps the background under SRCAND, and SRCINVERT changes nothing only
    // where the image is 0; any other colour there is counted as stray.
    for (size_t i = 0; i < a.size(); ++i)
      if (m[i] == 0xFFFFFF) ++clear, stray += a[i] != 0;
    EXPECT_EQ(stray, 0u) << "bitmap " << image << " paints over the background its mask " << mask << " keeps";
    if (grid(image)) {
      ++gridPairs;
      // At least a fifth of the cell must stay clear: for 39 x 34 = 1326 pixels, 266 or more.
      EXPECT_GE(clear * 5, a.size()) << "bitmap " << image << " fills its cell: a card, not a pictogram";
    }
  }
  EXPECT_GT(gridPairs, 90);
}

// A caption on a picture is refused: the picture shows its setting, it does
// not name it.
TEST(ResourceCompiler, OnlyPageLabelsTakeAText) {
  std::vector<vrc::Resource> out;
  std::string error;
  EXPECT_FALSE(vrc::CompileSource("bitmap 807 39x34x4 cut:sheet@807", "test", &out, &error));
  EXPECT_FALSE(vrc::CompileSource("bitmap 1024 104x40x4 cut:binding~0@LEFT", "test", &out, &error));
  EXPECT_TRUE(vrc::CompileSource("bitmap 307 11x13x4 cut:number@1", "test", &out, &error)) << error;
}

// Each message is matched as a prefix, so a case gives the source name, the line and just enough
// text to tell the error. The line is where the fault becomes known: a missing font is reported at
// the dialog's end, a missing end at the dialog's first line.
TEST(ResourceCompiler, FaultySourcesAreRefusedWithTheirLine) {
  struct Case {
    const char* name;
    const char* source;
    const char* message;
  } cases[] = {
      {"unknown style", "dialog 1\nstyle WS_POPUPX\nrect 0 0 1 1\nend\n", "test:2: bad style"},
      {"short control", "dialog 1\nstyle 0\nrect 0 0 1 1\ncontrol BUTTON 1 \"x\" 0 0\nend\n", "test:4: control needs"},
      {"id too big for a plain template", "dialog 1\nstyle 0\nrect 0 0 1 1\ncontrol BUTTON 70000 \"x\" 0 0 1 1 0\nend\n",
       "test:4: bad control id"},
      {"font missing", "dialog 1\nstyle DS_SETFONT\nrect 0 0 1 1\nend\n", "test:4: DS_SETFONT needs a font"},
      {"no end", "dialog 1\nstyle 0\n", "test:1: dialog without end"},
      {"open quote", "stringtable\n 1 \"abc\nend\n", "test:2: text without"},
      {"not UTF-8", "stringtable\n 1 \"a\xC3\"\nend\n", "test:2: text that is not UTF-8"},
      {"string twice", "stringtable\n 1 \"a\"\n 1 \"b\"\nend\n", "test:3: string 1 twice"},
      {"unknown picture", "bitmap 5 8x8x4 teapot", "test:1: unknown picture"},
      {"bits not hexadecimal", "bitmap 5 8x8x1 bits:7G", "test:1: unknown picture"},
      {"bits with an empty row", "bitmap 5 8x8x1 bits:FF..FF", "test:1: unknown picture"},
      {"variant not a number", "bitmap 5 8x8x4 punch~x", "test:1: unknown picture"},
      {"a strip of a labelled picture", "bitmap 5 8x16x4 strip:number@1", "test:1: unknown picture"},
      {"unknown statement", "cursor 5", "test:1: unknown statement"},
      {"raw file missing", "raw 259 1 \"/nonexistent/259-1.bin\"", "test:1: cannot read"},
      {"raw without a quoted file", "raw 259 1 file.bin", "test:1: raw needs"},
  };
  for (const Case& c : cases) {
    std::vector<vrc::Resource> out;
    std::string error;
    EXPECT_FALSE(vrc::CompileSource(c.source, "test", &out, &error)) << c.name;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
  }
}

}  // namespace
