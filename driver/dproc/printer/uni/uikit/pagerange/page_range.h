// Page lists a user types ("2,4,6-10"): parsed into sorted ranges, checked
// against the highest page and the highest number of pages and against
// ranges that name a page twice, merged, and written back as normalised
// text. No user interface: each routine returns a result code and the caller
// chooses the message.
//
// Lists and texts made here come from the global allocator and belong to the
// caller, who frees them with PageRange_Free.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

struct OptionRecord;

struct PageRange {
  DWORD first;
  DWORD last;    // first <= last
  DWORD kind;    // carried from the parse call; tells ranges apart in the overlap test
  DWORD tray;    // likewise
  DWORD single;  // the list was parsed in single-number mode
};
static_assert(sizeof(PageRange) == 20);
static_assert(offsetof(PageRange, single) == 16);

// Result codes, the same in every routine.
enum PageRangeResult : int {
  kPageRangeOk = 0,
  kPageRangeArgument = 2,     // a required argument is missing, or an empty list where one is needed
  kPageRangeEmptyFormat = 3,  // formatting produced no characters
  kPageRangeNoMemory = 4,
  kPageRangeOverlap = 5,      // ranges share pages (the shared pages are returned)
  kPageRangeAboveMax = 6,     // a page above the highest page
  kPageRangeZero = 7,         // a page 0, or a number that begins with 0
  kPageRangeEmptyNumber = 8,  // nothing before or after a hyphen
  kPageRangeBadChar = 9,      // anything but digits, "-" and ","
  kPageRangeEmptyItem = 10,   // a comma at the start or right after another
  kPageRangeSecondHyphen = 11,
  kPageRangeTooMany = 12,     // more pages than the highest number of pages
  kPageRangeSingleOnly = 13,  // "," or "-" in single-number mode
};

// The highest page and the highest number of pages a list may name (9999
// each at first). They hold for the calling thread: a caller sets both
// before each check, and a sheet on another thread never sees them.
void PageRange_SetMaxPage(DWORD value);
void PageRange_SetMaxCount(DWORD value);

// 2 missing argument, 8 empty text, 0 when every character is in `allowed`;
// otherwise by the first other character: 10 for ",", 11 for "-", else 9.
int PageRange_CheckChars(LPCWSTR text, LPCWSTR allowed);
// 2, 8, the digit check's result, 7 for a leading "0", else 0.
int PageRange_CheckNumber(LPCWSTR text);

// Parses `text` into a new list (*out, *count); an empty text gives 0 and
// stores nothing. On failure nothing is stored and the code is returned.
int ParsePageRanges(LPCWSTR text, DWORD kind, DWORD tray, BOOL single, PageRange** out, DWORD* count);
// Ascending by first page, then by last page (qsort form).
int ComparePageRanges(const void* a, const void* b);
int SortPageRanges(PageRange* list, DWORD count);
// Merges overlapping and touching ranges of a sorted list in place.
int MergePageRanges(PageRange* list, DWORD* count);
// The pages two ranges of a sorted list share: 5 with a new sorted, merged
// list of them, 0 (outputs none) when no pair shares a page. Whether a pair
// counts depends on the model's tab paper setting and its post-inserter
// trays (FindPageRangeOverlapsFor names them).
int FindPageRangeOverlaps(const PageRange* list, DWORD count, PageRange** out, DWORD* outCount);
int FindPageRangeOverlapsFor(const PageRange* list, DWORD count, LONG tabPaperSetting, const OptionRecord* trays,
                             PageRange** out, DWORD* outCount);
// Joins `listCount` lists, then the overlap test (5 with the shared pages)
// and, when nothing is shared, the page count (12 above the highest number).
int CheckPageRangeLists(const PageRange* const* lists, const DWORD* counts, DWORD listCount, PageRange** overlap,
                        DWORD* overlapCount);
// "1,3-5": one-page ranges as "%d", longer ones as "%d-%d", joined by ",".
int FormatPageRanges(const PageRange* list, DWORD count, LPWSTR* out);

// The whole check and rewrite of a typed list.
struct PageRangeText {
  LPWSTR buffer;      // the text; rewritten (cut at capacity - 1) only on success
  DWORD capacity;     // in characters
  DWORD kind;
  DWORD tray;
  LPWSTR* overlap;    // out: the shared pages as text after result 5, else none
};
int NormalizePageRangeText(const PageRangeText* args);

void PageRange_Free(void* memory);
