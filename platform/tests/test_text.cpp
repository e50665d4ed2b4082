/*
 * Checks the wide and narrow printf-style formatters, the two template substituters and the lstr
 * string calls against fixed expected texts. The formatters and substituters return the number of
 * characters written without the terminator, or -1 when the capacity forces a cut, and a cut text
 * still ends in a terminator. Buffers are larger than the capacity passed in several calls, so the
 * limit under test is the argument and not the array.
 */
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Formatted {
  int length;
  std::u16string text;
};

// Returns the count and the text separately, because the text is read back up to its terminator
// and so checks the count independently. The buffer exceeds the 1024 units at which wsprintfW
// cuts.
template <typename... Args>
Formatted W(const char16_t* format, Args... args) {
  WCHAR out[1100];
  int n = wsprintfW(out, format, args...);
  return {n, std::u16string(out)};
}

}  // namespace

TEST(Wsprintf, Conversions) {
  const char16_t* wide = u"wide";
  const char* narrow = "narrow";
  // Width counts the sign, so -42 under %05d becomes -0042, while precision counts digits, so 7
  // under %.4d becomes 0007. An unknown conversion loses its percent sign and keeps its letter.
  struct Case {
    const char* name;
    Formatted got;
    std::u16string expected;
  } cases[] = {
      {"wide_s", W(u"[%s]", wide), u"[wide]"},
      {"narrow_hs", W(u"[%hs]", narrow), u"[narrow]"},
      {"narrow_S", W(u"[%S]", narrow), u"[narrow]"},
      {"wide_ls", W(u"[%ls]", wide), u"[wide]"},
      {"null_s", W(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[(null)]"},
      {"char", W(u"%c%c", u'A', 0x3042), u"A\u3042"},
      {"narrow_char", W(u"%hc", 'z'), u"z"},
      {"signed", W(u"%d %i %ld", -5, 7, LONG(-2147483647 - 1)), u"-5 7 -2147483648"},
      {"unsigned", W(u"%u %lu", 0xFFFFFFFFu, DWORD(3)), u"4294967295 3"},
      {"hex", W(u"%x %X %#x %#X %lx", 255, 255, 255, 255, DWORD(0xABCDEF01)), u"ff FF 0xff 0XFF abcdef01"},
      {"width", W(u"[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42), u"[   42][42   ][00042][-0042]"},
      {"precision_string", W(u"[%.3s][%6.2s]", wide, wide), u"[wid][    wi]"},
      {"precision_number", W(u"[%.4d][%.2x]", 7, 10), u"[0007][0a]"},
      {"percent_and_unknown", W(u"100%% %y"), u"100% y"},
      {"high_bit_narrow", W(u"%hs", "\xE9"), u"\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.text, c.expected);
    EXPECT_EQ(c.got.length, static_cast<int>(c.expected.size()));
  }
}

TEST(Wsprintf, CutAt1024Units) {
  std::u16string big(2000, u'x');
  WCHAR out[1100];
  // The limit of 1024 units includes the terminator: 1023 letters fill indexes 0 to 1022 and the
  // zero lands at 1023.
  int n = wsprintfW(out, u"%s", big.c_str());
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(out[1023], 0);
  EXPECT_EQ(out[1022], u'x');
}

TEST(Format, CapacityIsNeverExceeded) {
  WCHAR out[8];
  // The filler makes a write beyond the capacity visible.
  for (auto& c : out) c = u'#';
  EXPECT_EQ(VlmFormatW(out, 6, u"%s-%d", u"ab", 12), 5);
  EXPECT_EQ(std::u16string(out), u"ab-12");
  for (auto& c : out) c = u'#';
  EXPECT_EQ(VlmFormatW(out, 5, u"%s-%d", u"ab", 12), -1);  // cut, terminated
  EXPECT_EQ(std::u16string(out), u"ab-1");
  // Capacity 5 covers indexes 0 to 4, four letters and the terminator, so index 5 must keep its
  // filler.
  EXPECT_EQ(out[5], u'#');
  EXPECT_EQ(VlmFormatW(out, 0, u"x"), -1);
  char a[8];
  EXPECT_EQ(VlmFormatA(a, sizeof a, "%s=%u", "k", 5u), 3);
  EXPECT_STREQ(a, "k=5");
  // In the narrow formatter %S takes wide text, the reverse of its meaning in wsprintfW.
  EXPECT_EQ(VlmFormatA(a, sizeof a, "%ls|%S", u"w", u"v"), 3);
  EXPECT_STREQ(a, "w|v");
  EXPECT_EQ(VlmFormatA(a, 4, "%s", "toolong"), -1);
  EXPECT_STREQ(a, "too");
}

TEST(Format, SubstituteOnlyReplacesPercentS) {
  WCHAR out[64];
  // The second text holds a conversion of its own, which must come out unchanged because inserted
  // text is not scanned again.
  const LPCWSTR texts[] = {u"one", u"%d two"};
  struct Case {
    const char* name;
    const char16_t* templ;
    int count;
    size_t capacity;
    int result;
    std::u16string expected;
  } cases[] = {
      {"two_texts", u"a %s b %s c", 2, 64, 16, u"a one b %d two c"},
      {"other_sequences_stay", u"%d %x %n %%", 2, 64, 10, u"%d %x %n %"},
      {"more_s_than_texts", u"%s %s %s", 2, 64, 13, u"one %d two %s"},
      {"cut", u"%s %s", 2, 6, -1, u"one %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VlmSubstituteW(out, c.capacity, c.templ, texts, c.count), c.result);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
}

TEST(Format, SubstituteNumbersTakesOnlyIntegerConversions) {
  // Only integer conversions use up a value, so in "%s %n %d %p" the %d still gets the first one,
  // -7.
  const LONG values[2] = {-7, 255};
  WCHAR out[64];
  struct Case {
    const char* name;
    const char16_t* templ;
    size_t capacity;
    int result;
    const char16_t* expected;
  } cases[] = {
      {"plain", u"%d and %x", 64, 9, u"-7 and ff"},
      {"flags and width", u"[%-4d][%05lu]", 64, 13, u"[-7  ][00255]"},
      {"strings stay", u"%s %n %d %p", 64, 11, u"%s %n -7 %p"},
      {"beyond the values", u"%d %d %d", 64, 9, u"-7 255 %d"},
      {"percent", u"100%% %d", 64, 7, u"100% -7"},
      {"wide width stays", u"%1000d", 64, 6, u"%1000d"},
      {"cut", u"abc%d", 5, -1, u"abc-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VlmSubstituteNumbersW(out, c.capacity, c.templ, values, 2), c.result);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
}

TEST(Strings, LstrHelpers) {
  WCHAR buf[16];
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  // The count includes the terminator, so 4 copies three letters.
  lstrcpynW(buf, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buf), u"abc");
  lstrcpyW(buf, u"ab");
  lstrcatW(buf, u"cd");
  EXPECT_EQ(std::u16string(buf), u"abcd");
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sensitive;  // sign of lstrcmpW
    int insensitive;
  } cases[] = {
      {u"abc", u"abc", 0, 0},       {u"abc", u"ABC", 1, 0},     {u"abc", u"abd", -1, -1},
      {u"ab", u"abc", -1, -1},      {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 1, 0},
  };
  // Only the sign of a comparison is checked, not its size.
  auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.sensitive);
    EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.insensitive);
  }
  EXPECT_EQ(lstrcmpiA("Hello", "hELLO"), 0);
  // A length of -1 means the text runs to its terminator; 3 gives the length outright.
  EXPECT_EQ(CompareStringW(0, NORM_IGNORECASE, u"Abc", -1, u"aBC", 3), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(0, 0, u"a", -1, u"b", -1), CSTR_LESS_THAN);
}
