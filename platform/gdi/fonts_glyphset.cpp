// Engine memory and the glyph sets the engine computes for code-page fonts.
#include <vlmplat/base.h>
#include <vlmplat/gdifont.h>

#include <cstdlib>
#include <cstring>
#include <map>

// Allocates engine memory on the C heap and builds in one such block the table from Unicode
// characters to a code page's byte codes. EngComputeGlyphSet decodes the bytes into a sorted map,
// counts runs of consecutive characters to size the block, then fills it. The run pointers lead
// into that same block, so one EngFreeMem releases everything.
PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG) {
  if (bytes == 0) return nullptr;
  void* memory = (flags & FL_ZERO_MEMORY) ? std::calloc(1, bytes) : std::malloc(bytes);
  if (!memory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return memory;
}

void EngFreeMem(PVOID memory) { std::free(memory); }

FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT first, INT count) {
  if (first < 0 || count <= 0 || first + count > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const UINT page = codePage == 0 ? CP_ACP : UINT(codePage);
  std::map<WCHAR, HGLYPH> glyphs;
  for (INT code = first; code < first + count; ++code) {
    const char byte = char(code);
    WCHAR unicode = 0;
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, &unicode, 1) != 1) {
      if (GetLastError() == ERROR_INVALID_PARAMETER) return nullptr;  // unknown code page
      continue;
    }
    // Codes ascend and emplace keeps the first entry, so the lowest byte wins a shared character.
    glyphs.emplace(unicode, HGLYPH(code));
  }
  ULONG runs = 0;
  WCHAR next = 0;
  for (const auto& [unicode, code] : glyphs) {
    // Without the zero test, a set starting at U+0000 would match the initial next and open no
    // run.
    if (runs == 0 || unicode != next) ++runs;
    next = WCHAR(unicode + 1);
  }
  const size_t head = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * (runs ? runs : 1);
  auto* set = static_cast<FD_GLYPHSET*>(
      EngAllocMem(FL_ZERO_MEMORY, ULONG(head + sizeof(HGLYPH) * glyphs.size()), 0));
  if (!set) return nullptr;
  set->cjThis = ULONG(head);
  set->flAccel = GS_8BIT_HANDLES;
  set->cGlyphsSupported = ULONG(glyphs.size());
  set->cRuns = runs;
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
  WCRUN* run = nullptr;
  for (const auto& [unicode, code] : glyphs) {
    // Must split exactly as the count above did: 0x41, 0x42, 0x44 give runs of 2 and 1.
    if (!run || unicode != WCHAR(run->wcLow + run->cGlyphs)) {
      run = run ? run + 1 : set->awcrun;
      run->wcLow = unicode;
      run->phg = handles;
    }
    ++run->cGlyphs;
    *handles++ = code;
  }
  return set;
}
