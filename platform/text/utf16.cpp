// UTF-16 helpers: lengths, copies, comparisons and the conversions the other
// services use between UTF-16 and host (UTF-8) text.
#include "base/internal.h"

#include <vlmplat/text.h>

namespace vlmplat {

// Measures, copies, compares and converts UTF-16 text, with a few 8-bit counterparts. Towards
// UTF-8, ToUtf8 takes code points from NextScalar and writes them with Utf8Form; the other way,
// FromUtf8 decodes the bytes itself and writes with Utf16Form. Caseless UTF-16 comparison rests on
// FoldChar, which maps one unit to one unit, so folding never changes a length.
size_t WLen(LPCWSTR s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Needs *i below n and moves it past what was read. D83D DE00 gives 0x1F600; an unpaired surrogate
// is returned as it is, for the caller to handle.
char32_t NextScalar(const char16_t* s, size_t n, size_t* i) {
  char32_t v = s[(*i)++];
  if (v >= 0xD800 && v <= 0xDBFF && *i < n && s[*i] >= 0xDC00 && s[*i] <= 0xDFFF)
    v = 0x10000 + ((v - 0xD800) << 10) + (s[(*i)++] - 0xDC00);
  return v;
}

// Expects at most 0x10FFFF and writes no terminator. 0x20AC becomes E2 82 AC.
size_t Utf8Form(char32_t v, char out[4]) {
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<char>(0xC0 | (v >> 6));
    out[1] = static_cast<char>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (v >> 12));
    out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (v >> 18));
  out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (v & 0x3F));
  return 4;
}

// For 0x1F600 the remainder is 0xF600, whose upper bits 0x3D and lower bits 0x200 give D83D DE00.
size_t Utf16Form(char32_t v, char16_t out[2]) {
  if (v < 0x10000) {
    out[0] = static_cast<char16_t>(v);
    return 1;
  }
  v -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (v >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  return 2;
}

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t v = NextScalar(s.data(), s.size(), &i);
    // An unpaired surrogate has no valid UTF-8 form, so U+FFFD takes its place.
    if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
    char bytes[4];
    out.append(bytes, Utf8Form(v, bytes));
  }
  return out;
}

std::string ToUtf8(LPCWSTR s) { return s ? ToUtf8(std::u16string(s)) : std::string(); }

// Malformed input never fails: each bad sequence becomes one U+FFFD and decoding goes on.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t n;
    // The smallest value that needs this many bytes; it exposes overlong forms such as C0 80,
    // which decodes to 0.
    char32_t min;
    if (c < 0x80) { cp = c; n = 1; min = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; min = 0x10000; }
    else { out += u'\xFFFD'; ++i; continue; }
    size_t k = 1;
    for (; k < n && i + k < s.size(); ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) break;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (k < n || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\xFFFD';
      // Skips only the bytes that belonged to the sequence. In E2 82 41 the first two become one
      // U+FFFD and 41 is still read as "A".
      i += k;
      continue;
    }
    i += n;
    char16_t units[2];
    out.append(units, Utf16Form(cp, units));
  }
  return out;
}

// Maps to upper case by fixed ranges, without a locale. Characters outside them stay unchanged.
char16_t FoldChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // In these two runs capitals have odd codes, so 0x13A folds to 0x139; elsewhere in the block
    // they are even, so 0x101 folds to 0x100.
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
    if (oddUpper) return (c & 1) ? c : char16_t(c - 1);
    return (c & 1) ? char16_t(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 0x20);
  return c;
}

std::u16string Fold(const std::u16string& s) {
  std::u16string out(s);
  for (auto& c : out) c = FoldChar(c);
  return out;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

// Success returns the length without the terminator, which is below size. A null or short buffer
// is left untouched and returns the units needed with the terminator, so "abc" gives 3 or 4.
DWORD CopyOutOrNeed(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace vlmplat

using namespace vlmplat;

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The first differing unit decides by its mapped value; if none differs, the shorter text comes
// first.
template <typename Ch, typename Map>
int CompareUnits(const Ch* a, size_t an, const Ch* b, size_t bn, Map map) {
  size_t n = an < bn ? an : bn;
  for (size_t i = 0; i < n; ++i) {
    int ca = map(a[i]), cb = map(b[i]);
    if (ca != cb) return Sign(ca - cb);
  }
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

int FoldNarrow(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? u - 0x20 : u;
}

}  // namespace

int lstrlenW(LPCWSTR s) { return static_cast<int>(WLen(s)); }

int lstrlenA(LPCSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// The caller must provide room for src and its terminator, as nothing here limits the copy.
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  size_t i = 0;
  for (; src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// max includes the terminator: 5 copies at most four units. With max of 0 or less dst is not
// written, not even terminated.
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyW(dst + WLen(dst), src);
  return dst;
}

// Null sorts before any string, even an empty one, and equals another null.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareUnits(a, WLen(a), b, WLen(b), [](char16_t c) { return int(c); });
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareUnits(a, WLen(a), b, WLen(b), [](char16_t c) { return int(FoldChar(c)); });
}

// Exactly length units are folded; a zero among them does not end the work.
DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = FoldChar(text[i]);
  return length;
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareUnits(a, size_t(lstrlenA(a)), b, size_t(lstrlenA(b)),
                      [](char c) { return int(static_cast<unsigned char>(c)); });
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareUnits(a, size_t(lstrlenA(a)), b, size_t(lstrlenA(b)), FoldNarrow);
}

// Returns 0 only for failure, so the three orderings are nonzero codes and not a signed
// difference. A length of -1 means zero-terminated; with an explicit length, zeros inside the text
// are compared too.
int CompareStringW(LCID, DWORD flags, LPCWSTR a, int aLen, LPCWSTR b, int bLen) {
  if (!a || !b || aLen < -1 || bLen < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~DWORD(NORM_IGNORECASE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t an = aLen < 0 ? WLen(a) : size_t(aLen);
  size_t bn = bLen < 0 ? WLen(b) : size_t(bLen);
  int r = (flags & NORM_IGNORECASE)
              ? CompareUnits(a, an, b, bn, [](char16_t c) { return int(FoldChar(c)); })
              : CompareUnits(a, an, b, bn, [](char16_t c) { return int(c); });
  return r < 0 ? CSTR_LESS_THAN : (r == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN);
}
