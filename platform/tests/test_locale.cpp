/*
 * Tests text conversion between code pages and UTF-16, the answers about locales, and the Windows
 * version a process sees. ToWide and ToNarrow first ask for the size and then convert, so each use
 * checks that both calls agree. Locale settings hold for the whole process, so tests that change
 * them keep a LocaleGuard. The start-up version is tested by running this binary again with a
 * variable set; the child test prints its version and the parent searches that output.
 */
#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Restores the default locale after a test that changes it.
struct LocaleGuard {
  VlmLocaleSettings saved;
  LocaleGuard() { VlmGetLocaleSettings(&saved); }
  // Runs on each way out of the test, including the early return of a failed ASSERT.
  ~LocaleGuard() { VlmSetLocaleSettings(&saved); }
};

// The length is passed explicitly, so no terminator is counted or stored. A size of 0, from empty
// input or a failed call, gives an empty string.
std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n) MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string ToNarrow(UINT cp, const std::u16string& s, bool* usedDefault = nullptr) {
  BOOL used = FALSE;
  // CP_UTF8 refuses a pointer for the used-default flag, so it gets null there and the flag stays
  // FALSE.
  int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                              cp == CP_UTF8 ? nullptr : &used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n) WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  if (usedDefault) *usedDefault = used;
  return out;
}

}  // namespace

TEST(CodePages, Conversions) {
  struct Case {
    const char* name;
    UINT cp;
    // Some literals are split, as in "a\xFF" "b", because a hex escape takes in all hex digits
    // that follow and b is one.
    std::string bytes;
    std::u16string wide;
    // False where the bytes are malformed: the replacement character does not tell which bytes it
    // stood for.
    bool roundTrips;
  } cases[] = {
      {"ascii_1252", 1252, "Abc", u"Abc", true},
      {"euro_1252", 1252, "\x80\xE9\xFF", u"\u20AC\u00E9\u00FF", true},
      {"c1_gaps_1252", 1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D", true},
      {"kana_932", 932, "\x82\xA0\xB1", u"\u3042\uFF71", true},
      {"backslash_932", 932, "\x5C\x81\x5F", u"\\\uFF3C", true},
      {"nec_932", 932, "\x87\x40", u"\u2460", true},
      {"utf8", CP_UTF8, "\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u20AC\U0001F600", true},
      {"utf8_invalid", CP_UTF8, "a\xFF" "b", u"a\uFFFD" "b", false},
      // Each byte that starts no well-formed sequence is one U+FFFD.
      {"utf8_overlong", CP_UTF8, "a\xC0\xAF" "b", u"a\uFFFD\uFFFD" "b", false},
      {"utf8_overlong3", CP_UTF8, "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
      {"utf8_surrogate", CP_UTF8, "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz", false},
      {"utf8_cut", CP_UTF8, "\xE2\x82z\xE2\x82", u"\uFFFD\uFFFDz\uFFFD\uFFFD", false},
      {"utf8_beyond", CP_UTF8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"utf8_noncharacter", CP_UTF8, "\xEF\xBF\xBE", u"\uFFFE", true},
      {"lone_lead_932", 932, "a\x82", u"a\u30FB", false},
  };
  // In code page 932 the number of bytes per character varies: 0x82 0xA0 is one kana, while 0xB1
  // alone is a half-width one. In UTF-8 a sequence cut short is replaced byte by byte, so 0xE2
  // 0x82 before the z gives two U+FFFD and the z survives.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.wide);
    if (c.roundTrips) {
      EXPECT_EQ(ToNarrow(c.cp, c.wide), c.bytes);
    }
  }
}

TEST(CodePages, CountsBuffersAndErrors) {
  // -1 counts the terminator, in both directions.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  WCHAR w[4];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 4), 4);
  EXPECT_EQ(w[3], 0);
  // Three units hold the letters but not the terminator, and that counts as too small.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A length of 0 is an invalid argument, not an empty text.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, w, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 0xC3 opens a two-byte sequence that never ends. With MB_ERR_INVALID_CHARS this fails, where it
  // would otherwise be replaced; the same goes for the lead byte 0x82 in 932 below.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, w, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x82", 1, w, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, w, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  char n[8];
  // Two bytes for the kana and one for the terminator, so the buffer of 2 in the next call is too
  // small.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042", -1, n, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  BOOL used = FALSE;
  // Code page 1252 has no kana, so it becomes "?" and the flag reports the loss. A caller's own
  // character, "*" below, takes the place of "?".
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u3042", 2, n, 8, nullptr, &used), 2);
  EXPECT_EQ(std::string(n, 2), "a?");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u3042", 1, n, 8, "*", &used), 1);
  EXPECT_EQ(n[0], '*');
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, n, 8, nullptr, &used), 0);  // no default char in UTF-8
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\xD800", 1, n, 8, nullptr, nullptr), 3);  // lone surrogate
}

TEST(CodePages, AnsiCodePageIsASetting) {
  LocaleGuard guard;
  EXPECT_EQ(GetACP(), 1252u);
  // 0x82 is a character of its own in 1252 and a lead byte in 932, so the answer changes with the
  // setting.
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  VlmLocaleSettings ja{932, 0x0411, 0x0411, 81, 0};
  VlmSetLocaleSettings(&ja);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  // The lead bytes of 932 run from 0x81 to 0x9F and from 0xE0 to 0xFC; 0xA0 lies in the gap.
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
  // CP_ACP is resolved when the call is made, so the new setting turns these two bytes into one
  // character.
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u3042");
}

TEST(Locale, GetLocaleInfo) {
  LocaleGuard guard;
  WCHAR buf[32];
  struct Case {
    const char* name;
    LCID lcid;
    DWORD type;
    const char16_t* text;
  } cases[] = {
      {"country_us", LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"1"},
      {"measure_us", LOCALE_USER_DEFAULT, LOCALE_IMEASURE, u"1"},
      {"acp_us", LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {"iso_us", LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, u"en"},
      {"lang_us", LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, u"English"},
      {"country_ja", 0x0411, LOCALE_ICOUNTRY, u"81"},
      {"measure_ja", 0x0411, LOCALE_IMEASURE, u"0"},
      {"acp_ja", 0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
      {"iso_ja", 0x0411, LOCALE_SISO639LANGNAME, u"ja"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int need = GetLocaleInfoW(c.lcid, c.type, nullptr, 0);
    // The size includes the terminator, so "1252" needs 5 units.
    EXPECT_EQ(need, static_cast<int>(std::u16string(c.text).size() + 1));
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, buf, need), need);
    EXPECT_EQ(std::u16string(buf), c.text);
    // With a need of 1 the shorter size would be 0, which asks for the size again instead of
    // testing a short buffer.
    if (need > 1) {
      EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, buf, need - 1), 0);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
  }
  DWORD number = 0;
  // The number is written as a DWORD, but the size counts 16-bit units, so 4 bytes are passed and
  // returned as 2.
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2), 2);
  EXPECT_EQ(number, 81u);
  // A language name has no numeric form, so asking for one fails.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE | LOCALE_RETURN_NUMBER, buf, 32), 0);
  EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, buf, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // The user's settings answer for the user's locale.
  VlmLocaleSettings s{1252, 0x0409, 0x0409, 1, 0};
  // The last two fields are the country code and the measurement system. US English answers "1"
  // for the latter by default, so the "0" below can only come from this setting.
  VlmSetLocaleSettings(&s);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 32), 2);
  EXPECT_EQ(std::u16string(buf), u"0");

  OSVERSIONINFOW v{};
  // The structure's size field is still 0, and the caller has to fill it in before the call is
  // accepted.
  EXPECT_FALSE(GetVersionExW(&v));
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
}

// A process starts as the system VLM_SYSTEM_VERSION names; a text that
// cannot be read leaves the default and says so. Each case runs this binary
// again with the variable set, its child test printing what it started as.
TEST(SystemVersion, StartsAsTheEnvironmentNames) {
  // The third number is the platform, not the build: "5.1.2" starts as 5.1 on platform 2, and the
  // build reads 0. A platform of 3 is refused. 4294967300 is 4 more than 2 to the 32nd, so it must
  // be refused and not wrap round to 4.
  const struct {
    const char* text;
    const char* started;  // "MAJOR.MINOR.BUILD.PLATFORM"
  } cases[] = {
      {"4.0", "4.0.0.2"},       {"5.1.2", "5.1.0.2"},     {"4.10.1", "4.10.0.1"},   {"", "10.0.19045.2"},
      {"4", "10.0.19045.2"},    {"4.", "10.0.19045.2"},   {".0", "10.0.19045.2"},   {"4.0.3", "10.0.19045.2"},
      {"4.0.2.", "10.0.19045.2"}, {"4.0 ", "10.0.19045.2"}, {"-4.0", "10.0.19045.2"}, {"4294967300.0", "10.0.19045.2"},
  };
  char self[4096];
  // readlink writes no terminator, so one byte is held back for the one added below.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The quotes keep an empty text and a trailing space intact. The filter selects only the child
    // test, or the child would start children of its own. Error output is joined in so that the
    // warning is seen wherever it is printed.
    const std::string command = std::string("VLM_SYSTEM_VERSION='") + c.text + "' '" + self +
                                "' --gtest_filter=SystemVersion.ChildPrintsItsVersion 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string out;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, child)) out.append(buf, got);
    // The output has been read to its end by now, so the child cannot be stuck on a full pipe
    // while this waits for it.
    EXPECT_EQ(pclose(child), 0) << out;
    // The line break is part of the search, so a longer last number cannot pass as a match.
    EXPECT_NE(out.find(std::string("started as ") + c.started + "\n"), std::string::npos) << out;
    const bool warned = out.find("is not MAJOR.MINOR[.PLATFORM]") != std::string::npos;
    // A warning is due for text that could not be read. An empty variable counts as not set and
    // gives the default silently.
    EXPECT_EQ(warned, *c.text && std::string(c.started) == "10.0.19045.2") << out;
  }
}

TEST(SystemVersion, ChildPrintsItsVersion) {
  // A variable that is set but empty still runs the test, because getenv then returns an empty
  // string and not null.
  if (!getenv("VLM_SYSTEM_VERSION")) GTEST_SKIP() << "run by StartsAsTheEnvironmentNames";
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(&v));
  const OSVERSIONINFOW started = v;
  // A test's own choice ends with a reset back to the start-up version.
  VlmSetSystemVersion(6, 3, VER_PLATFORM_WIN32_NT);
  // Goes back to the version the environment named, not to the built-in default; with "4.0" set,
  // the checks below expect 4.0 again.
  VlmResetSystemVersion();
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, started.dwMajorVersion);
  EXPECT_EQ(v.dwMinorVersion, started.dwMinorVersion);
  EXPECT_EQ(v.dwPlatformId, started.dwPlatformId);
  printf("started as %u.%u.%u.%u\n", unsigned(started.dwMajorVersion), unsigned(started.dwMinorVersion),
         unsigned(started.dwBuildNumber), unsigned(started.dwPlatformId));
}

// Texts far longer than one conversion step come out whole, multi-byte
// sequences that straddle a step included, in both directions; a buffer one
// unit short gets what fits and the call fails.
TEST(CodePages, LongTextsCrossTheConversionSteps) {
  const struct {
    UINT cp;
    std::string unit;
    std::u16string wide;
  } cases[] = {
      {CP_UTF8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", u"a\u00e9\u20ac\U0001D11E"},
      {932, "x\x82\xA0\x83\x41", u"x\u3042\u30a2"},
      {1252, "\x80z", u"\u20acz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    std::string bytes;
    std::u16string wide;
    // The UTF-8 unit is 1 + 2 + 3 + 4 = 10 bytes and 5 UTF-16 units, so this makes 30010 bytes and
    // 15005 units.
    for (int i = 0; i < 3001; ++i) {
      bytes += c.unit;
      wide += c.wide;
    }
    EXPECT_EQ(ToWide(c.cp, bytes), wide);
    EXPECT_EQ(ToNarrow(c.cp, wide), bytes);
    // The fill character shows any unit that was not written. In the UTF-8 case the text ends in a
    // surrogate pair, so the short buffer is expected to end with the first half alone.
    std::u16string shortBuffer(wide.size() - 1, u'#');
    EXPECT_EQ(MultiByteToWideChar(c.cp, 0, bytes.data(), static_cast<int>(bytes.size()), shortBuffer.data(),
                                  static_cast<int>(shortBuffer.size())),
              0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(shortBuffer, wide.substr(0, wide.size() - 1));
  }
}
