// Typed page lists, as one table of (text, limits) -> (code, rewritten text,
// shared pages), and the overlap classes of kinds and trays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/option_lists.h"
#include "uikit/pagerange/page_range.h"

namespace {

// What one call leaves behind. A null overlap and an empty one both become an empty string here,
// so the cases treat them alike.
struct Normalized {
  int code;
  std::u16string text;     // the buffer afterwards
  std::u16string overlap;  // the shared pages, or empty
};

// Runs one typed list through the whole check. Both limits are set on each call because they stay
// in force for the thread, so a case would otherwise inherit those of the case before it.
Normalized Normalize(const std::u16string& typed, DWORD maxPage, DWORD maxCount, DWORD capacity = 512) {
  PageRange_SetMaxPage(maxPage);
  PageRange_SetMaxCount(maxCount);
  // The vector takes the larger of the two sizes, so a small capacity limits only the rewrite and
  // never the typed text. "9,8,7,5,3,1" needs 12 units and gets them although capacity is 6; its
  // result "1,3,5,7-9" is then cut to five characters, "1,3,5".
  std::vector<WCHAR> buffer(capacity > typed.size() + 1 ? capacity : typed.size() + 1, 0);
  // No terminator is copied; the zero fill of the vector supplies it.
  std::memcpy(buffer.data(), typed.data(), typed.size() * sizeof(WCHAR));
  LPWSTR overlap = nullptr;
  const PageRangeText args{buffer.data(), capacity, 0, 0x7FFF, &overlap};
  // Items in braces are evaluated left to right, so the call has finished before the buffer and
  // the overlap are read.
  Normalized out{NormalizePageRangeText(&args), buffer.data(), overlap ? overlap : u""};
  // The text has been copied into the result by now, so the caller's duty to free it ends here.
  PageRange_Free(overlap);
  return out;
}

// Each row sets its own limits. Rows that fail expect the typed text back unchanged, since the
// buffer is rewritten only on success.
TEST(PageRangeText, CasesOfTheGrammarLimitsAndOverlaps) {
  struct Case {
    const char16_t* typed;
    DWORD maxPage, maxCount;
    int code;
    const char16_t* text;  // the buffer afterwards
    const char16_t* overlap;
  } cases[] = {
      // sorted, merged, written back
      {u"3,1-2,5,4", 9999, 9999, 0, u"1-5", u""},
      {u"10-6", 9999, 9999, 0, u"6-10", u""},
      {u"1,3", 9999, 9999, 0, u"1,3", u""},
      {u"2,4,6-10,", 9999, 9999, 0, u"2,4,6-10", u""},
      {u"7,6,1-2,3", 9999, 9999, 0, u"1-3,6-7", u""},
      // pages named twice: the typed text stays, the shared pages come back
      {u"2,2", 9999, 9999, 5, u"2,2", u"2"},
      {u"1-3,2", 9999, 9999, 5, u"1-3,2", u"2"},
      {u"1-5,3-8", 9999, 9999, 5, u"1-5,3-8", u"3-5"},
      {u"1-5,4-9,8-12", 9999, 9999, 5, u"1-5,4-9,8-12", u"4-5,8-9"},
      // syntax
      {u",1", 9999, 9999, 10, u",1", u""},
      {u"1,,2", 9999, 9999, 10, u"1,,2", u""},
      {u"1-2-3", 9999, 9999, 11, u"1-2-3", u""},
      {u"-5", 9999, 9999, 8, u"-5", u""},
      {u"5-", 9999, 9999, 8, u"5-", u""},
      {u"0", 9999, 9999, 7, u"0", u""},
      {u"05", 9999, 9999, 7, u"05", u""},
      {u"1, 2", 9999, 9999, 9, u"1, 2", u""},
      {u"1a", 9999, 9999, 9, u"1a", u""},
      {u"", 9999, 9999, 2, u"", u""},  // nothing to sort
      // limits
      {u"10000", 9999, 9999, 6, u"10000", u""},
      {u"9999", 9999, 9999, 0, u"9999", u""},
      {u"1-30", 9999, 30, 0, u"1-30", u""},
      {u"1-31", 9999, 30, 12, u"1-31", u""},
      {u"1-20,21-31", 9999, 30, 12, u"1-20,21-31", u""},
      {u"1-20,15-40", 9999, 30, 5, u"1-20,15-40", u"15-20"},  // the overlap is reported first
      // a number too long for 32 bits is above every page, never wrapped
      {u"4294967297", 9999, 9999, 6, u"4294967297", u""},
      {u"99999999999999999999999", 9999, 9999, 6, u"99999999999999999999999", u""},
  };
  for (const Case& c : cases) {
    const Normalized got = Normalize(c.typed, c.maxPage, c.maxCount);
    // Narrowed only for the failure message; the typed texts are plain ASCII, so nothing is lost.
    const std::string typed(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
    EXPECT_EQ(got.code, c.code) << typed;
    EXPECT_EQ(got.text, c.text) << typed;
    EXPECT_EQ(got.overlap, c.overlap) << typed;
  }
  // A buffer smaller than the rewritten text keeps capacity - 1 characters.
  EXPECT_EQ(Normalize(u"9,8,7,5,3,1", 9999, 9999, 6).text, u"1,3,5");
  // The limits outlive this test on its thread, so the initial 9999 is put back for the tests that
  // follow.
  PageRange_SetMaxPage(9999);
  PageRange_SetMaxCount(9999);
}

TEST(PageRangeText, CharacterAndNumberChecks) {
  EXPECT_EQ(PageRange_CheckChars(nullptr, u"1"), 2);
  EXPECT_EQ(PageRange_CheckChars(u"", u"1"), 8);
  // The first character outside the allowed set picks the code: "1" and "2" pass, then the comma
  // gives 10.
  EXPECT_EQ(PageRange_CheckChars(u"12,", u"0123456789"), 10);
  EXPECT_EQ(PageRange_CheckChars(u"1-", u"0123456789"), 11);
  EXPECT_EQ(PageRange_CheckChars(u"1x", u"0123456789"), 9);
  EXPECT_EQ(PageRange_CheckNumber(u"012"), 7);
  EXPECT_EQ(PageRange_CheckNumber(u"120"), 0);
  // Starts as null so that the check after the two failing parses can show that they stored
  // nothing.
  PageRange* list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(ParsePageRanges(u"1,2", 0, 0, TRUE, &list, &count), 13);
  EXPECT_EQ(ParsePageRanges(u"1-2", 0, 0, TRUE, &list, &count), 13);
  EXPECT_EQ(list, nullptr);
  // Stops the test on failure, because the lines below read list[0]. Kind 3 and tray 9 differ, so
  // swapping them would be noticed.
  ASSERT_EQ(ParsePageRanges(u"7", 3, 9, TRUE, &list, &count), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(list[0].first, 7u);
  EXPECT_EQ(list[0].kind, 3u);
  EXPECT_EQ(list[0].tray, 9u);
  EXPECT_EQ(list[0].single, 1u);
  PageRange_Free(list);
}

// With the tab paper setting 0-2 only ranges of one kind class and one tray
// class share pages; with any other setting every pair does.
TEST(PageRangeOverlaps, KindAndTrayClasses) {
  struct TrayRow {
    OptionRecord head;
  } trays[3] = {};
  // Fills only the fields set here; the rest of each record stays zero, as does the whole third
  // record.
  auto row = [](OptionRecord& r, const char* key, LONG id) {
    r.rowSize = sizeof(OptionRecord);
    std::strcpy(r.keyword, key);
    r.id = id;
  };
  row(trays[0].head, "Tray1", 1);
  row(trays[1].head, "PITray1", 20);
  // All three lists pair pages 1-5 with 3-8, so whenever a pair counts the shared pages are 3-5.
  // Here the tray is the same and kinds 0 and 4 fall into different classes.
  const PageRange kinds[] = {{1, 5, 0, 1, 0}, {3, 8, 4, 1, 0}};
  // Kinds 1 and 2 belong to one class, so only trays 1 and 20 keep this pair apart; 20 is the id
  // of the "PITray1" record.
  const PageRange sameKindsOtherTrays[] = {{1, 5, 1, 1, 0}, {3, 8, 2, 20, 0}};
  // Tray 7 is in neither filled record, yet it shares a class with tray 1.
  const PageRange sameClasses[] = {{1, 5, 1, 1, 0}, {3, 8, 2, 7, 0}};
  struct Case {
    const PageRange* list;
    LONG setting;
    int code;
  } cases[] = {
      {kinds, 0, 0}, {kinds, 3, 5}, {sameKindsOtherTrays, 2, 0}, {sameKindsOtherTrays, 5, 5}, {sameClasses, 1, 5},
  };
  for (const Case& c : cases) {
    PageRange* shared = nullptr;
    DWORD count = 0;
    EXPECT_EQ(FindPageRangeOverlapsFor(c.list, 2, c.setting, &trays[0].head, &shared, &count), c.code) << c.setting;
    // With result 0 there is no list to look at.
    if (c.code == 5) {
      ASSERT_EQ(count, 1u);
      EXPECT_EQ(shared[0].first, 3u);
      EXPECT_EQ(shared[0].last, 5u);
    }
    PageRange_Free(shared);
  }
}

// 1-2 and 3-4 share no page but touch, so they join. 7-8 lies inside 6-9, and the merged range
// must keep the end 9 instead of taking the later range's 8. Page 5 is missing, which keeps 1-4
// and 6-9 apart.
TEST(PageRangeMerge, TouchingAndNestedRangesBecomeOne) {
  PageRange list[] = {{1, 2, 0, 0, 0}, {3, 4, 0, 0, 0}, {6, 9, 0, 0, 0}, {7, 8, 0, 0, 0}, {11, 11, 0, 0, 0}};
  DWORD count = 5;
  EXPECT_EQ(MergePageRanges(list, &count), 0);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(list[0].last, 4u);
  EXPECT_EQ(list[1].first, 6u);
  EXPECT_EQ(list[1].last, 9u);
  EXPECT_EQ(list[2].first, 11u);
  // Index 3 is past the new count but still inside the array of five.
  EXPECT_EQ(list[3].first, 0u) << "freed records are zeroed";
  LPWSTR text = nullptr;
  ASSERT_EQ(FormatPageRanges(list, count, &text), 0);
  EXPECT_EQ(std::u16string(text), u"1-4,6-9,11");
  PageRange_Free(text);
}

}  // namespace
