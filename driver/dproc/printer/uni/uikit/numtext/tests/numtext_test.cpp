/*
 * Runs the number, text, file-name, INI and painting helpers against fixed expectations, mostly as
 * tables of input and result that one loop walks. The tests share no fixture: each builds its own
 * buffers. The file-name test replaces the locale settings for its last checks and restores them,
 * the INI test writes into a temporary directory, and the painting test draws into a small memory
 * bitmap and reads a pixel back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "uikit/numtext/numtext.h"
#include "testsupport/sysroot.h"

namespace {

// The tenths come from the hundredths divided toward zero, so " -0.07" gives -7 and then 0. In
// "1.x5" the x fills the first fraction position as 0 and the 5 the second, hence 105. A tab is no
// leading blank, so "\t5" stops before its digit.
TEST(FixedPoint, ParseTable) {
  struct Row {
    const char16_t* text;
    LONG hundredths, thousandths, tenths;
  } rows[] = {
      {u"12.5", 1250, 12500, 125},  {u" -0.07", -7, -70, 0},     {u"3", 300, 3000, 30},
      {u"1.x5", 105, 1050, 10},     {u"2.999", 299, 2999, 29},   {u"+1.5", 150, 1500, 15},
      {u"   ", 0, 0, 0},            {u"-", 0, 0, 0},             {u"", 0, 0, 0},
      {u"1.", 100, 1000, 10},       {u"0.1234", 12, 123, 1},     {u"-12.34abc", -1234, -12340, -123},
      {u"\t5", 0, 0, 0},            {u"7.5x", 750, 7500, 75},
      // Beyond 32 bits the value holds at the limit instead of wrapping.
      {u"99999999999999999999", INT_MAX, INT_MAX, INT_MAX / 10},
      {u"-99999999999.99", INT_MIN, INT_MIN, INT_MIN / 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(vlmtest::U8(r.text));
    EXPECT_EQ(ParseFixed2(r.text), r.hundredths);
    EXPECT_EQ(ParseFixed2Text(r.text), r.hundredths);
    EXPECT_EQ(ParseFixed3(r.text), r.thousandths);
    EXPECT_EQ(ParseFixed1(r.text), r.tenths);
  }
  EXPECT_EQ(ParseFixed2(nullptr), 0);
}

// The sign has to come from the format, since -7 hundredths has the whole part 0 and would lose
// it. INT_MIN is here because its magnitude does not fit in 32 bits.
TEST(FixedPoint, FormatTable) {
  struct Row {
    int digits;
    LONG value;
    const char16_t* text;
  } rows[] = {
      {1, -5, u"-0.5"},      {1, 7, u"0.7"},         {1, 1234, u"123.4"},   {2, 0, u"0.00"},
      {2, -7, u"-0.07"},     {2, 1250, u"12.50"},    {3, 2999, u"2.999"},   {3, -1001, u"-1.001"},
      {2, INT_MIN, u"-21474836.48"}, {3, INT_MAX, u"2147483.647"},
  };
  for (const Row& r : rows) {
    WCHAR out[32];
    if (r.digits == 1) FormatFixed1(r.value, out, 32);
    if (r.digits == 2) FormatFixed2(r.value, out, 32);
    if (r.digits == 3) FormatFixed3(r.value, out, 32);
    EXPECT_EQ(std::u16string(out), r.text) << r.value;
  }
  WCHAR small[4];
  // The full text is "123.45"; four units hold three characters and the terminator.
  FormatFixed2(12345, small, 4);
  EXPECT_EQ(std::u16string(small), u"123");
}

// The minus sign counts toward the range length, so -100 needs 4. For an option number only the
// first fraction digit matters: "0.75" is 0 x 10 + 7, and "2." takes a missing digit as 0.
TEST(FixedPoint, RangeLengthAndOptionNumbers) {
  EXPECT_EQ(GetRangeTextLength(1, 9999), 4);
  EXPECT_EQ(GetRangeTextLength(-100, 50), 4);
  struct Row {
    const char16_t* keyword;
    LONG value;
  } rows[] = {{u"12", 12}, {u"-3", -3}, {u"2.5", 25}, {u"2.", 20}, {u"0.75", 7}, {u"-1.5", -15}, {u"x", 0}};
  for (const Row& r : rows) EXPECT_EQ(ParseOptionNumber(r.keyword), r.value) << vlmtest::U8(r.keyword);
}

TEST(Texts, AppendTextLineStaysTerminated) {
  WCHAR buf[12];
  buf[0] = 0;
  AppendTextLine(buf, 12, u"Heading");
  // "Heading" and CR LF use 9 of the 12 units; with one kept for the terminator, two characters of
  // the second line fit.
  AppendTextLine(buf, 12, u"second line");
  EXPECT_EQ(std::u16string(buf), u"Heading\r\nse");
  // A full buffer whose last unit was not a terminator is cut there first.
  WCHAR full[4] = {u'a', u'b', u'c', u'd'};
  AppendTextLine(full, 4, u"x");
  EXPECT_EQ(std::u16string(full), u"abc");
}

// Each backslash-n pair is overwritten by two other units, so the text keeps its 10 units and the
// returned end is t + 10.
TEST(Texts, UnescapeSplitBlanks) {
  WCHAR t[] = u"one\\ntwo\\n";
  LPWSTR end = UnescapeNewlines(t);
  EXPECT_EQ(std::u16string(t), u"one \ntwo \n");
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(end, t + 10);

  WCHAR a[8], b[8];
  SplitAtComma(u"left,right,more", a, 8, b, 8);
  EXPECT_EQ(std::u16string(a), u"left");
  // The second part runs on past later commas, here "right,more" cut to 7 characters.
  EXPECT_EQ(std::u16string(b), u"right,m");
  SplitAtComma(u"nocomma", a, 8, b, 8);
  EXPECT_EQ(std::u16string(a), u"");
  EXPECT_EQ(std::u16string(b), u"");

  EXPECT_TRUE(IsAllBlanks(u"   x", 3));
  EXPECT_FALSE(IsAllBlanks(u"   x", 4));
  EXPECT_FALSE(IsAllBlanks(u"   ", 0));
  EXPECT_FALSE(IsAllBlanks(nullptr, 3));
}

// A name needs both parts: "README" and "A." fail for their empty extension, ".TXT" for its empty
// base.
TEST(Texts, ShortFileNames) {
  struct Row {
    const char16_t* name;
    BOOL valid;
  } rows[] = {
      {u"ABCDEFGH.TXT", TRUE}, {u"A.B", TRUE},     {u"ABCDEFGH.TEXT", FALSE}, {u"A.B.C", FALSE},
      {u".TXT", FALSE},        {u"README", FALSE}, {u"AB;C.TXT", FALSE},      {u"ABCDEFGHI.TX", FALSE},
      {u"A[1].TXT", FALSE},    {u"", FALSE},       {u"A.", FALSE},
  };
  for (const Row& r : rows) EXPECT_EQ(IsValid8Dot3FileName(r.name), r.valid) << vlmtest::U8(r.name);
  EXPECT_FALSE(IsValid8Dot3FileName(nullptr));

  // Under a double-byte code page each full-width character counts two bytes.
  VlmLocaleSettings saved{}, japanese{};
  VlmGetLocaleSettings(&saved);
  japanese = saved;
  japanese.ansiCodePage = 932;
  // The checks up to the restoring call are EXPECTs, which do not leave the test on failure, so
  // the saved settings come back either way.
  VlmSetLocaleSettings(&japanese);
  EXPECT_TRUE(IsValid8Dot3FileName(u"\u65e5\u672c\u8a9e\u6587.TXT"));   // 8 bytes
  EXPECT_FALSE(IsValid8Dot3FileName(u"\u65e5\u672c\u8a9e\u6587A.TXT"));  // 9 bytes
  VlmSetLocaleSettings(&saved);
}

TEST(Texts, IniKeyAndLocalStrings) {
  vlmtest::TempDir dir;
  const std::u16string ini = vlmtest::U16(dir.file("t.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Plain", u"1", ini.c_str()));
  // This value equals the default of the first probe in IniKeyExists, so only the second probe can
  // tell the key from a missing one.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Tricky", u"Default01", ini.c_str()));
  EXPECT_TRUE(IniKeyExists(u"S", u"Plain", ini.c_str()));
  EXPECT_TRUE(IniKeyExists(u"S", u"Tricky", ini.c_str()));
  EXPECT_FALSE(IniKeyExists(u"S", u"Missing", ini.c_str()));

  LPWSTR s = StrDupLocal(u"abc");
  ASSERT_NE(s, nullptr);
  // The call frees the block passed in, so the old pointer must be replaced by the result.
  s = StrAppendLocal(s, u"def");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::u16string(s), u"abcdef");
  EXPECT_EQ(StrAppendLocal(s, nullptr), nullptr);  // s stays the caller's
  LocalFree(s);
  EXPECT_EQ(StrDupLocal(nullptr), nullptr);
}

TEST(OwnerDraw, BackgroundColourByState) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bits = CreateCompatibleBitmap(screen, 8, 8);
  SelectObject(dc, bits);
  struct Row {
    UINT type, state;
    int colour;
  } rows[] = {
      {ODT_COMBOBOX, ODS_SELECTED, COLOR_HIGHLIGHT},
      {ODT_COMBOBOX, ODS_SELECTED | ODS_DISABLED, COLOR_INACTIVECAPTION},
      {ODT_LISTBOX, ODS_SELECTED | ODS_DISABLED, COLOR_HIGHLIGHT},
      {ODT_COMBOBOX, ODS_DISABLED, COLOR_BTNFACE},
      {ODT_LISTBOX, ODS_DISABLED, COLOR_WINDOW},
      {ODT_COMBOBOX, 0, COLOR_WINDOW},
  };
  for (const Row& r : rows) {
    DRAWITEMSTRUCT item{};
    item.CtlType = r.type;
    item.itemState = r.state;
    item.hDC = dc;
    item.rcItem = RECT{2, 2, 6, 6};
    // Pixel (1,1) lies outside the item rectangle and is painted only because of the inflation.
    DrawItemBackground(&item, 1);  // inflated: 1..7
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(r.colour)) << r.type << " " << r.state;
  }
  EXPECT_EQ(GetBitmapSize(bits), (8ull << 32) | 8ull);
  EXPECT_EQ(GetBitmapSize(static_cast<HBITMAP>(GetStockObject(WHITE_BRUSH))), 0ull);
  // The context goes first, because a bitmap still selected into a device context cannot be
  // deleted.
  DeleteDC(dc);
  DeleteObject(bits);
  ReleaseDC(nullptr, screen);
}

}  // namespace
