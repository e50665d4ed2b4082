// Job facts for PJL values: text conversions, the user and host names and
// the chapter page list.
#include "pjl_internal.h"
#include "pjl_job_records.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cipher/secure.h"

namespace pjl {

// Turns job texts into narrow strings that fit a caller's buffer and works out which sheets of the
// finished job start or belong to chapters. The wide-text converters all end in Convert, which
// cuts and terminates the result; ToNarrow does the same for 8-bit input and can add line breaks.
// The user and host name getters fetch a wide name and pass it through these converters, with mode
// 1 meaning UTF-8 and other modes the job's code page. The chapter list parses page items, shifts
// them for inserted sheets and prints single page numbers.
UINT CodePage(const PjlJob* job) { return job && job->ansiCodePage ? job->ansiCodePage : GetACP(); }

namespace {

// Counts at most `max` units, so a text without a NUL inside that limit is not read past it. Null
// counts as 0.
DWORD WideLength(const WCHAR* text, DWORD max) {
  DWORD n = 0;
  if (text)
    while (n < max && text[n]) ++n;
  return n;
}

// Converts UTF-16 into `out` (at most capacity - 1 bytes and a NUL). A cut
// never splits a UTF-8 sequence.
BOOL Convert(UINT codePage, const WCHAR* text, int length, char* out, DWORD capacity) {
  if (!out || capacity == 0) return FALSE;
  // Clearing first means that the early returns below leave an empty, terminated string and still
  // report TRUE.
  std::memset(out, 0, capacity);
  if (!text || length <= 0) return TRUE;
  // Three bytes per UTF-16 unit cover UTF-8: a single unit needs at most 3 bytes, and a surrogate
  // pair needs 4 for its two units.
  std::vector<char> work(size_t(length) * 3 + 1);
  int n = WideCharToMultiByte(codePage, 0, text, length, work.data(), int(work.size()), nullptr, nullptr);
  if (n <= 0) return TRUE;
  DWORD keep = DWORD(n) < capacity ? DWORD(n) : capacity - 1;
  // Steps back to the start of the sequence that the cut would split. With bytes C3 A9 and
  // capacity 2, keep starts at 1, work[1] is a continuation byte, and keep drops to 0.
  if (codePage == CP_UTF8 && keep < DWORD(n))
    while (keep > 0 && (BYTE(work[keep]) & 0xC0) == 0x80) --keep;
  std::memcpy(out, work.data(), keep);
  out[keep] = 0;
  SecureZero(work.data(), work.size());
  return TRUE;
}

}  // namespace

// Copies or converts an 8-bit text; `lineBreaks` applies the two-backslash rule.
BOOL ToNarrow(const char* text, BOOL utf8, char* out, DWORD capacity, UINT codePage, bool lineBreaks) {
  if (!out || capacity == 0) return TRUE;
  if (!text) text = "";
  if (utf8) {
    WCHAR wide[512] = {};
    // Reads at most 511 input bytes. A failed conversion gives n = 0 and so an empty output.
    int n = MultiByteToWideChar(codePage, 0, text, int(strnlen(text, 511)), wide, 511);
    PJL_WideToUtf8(wide, n > 0 ? n : 0, out, capacity);
    SecureZero(wide, sizeof wide);
  } else {
    CopyCut(out, capacity, text);
  }
  // Runs on the converted and cut text, in place, because two characters replace two. Three
  // backslashes in a row become CR LF followed by one backslash.
  if (lineBreaks) {
    for (DWORD i = 0; out[i] && out[i + 1]; ++i) {
      if (out[i] == '\\' && out[i + 1] == '\\') {
        out[i] = '\r';
        out[i + 1] = '\n';
        ++i;
      }
    }
  }
  return TRUE;
}

}  // namespace pjl

using namespace pjl;

// Rewrites the text in place. Each step writes one byte and reads one or two, so `out` never
// overtakes `p`.
void PJL_CleanOutsideValue(char* value, BOOL utf8) {
  if (!value) return;
  char* out = value;
  for (const char* p = value; *p; ++p) {
    // Unsigned on purpose: as a signed char, a byte from 0x80 up would be negative, pass the test
    // for below 0x20 and turn into a space.
    const BYTE c = BYTE(*p);
    if (c < 0x20 || c == 0x7F) {
      *out++ = ' ';
    } else if (c == '"') {
      *out++ = '\'';
    } else if (utf8 && c == 0xC2 && BYTE(p[1]) >= 0x80 && BYTE(p[1]) <= 0x9F) {
      // A C1 control (U+0080-U+009F) in its two-byte form: NEL ends a line
      // and CSI starts a terminal sequence on a device that reads UTF-8.
      *out++ = ' ';
      // Skips the second byte of the pair, so two bytes become one space and the text gets
      // shorter.
      ++p;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
}

BOOL PJL_WideToAnsi(const WCHAR* text, int length, char* out, DWORD capacity, UINT codePage) {
  return Convert(codePage, text, length, out, capacity);
}

BOOL PJL_WideToUtf8(const WCHAR* text, int length, char* out, DWORD capacity) {
  return Convert(CP_UTF8, text, length, out, capacity);
}

BOOL PJL_WideToNarrow(const WCHAR* text, BOOL utf8, char* out, DWORD capacity, UINT codePage) {
  // The text must end in a NUL, as the limit here is no real bound. `codePage` matters only when
  // `utf8` is false.
  int length = int(WideLength(text, 0x7FFFFFFF));
  return utf8 ? PJL_WideToUtf8(text, length, out, capacity) : PJL_WideToAnsi(text, length, out, capacity, codePage);
}

BOOL PJL_ToNarrowValue(const char* text, BOOL utf8, char* out, DWORD capacity, UINT codePage) {
  return ToNarrow(text, utf8, out, capacity, codePage, true);
}

BOOL PJL_GetUserName(PjlJob* job, char* out, DWORD capacity, int mode) {
  if (!out || capacity == 0) return TRUE;
  std::memset(out, 0, capacity);
  if (!job) return TRUE;
  WCHAR name[260] = {};
  if (job->getCallingUser) job->getCallingUser(job->identityUser, name, 260);
  name[259] = 0;
  // A job printed by the spooler's own account carries its owner's name.
  static const WCHAR kSystemLower[] = u"system";
  static const WCHAR kSystemUpper[] = u"SYSTEM";
  // The compared sizes include the NUL, so only the whole names "system" and "SYSTEM" match;
  // "System" or "systems" do not.
  if (!name[0] || std::memcmp(name, kSystemLower, sizeof kSystemLower) == 0 ||
      std::memcmp(name, kSystemUpper, sizeof kSystemUpper) == 0) {
    // Cleared so that the account name does not remain when there is no owner callback to replace
    // it.
    std::memset(name, 0, sizeof name);
    if (job->getJobOwner) job->getJobOwner(job->identityUser, job->printer, job->spoolJobId, name, 260);
    name[259] = 0;
  }
  int length = int(WideLength(name, 259));
  if (mode == 1) PJL_WideToUtf8(name, length, out, capacity);
  else PJL_WideToAnsi(name, length, out, capacity, CodePage(job));
  out[capacity - 1] = 0;
  return TRUE;
}

BOOL PJL_GetHostName(const PjlJob* job, char* out, DWORD capacity, int mode) {
  WCHAR name[260] = {};
  // Copies 17 units into a zeroed array of 260, so the name is terminated even if all 17 are in
  // use.
  if (job && job->devDMode) std::memcpy(name, job->devDMode->hostName, 17 * sizeof(WCHAR));
  return PJL_WideToNarrow(name, mode == 1, out, capacity, CodePage(job));
}

// ---- chapter page list --------------------------------------------------------------------------

namespace {

// Page numbers beyond this are ignored: the page table is sized by the
// largest page the user entered.
const LONG kMaxPage = 9999;

// One record per page item: an entry with pages "3,7-9" gives two records sharing the same
// `entry`.
struct PageRecord {
  DWORD kind;
  bool moved;
  bool named;
  DWORD printed;
  DWORD entry;
  DWORD item;
  LONG first, last;          // as written
  LONG workFirst, workLast;  // shifted for inserted sheets
};

// `first` may be larger than `last`: "5-3" is kept as written and later marks no page.
struct Range {
  LONG first, last;
};

// Items "a" or "a-b" separated by commas; empty and malformed items are skipped.
std::vector<Range> ParseItems(const char* text) {
  std::vector<Range> ranges;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    std::string item(p, end);
    // Moves on before the checks below, so that skipping an item cannot repeat it.
    p = *end ? end + 1 : end;
    if (item.empty()) continue;
    size_t dash = item.find('-');
    LONG a = std::atoi(item.c_str());
    LONG b = dash == std::string::npos ? a : std::atoi(item.c_str() + dash + 1);
    // "3-" gives b = 0 and "-5" gives a = -5, so both are dropped here.
    if (a <= 0 || b <= 0 || a > kMaxPage || b > kMaxPage) continue;
    ranges.push_back(Range{a, b});
  }
  return ranges;
}

}  // namespace

void PJL_ChapterPageList(const PjlJob* job, const WCHAR* chapterText, char* out, DWORD capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  if (!chapterText || !chapterText[0]) return;
  char chapter[512];
  PJL_WideToAnsi(chapterText, int(WideLength(chapterText, 511)), chapter, sizeof chapter, CodePage(job));

  // Page records of the inserted sheets.
  std::vector<PageRecord> records;
  DWORD count = 0;
  // Without chapterSource there are no records, and the chapter pages come out unshifted: "5,1-3"
  // gives "1,2,3,5".
  const InterSheetHead* list = job && job->chapterSource ? PJL_InterSheetList(job, &count) : nullptr;
  for (DWORD e = 0; list && e < count; ++e) {
    const InterSheetEntry& entry = PJL_InterSheetEntry(list, e);
    // The page text is read up to its 32nd unit.
    WCHAR pages[33] = {};
    std::memcpy(pages, entry.pages, 32 * sizeof(WCHAR));
    char pagesText[100];
    PJL_WideToAnsi(pages, int(WideLength(pages, 32)), pagesText, sizeof pagesText, CodePage(job));
    const DWORD printed = entry.printed, kind = entry.kind;
    const WCHAR firstNameUnit = entry.name[0];
    bool named = printed != 0 && firstNameUnit != 0;
    DWORD item = 0;
    for (const Range& r : ParseItems(pagesText))
      records.push_back(PageRecord{kind, false, named, printed, e, item++, r.first, r.last, r.first, r.last});
  }
  // Orders by last page, then first page. On equal pages kind 4 comes first and kind 0 last. The
  // shift loops depend on this order, since a record mostly pushes those after it.
  std::stable_sort(records.begin(), records.end(), [](const PageRecord& a, const PageRecord& b) {
    if (a.last != b.last) return a.last < b.last;
    if (a.first != b.first) return a.first < b.first;
    if ((a.kind == 4) != (b.kind == 4)) return a.kind == 4;
    if ((a.kind == 0) != (b.kind == 0)) return b.kind == 0;
    return a.entry < b.entry;
  });
  // Shift the records for the inserted sheets.
  LONG tabSetting = job && job->desc ? job->desc->PPS_TabPaperSetting : 0;
  size_t n = records.size();
  if (tabSetting == 2) {
    for (size_t i = 0; i < n; ++i) {
      PageRecord& r = records[i];
      if (r.kind == 4 && r.printed == 0) {
        --r.workFirst;
        --r.workLast;
      } else if ((r.kind == 0 || r.kind == 4) && r.printed != 0) {
        r.moved = true;
        LONG before = r.workFirst;
        if (r.kind == 0) {
          ++r.workFirst;
          ++r.workLast;
        }
        for (size_t k = i + 1; k < n; ++k) {
          // Uses >=, so records on the same page are pushed too: two printed kind 0 records on
          // page 3 end at 4 and 5.
          if (records[k].workFirst >= before) ++records[k].workFirst;
          if (records[k].workLast >= before) ++records[k].workLast;
        }
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      PageRecord& r = records[i];
      if (r.kind != 0 || !r.named) continue;
      LONG before = r.workFirst;
      ++r.workFirst;
      ++r.workLast;
      r.moved = true;
      for (size_t k = i + 1; k < n; ++k) {
        // Uses >, so a later record on the same page is not pushed: two named kind 0 records on
        // page 3 both end at 4.
        if (records[k].workFirst > before) ++records[k].workFirst;
        if (records[k].workLast > before) ++records[k].workLast;
      }
    }
    for (size_t i = 0; i < n; ++i) {
      PageRecord& r = records[i];
      if (r.kind != 4) continue;
      if (!r.named) {
        --r.workFirst;
        --r.workLast;
        continue;
      }
      r.moved = true;
      // Starts at the first record written with the same first page, so records sorted ahead of
      // this one on that page move as well. The search stops at i at the latest.
      size_t from = 0;
      while (from < n && records[from].first != r.first) ++from;
      for (size_t k = from; k < n; ++k) {
        if (k == i) continue;
        if (records[k].workFirst >= r.workFirst) ++records[k].workFirst;
        if (records[k].workLast >= r.workFirst) ++records[k].workLast;
      }
    }
  }
  // Chapter ranges, moved behind the named inserted sheets.
  std::vector<Range> chapters = ParseItems(chapter);
  std::stable_sort(chapters.begin(), chapters.end(), [](const Range& a, const Range& b) {
    return a.last != b.last ? a.last < b.last : a.first < b.first;
  });
  if (chapters.empty()) return;
  for (const PageRecord& r : records) {
    if ((r.kind != 0 && r.kind != 4) || !r.named) continue;
    for (Range& c : chapters) {
      // A named sheet written for page 3 with kind 0 has workFirst 4, so chapter page 5 becomes 6
      // while page 2 stays.
      if (r.workFirst < c.first) ++c.first;
      if (r.workFirst < c.last) ++c.last;
    }
  }
  LONG lastPage = 0;
  // Both ends count because a reversed range may have its larger number first; the index below
  // must cover it.
  for (const Range& c : chapters) lastPage = std::max(lastPage, std::max(c.first, c.last));
  std::vector<bool> marked(size_t(lastPage) + 1, false);
  for (const Range& c : chapters)
    for (LONG p = c.first; p <= c.last; ++p) marked[size_t(p)] = true;
  // The inserted sheets themselves are taken off the list. The range test is needed because a
  // sheet may lie behind the last chapter page.
  for (const PageRecord& r : records)
    if ((r.kind == 0 || r.kind == 4) && r.named && r.workFirst >= 1 && r.workFirst <= lastPage)
      marked[size_t(r.workFirst)] = false;
  DWORD used = 0;
  for (LONG p = 1; p <= lastPage; ++p) {
    if (!marked[size_t(p)]) continue;
    char number[16];
    int len = snprintf(number, sizeof number, used ? ",%d" : "%d", int(p));
    // Stops before a number that would not fit with its NUL, so the list never ends in half a
    // number. Capacity 4 holds "1,2" and no more.
    if (len <= 0 || used + DWORD(len) + 1 > capacity) break;
    std::memcpy(out + used, number, size_t(len));
    used += DWORD(len);
    out[used] = 0;
  }
}
