// The covered set as its runs of consecutive values, generated at build time
// from the same code page table as the glyph set of the font library, and
// searched by halving.
#include "text/text_coverage.h"

namespace {

struct CoveredRun {
  WORD first;
  WORD count;
};

constexpr CoveredRun kRuns[] = {
#include "cp932_coverage.inc"
};

}  // namespace

BOOL Text_IsDoubleByteCovered(WORD code) {
  size_t low = 0, high = sizeof kRuns / sizeof kRuns[0];
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (code < kRuns[mid].first) high = mid;
    else if (code >= DWORD(kRuns[mid].first) + kRuns[mid].count) low = mid + 1;
    else return 1;
  }
  return 0;
}
