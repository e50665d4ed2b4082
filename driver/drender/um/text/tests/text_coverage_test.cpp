// The double-byte coverage set: its edges, the code page's duplicates and
// private mappings, and its size.
#include <gtest/gtest.h>

#include "text/text_coverage.h"

namespace {

// Cases sit on both sides of range edges, such as 0x001F and 0x0020 or 0xFF9F and 0xFFA0, so a
// search that is off by one at the end of a run fails here.
TEST(DoubleByteCoverage, EdgesAndSpotChecks) {
  struct Case {
    WORD code;
    BOOL covered;
    const char* why;
  };
  const Case cases[] = {
      {0x0020, 1, "first printable ASCII"},   {0x007E, 1, "last printable ASCII"},
      {0x001F, 0, "control"},                 {0x007F, 0, "delete"},
      {0x0080, 0, "code page private"},       {0xFF61, 1, "first half-width katakana"},
      {0xFF9F, 1, "last half-width katakana"}, {0xFF60, 0, "before the katakana"},
      {0xFFA0, 0, "after the katakana"},      {0x3042, 1, "hiragana A"},
      {0x4E9C, 1, "first-level kanji"},       {0xE000, 0, "first user-defined character"},
      {0xE757, 0, "last user-defined character"}, {0x00A5, 0, "yen sign is not mapped"},
      {0x203E, 0, "overline is not mapped"},  {0xFFE5, 1, "full-width yen"},
      {0x2170, 1, "small roman one, encoded twice"}, {0x00A2, 0, "cent sign: only its full-width form"},
      {0x00AC, 0, "not sign: only its full-width form"}, {0xFFE0, 1, "full-width cent"},
      {0xFFE2, 1, "full-width not"},          {0xD800, 0, "surrogate"},
      {0xFFFF, 0, "last code"},               {0x0000, 0, "first code"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text_IsDoubleByteCovered(c.code), c.covered) << c.why;
}

TEST(DoubleByteCoverage, SetSizeAndRuns) {
  int covered = 0, runs = 0;
  bool previous = false;
  // The counter is a DWORD because a WORD would wrap from 0xFFFF to 0 and the loop would not end.
  for (DWORD code = 0; code <= 0xFFFF; ++code) {
    const bool in = Text_IsDoubleByteCovered(WORD(code)) != 0;
    covered += in;
    // A run is counted at its first code, where a covered code follows an uncovered one: 0x0020 to
    // 0x007E adds 95 to the size and 1 to the runs.
    runs += in && !previous;
    previous = in;
  }
  // Exact totals catch a change in the generated table that the spot checks would miss.
  EXPECT_EQ(covered, 7484);
  EXPECT_EQ(runs, 4247);
}

}  // namespace
