// Page lists: parse, sort, merge, overlap and count checks, text.
#include "uikit/pagerange/page_range.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "state/state.h"

namespace {

// Plain process-wide values, not thread-locals: the platform unloads and
// reloads this library while threads live on, and a thread's slot for the
// block of an unloaded library is left naming freed memory.
struct Limits {
  // maxPage bounds each page number in ParsePageRanges; maxCount bounds the sum of pages in
  // CheckPageRangeLists. Being atomic, they can be set while another thread reads them.
  std::atomic<DWORD> maxPage{9999};
  std::atomic<DWORD> maxCount{9999};
};
Limits g_limits;

constexpr char16_t kDigits[] = u"0123456789";
constexpr char16_t kListChars[] = u"0123456789-,";

size_t Length(LPCWSTR text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

bool In(LPCWSTR set, WCHAR c) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// CheckChars over text[0, n).
int CheckCharsN(LPCWSTR text, size_t n, LPCWSTR allowed) {
  // This is also how a missing side of a range is reported: "5-" and "-5" both hand an empty
  // number to this check.
  if (n == 0) return kPageRangeEmptyNumber;
  for (size_t i = 0; i < n; ++i) {
    if (In(allowed, text[i])) continue;
    // The comma and hyphen codes arise only when the set lacks those characters, as kDigits does.
    // In "1-2-3" the second number is read as "2-3", and its hyphen gives kPageRangeSecondHyphen.
    return text[i] == u',' ? kPageRangeEmptyItem : text[i] == u'-' ? kPageRangeSecondHyphen : kPageRangeBadChar;
  }
  return kPageRangeOk;
}

int CheckNumberN(LPCWSTR text, size_t n) {
  const int chars = CheckCharsN(text, n, kDigits);
  if (chars) return chars;
  // Any leading zero is refused, so "05" fails like "0" while "10" passes.
  return text[0] == u'0' ? kPageRangeZero : kPageRangeOk;
}

// The digits as a number that saturates above every page limit, so a number
// too long for 32 bits is "above the highest page" and never wraps into a
// page the user did not type.
DWORD ToNumber(LPCWSTR text, size_t n) {
  unsigned long long value = 0;
  for (size_t i = 0; i < n; ++i) {
    // The value is at most 0xFFFFFFFF before each step, so ten times it plus a digit fits in 64
    // bits. The characters must have been checked as digits already.
    value = value * 10 + DWORD(text[i] - u'0');
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return DWORD(value);
}

PageRange* Alloc(DWORD count) {
  // A count of 0 still asks for one record, so null from here means out of memory.
  return static_cast<PageRange*>(GlobalAlloc(GMEM_ZEROINIT, SIZE_T(count ? count : 1) * sizeof(PageRange)));
}

// Appends by growing the block one record at a time; false when out of memory.
bool Append(PageRange** list, DWORD* count, const PageRange& range) {
  // On failure the old list and count stay as they were, and the caller still has to free the
  // list. `range` must not lie inside the old block, which is freed before it is read.
  PageRange* grown = Alloc(*count + 1);
  if (!grown) return false;
  if (*list) {
    std::memcpy(grown, *list, *count * sizeof(PageRange));
    GlobalFree(*list);
  }
  grown[*count] = range;
  *list = grown;
  ++*count;
  return true;
}

// The numbers serve only to be compared for equality in the overlap search.
int KindClass(DWORD kind) { return kind == 0 ? 1 : kind == 4 ? 3 : 2; }

int TrayClass(DWORD tray, const OptionRecord* trays) {
  // Rows are stepped by their own byte size. A zero size or an empty keyword ends the list; the
  // size test also keeps the walk from standing still. A null list leaves every tray in class 1.
  for (const OptionRecord* row = trays; row && row->rowSize && row->keyword[0];
       row = reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize)) {
    if (LONG(tray) != row->id) continue;
    if (lstrcmpiA(row->keyword, "PITray1") == 0 || lstrcmpiA(row->keyword, "PITray2") == 0) return 2;
  }
  return 1;
}

}  // namespace

void PageRange_SetMaxPage(DWORD value) { g_limits.maxPage = value; }
void PageRange_SetMaxCount(DWORD value) { g_limits.maxCount = value; }

int PageRange_CheckChars(LPCWSTR text, LPCWSTR allowed) {
  if (!text || !allowed) return kPageRangeArgument;
  return CheckCharsN(text, Length(text), allowed);
}

int PageRange_CheckNumber(LPCWSTR text) {
  if (!text) return kPageRangeArgument;
  return CheckNumberN(text, Length(text));
}

int ParsePageRanges(LPCWSTR text, DWORD kind, DWORD tray, BOOL single, PageRange** out, DWORD* count) {
  if (!text || !out || !count) return kPageRangeArgument;
  const size_t n = Length(text);
  // An empty text succeeds without writing `out` or `count`, and a failure does not write them
  // either, so the caller sets both beforehand.
  if (n == 0) return kPageRangeOk;
  // The whole text is checked first, so a foreign character anywhere is reported ahead of an empty
  // item or a bad number before it.
  const int chars = CheckCharsN(text, n, kListChars);
  if (chars) return chars;
  PageRange* list = nullptr;
  DWORD listCount = 0;
  int result = kPageRangeOk;
  size_t at = 0;
  while (at < n && result == kPageRangeOk) {
    size_t end = at;
    while (end < n && text[end] != u',') ++end;
    const bool comma = end < n;
    if (comma && single) { result = kPageRangeSingleOnly; break; }
    // Catches a leading or doubled comma. A comma at the very end passes: in "1-3," the next start
    // equals n and the loop ends.
    if (comma && end == at) { result = kPageRangeEmptyItem; break; }
    size_t hyphen = at;
    while (hyphen < end && text[hyphen] != u'-') ++hyphen;
    const bool pair = hyphen < end;
    if (pair && single) { result = kPageRangeSingleOnly; break; }
    const size_t firstLen = hyphen - at;
    result = CheckNumberN(text + at, firstLen);
    DWORD first = result ? 0 : ToNumber(text + at, firstLen);
    DWORD last = first;
    if (!result && pair) {
      result = CheckNumberN(text + hyphen + 1, end - hyphen - 1);
      if (!result) last = ToNumber(text + hyphen + 1, end - hyphen - 1);
    }
    if (result) break;
    if (first > g_limits.maxPage || last > g_limits.maxPage) { result = kPageRangeAboveMax; break; }
    if (first == 0 || last == 0) { result = kPageRangeZero; break; }
    // A range typed backwards is turned round, "12-5" into 5-12, so the records built here have
    // first <= last, which the overlap and page sums rely on.
    if (first > last) std::swap(first, last);
    if (!Append(&list, &listCount, PageRange{first, last, kind, tray, single ? 1u : 0u})) {
      result = kPageRangeNoMemory;
      break;
    }
    at = comma ? end + 1 : n;
  }
  // One bad item discards the records gathered before it; no partial list is handed out.
  if (result) {
    if (list) GlobalFree(list);
    return result;
  }
  *out = list;
  *count = listCount;
  return kPageRangeOk;
}

int ComparePageRanges(const void* a, const void* b) {
  const auto* x = static_cast<const PageRange*>(a);
  const auto* y = static_cast<const PageRange*>(b);
  // Compared rather than subtracted, since the difference of two DWORDs need not fit the int
  // result. Kind and tray take no part, so qsort may leave records with equal pages in either
  // order.
  if (x->first != y->first) return x->first < y->first ? -1 : 1;
  if (x->last != y->last) return x->last < y->last ? -1 : 1;
  return 0;
}

int SortPageRanges(PageRange* list, DWORD count) {
  if (!list || count == 0) return kPageRangeArgument;
  std::qsort(list, count, sizeof(PageRange), ComparePageRanges);
  return kPageRangeOk;
}

int MergePageRanges(PageRange* list, DWORD* count) {
  if (!list || !count) return kPageRangeArgument;
  if (*count < 2) return kPageRangeOk;
  // From the last pair towards the first: a merge never moves a record the
  // walk has still to visit.
  for (DWORD i = *count - 1; i-- > 0;) {
    PageRange& a = list[i];
    const PageRange& b = list[i + 1];
    // Touching ranges join as well: for 1-3 and 4-6, 4 <= 3 + 1 holds and the result is 1-6. The
    // sums are 64-bit so that a last page of 0xFFFFFFFF does not wrap to 0. Only neighbours are
    // compared, so the list must come sorted.
    if (!(ULONGLONG(b.first) <= ULONGLONG(a.last) + 1 && ULONGLONG(a.first) <= ULONGLONG(b.last) + 1)) continue;
    a.first = a.first < b.first ? a.first : b.first;
    a.last = a.last > b.last ? a.last : b.last;
    // Closes the gap over the absorbed record, moving nothing when the pair was the last. The
    // survivor keeps its own kind and tray.
    std::memmove(&list[i + 1], &list[i + 2], (*count - i - 2) * sizeof(PageRange));
    --*count;
    std::memset(&list[*count], 0, sizeof(PageRange));
  }
  return kPageRangeOk;
}

int FindPageRangeOverlapsFor(const PageRange* list, DWORD count, LONG tabPaperSetting, const OptionRecord* trays,
                             PageRange** out, DWORD* outCount) {
  if (!list || !out || !outCount) return kPageRangeArgument;
  // Fewer than two ranges cannot overlap; this return leaves the outputs untouched, unlike the one
  // after the search, which clears them.
  if (count < 2) return kPageRangeOk;
  const bool byClass = tabPaperSetting >= 0 && tabPaperSetting <= 2;
  PageRange* shared = nullptr;
  DWORD sharedCount = 0;
  for (DWORD i = 0; i < count; ++i) {
    for (DWORD j = i + 1; j < count; ++j) {
      const PageRange& a = list[i];
      const PageRange& b = list[j];
      // Both ends are inclusive, so 1-5 and 5-8 overlap on page 5.
      if (!(a.last >= b.first && b.last >= a.first)) continue;
      if (byClass && (KindClass(a.kind) != KindClass(b.kind) || TrayClass(a.tray, trays) != TrayClass(b.tray, trays)))
        continue;
      // The shared part is the higher first and the lower last: 1-10 and 5-20 give 5-10. Kind and
      // tray are taken from the earlier record.
      const PageRange both{a.first > b.first ? a.first : b.first, a.last < b.last ? a.last : b.last, a.kind, a.tray, 0};
      if (!Append(&shared, &sharedCount, both)) {
        if (shared) GlobalFree(shared);
        return kPageRangeNoMemory;
      }
    }
  }
  if (!sharedCount) {
    *out = nullptr;
    *outCount = 0;
    return kPageRangeOk;
  }
  // Several pairs can share the same pages. From 1-5, 3-8 and 4-9 come 3-5, 4-5 and 4-8, which
  // sort and merge into the single range 3-8.
  SortPageRanges(shared, sharedCount);
  MergePageRanges(shared, &sharedCount);
  *out = shared;
  *outCount = sharedCount;
  return kPageRangeOverlap;
}

int FindPageRangeOverlaps(const PageRange* list, DWORD count, PageRange** out, DWORD* outCount) {
  const DeviceDescription* desc = GetDeviceDescription();
  // Without a device description the setting is 0 and the tray list null, so classes are still
  // compared but all trays fall into one.
  return FindPageRangeOverlapsFor(list, count, desc ? desc->PPS_TabPaperSetting : 0, desc ? desc->InTrayList : nullptr,
                                  out, outCount);
}

int CheckPageRangeLists(const PageRange* const* lists, const DWORD* counts, DWORD listCount, PageRange** overlap,
                        DWORD* overlapCount) {
  if (!lists || !counts || !listCount || !overlap || !overlapCount) return kPageRangeArgument;
  ULONGLONG total = 0;
  for (DWORD i = 0; i < listCount; ++i) total += lists[i] ? counts[i] : 0;
  // Checked on the 64-bit sum, before the cast to DWORD below could drop high bits. A null list
  // adds nothing, whatever its count.
  if (total > 0xFFFFFFFull) return kPageRangeNoMemory;
  PageRange* joined = Alloc(DWORD(total));
  if (!joined) return kPageRangeNoMemory;
  DWORD at = 0;
  for (DWORD i = 0; i < listCount; ++i) {
    if (!lists[i]) continue;
    // The work is done on a joined copy, so the callers' lists keep their order.
    std::memcpy(joined + at, lists[i], counts[i] * sizeof(PageRange));
    at += counts[i];
  }
  int result = kPageRangeOk;
  if (at) {
    SortPageRanges(joined, at);
    result = FindPageRangeOverlaps(joined, at, overlap, overlapCount);
  }
  if (result == kPageRangeOk) {
    ULONGLONG pages = 0;
    // Both ends count, so 1-3 and 5 make 3 + 1 = 4 pages. This runs only without an overlap; pages
    // repeated in records of different classes are counted for each record.
    for (DWORD i = 0; i < at; ++i) pages += ULONGLONG(joined[i].last) - joined[i].first + 1;
    if (pages > g_limits.maxCount) result = kPageRangeTooMany;
  }
  GlobalFree(joined);
  return result;
}

int FormatPageRanges(const PageRange* list, DWORD count, LPWSTR* out) {
  if (!list || !count || !out) return kPageRangeArgument;
  std::u16string text;
  for (DWORD i = 0; i < count; ++i) {
    // The longest piece is a comma, two ten-digit numbers and a hyphen, 22 characters, so it fits
    // with its terminator.
    char piece[32];
    const int n = list[i].first == list[i].last
                      ? std::snprintf(piece, sizeof piece, "%s%lu", i ? "," : "", (unsigned long)list[i].first)
                      : std::snprintf(piece, sizeof piece, "%s%lu-%lu", i ? "," : "", (unsigned long)list[i].first,
                                      (unsigned long)list[i].last);
    for (int k = 0; k < n; ++k) text.push_back(char16_t(piece[k]));
  }
  if (text.empty()) return kPageRangeEmptyFormat;
  // The extra zeroed unit is the terminator. The caller owns the block and releases it with
  // PageRange_Free or GlobalFree.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GMEM_ZEROINIT, (text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return kPageRangeNoMemory;
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  *out = copy;
  return kPageRangeOk;
}

int NormalizePageRangeText(const PageRangeText* args) {
  if (!args || !args->buffer || !args->capacity || !args->overlap) return kPageRangeArgument;
  *args->overlap = nullptr;
  PageRange* list = nullptr;
  DWORD count = 0;
  int result = ParsePageRanges(args->buffer, args->kind, args->tray, FALSE, &list, &count);
  // A failed parse has handed out no list, so there is nothing to free here.
  if (result) return result;
  // An empty text parses to no list, and the sort then answers kPageRangeArgument, which becomes
  // the result.
  result = SortPageRanges(list, count);
  if (result == kPageRangeOk) {
    PageRange* shared = nullptr;
    DWORD sharedCount = 0;
    const PageRange* lists[1] = {list};
    result = CheckPageRangeLists(lists, &count, 1, &shared, &sharedCount);
    if (result) {
      if (shared) {
        LPWSTR text = nullptr;
        // If this formatting fails, the overlap text stays null while the result still tells of
        // the overlap. The caller's buffer is unchanged on this branch.
        if (FormatPageRanges(shared, sharedCount, &text) == kPageRangeOk) *args->overlap = text;
        GlobalFree(shared);
      }
    } else {
      // Merging waits until the checks have passed, since it would hide the overlaps they look
      // for. "4-6,1-3" ends as "1-6" in the buffer.
      MergePageRanges(list, &count);
      LPWSTR text = nullptr;
      result = FormatPageRanges(list, count, &text);
      if (result == kPageRangeOk) {
        lstrcpynW(args->buffer, text, int(args->capacity));
        args->buffer[args->capacity - 1] = 0;
        GlobalFree(text);
      }
    }
  }
  if (list) GlobalFree(list);
  return result;
}

void PageRange_Free(void* memory) {
  // Serves the lists and the texts alike, since both come from GlobalAlloc.
  if (memory) GlobalFree(memory);
}
