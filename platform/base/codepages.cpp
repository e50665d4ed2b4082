// Code page conversions. Windows-1252 is a table (glibc's CP1252 leaves five
// bytes undefined that Windows maps to the C1 controls) and UTF-8 is coded
// here (the commonest conversion needs no converter modules loaded); every
// other code page goes through glibc's iconv. Bytes that do not decode
// become the code page's default character (U+30FB for 932, U+FFFD otherwise)
// or, with MB_ERR_INVALID_CHARS, fail with ERROR_NO_UNICODE_TRANSLATION.
// Characters without a mapping become the default character ("?" unless the
// caller gives one); no best-fit substitutions are made.
#include "base/internal.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

namespace vlmplat {
namespace {

#define WC_ERR_INVALID_CHARS_ 0x00000080

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool Encode1252(char16_t c, char* out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *out = static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) {
      *out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

// Single bytes of 932 that Windows maps although they are no JIS characters.
bool Cp932Single(unsigned char b, char16_t* out) {
  switch (b) {
    case 0x80: *out = 0x0080; return true;
    case 0xA0: *out = 0xF8F0; return true;
    case 0xFD: *out = 0xF8F1; return true;
    case 0xFE: *out = 0xF8F2; return true;
    case 0xFF: *out = 0xF8F3; return true;
    default: return false;
  }
}

bool IsLead932(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One iconv descriptor per thread, code page and direction.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [key, cd] : map_)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t Get(UINT cp, bool toUnicode) {
    auto key = std::make_pair(cp, toUnicode);
    auto it = map_.find(key);
    if (it == map_.end()) {
      std::string name = cp == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(cp);
      // The slot first: a descriptor is never opened without a place to keep it.
      it = map_.emplace(key, reinterpret_cast<iconv_t>(-1)).first;
      it->second = toUnicode ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
    }
    if (it->second != reinterpret_cast<iconv_t>(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  std::map<std::pair<UINT, bool>, iconv_t> map_;
};

thread_local IconvCache t_iconv;

UINT ResolveCodePage(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP) return GetACP();
  if (cp == CP_OEMCP) return GetACP() == 932 ? 932 : 437;
  return cp;
}

// The symbol code page: bytes from 0x20 stand for the private-use characters
// U+F020 to U+F0FF, the controls for themselves; no other character has a byte.
constexpr UINT kSymbol = 42;

bool Supported(UINT cp) {
  if (cp == 1252 || cp == kSymbol || cp == CP_UTF8) return true;
  if (cp == 1200 || cp == 1201) return false;  // UTF-16 is not a multi-byte code page
  return t_iconv.Get(cp, true) != reinterpret_cast<iconv_t>(-1);
}

char16_t DecodeDefault(UINT cp) { return cp == 932 ? char16_t(0x30FB) : char16_t(0xFFFD); }

// Takes converted text piece by piece: it counts every unit and copies into
// the caller's buffer while room is left, so a conversion needs no memory in
// proportion to its input.
template <typename Unit>
class Sink {
 public:
  Sink(Unit* dst, size_t capacity) : dst_(dst), capacity_(dst ? capacity : 0) {}
  void Put(const Unit* units, size_t n) {
    if (total_ < capacity_) {
      const size_t room = capacity_ - total_;
      std::memcpy(dst_ + total_, units, (n < room ? n : room) * sizeof(Unit));
    }
    total_ += n;
  }
  void Put(Unit unit) { Put(&unit, 1); }
  size_t total() const { return total_; }

 private:
  Unit* dst_;
  size_t capacity_;
  size_t total_ = 0;
};

// The iconv output of one step goes through a buffer of this many bytes.
constexpr size_t kStepBytes = 4096;

// The scalar value of the well-formed UTF-8 sequence at `p` (at most `n`
// bytes) and its length; 0 when the sequence is cut short, overlong, a
// surrogate or beyond U+10FFFF.
size_t Utf8Sequence(const unsigned char* p, size_t n, char32_t* value) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    *value = b;
    return 1;
  }
  size_t length;
  char32_t v, least;
  if (b >= 0xC2 && b <= 0xDF) length = 2, v = b & 0x1F, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) length = 3, v = b & 0x0F, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) length = 4, v = b & 0x07, least = 0x10000;
  else return 0;
  if (n < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *value = v;
  return length;
}

// A byte that starts no well-formed sequence is one U+FFFD (the next byte is
// tried afresh), as the converter's own decoding does.
bool DecodeUtf8(const char* src, size_t n, bool strict, Sink<char16_t>* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  for (size_t i = 0; i < n;) {
    char32_t v = 0;
    const size_t length = Utf8Sequence(p + i, n - i, &v);
    if (length == 0) {
      if (strict) return false;
      out->Put(char16_t(0xFFFD));
      ++i;
      continue;
    }
    char16_t units[2];
    out->Put(units, Utf16Form(v, units));
    i += length;
  }
  return true;
}

// Only an unpaired surrogate has no UTF-8 form; Windows writes U+FFFD for it.
bool EncodeUtf8(const char16_t* src, size_t n, bool strict, Sink<char>* out) {
  for (size_t i = 0; i < n;) {
    char32_t v = NextScalar(src, n, &i);
    if (v >= 0xD800 && v <= 0xDFFF) {
      if (strict) return false;
      v = 0xFFFD;
    }
    char bytes[4];
    out->Put(bytes, Utf8Form(v, bytes));
  }
  return true;
}

// Decodes bytes; false (ERROR_NO_UNICODE_TRANSLATION) only when strict and a
// byte sequence is invalid.
bool Decode(UINT cp, const char* src, size_t n, bool strict, Sink<char16_t>* out) {
  if (cp == CP_UTF8) return DecodeUtf8(src, n, strict, out);
  if (cp == kSymbol) {
    for (size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(src[i]);
      out->Put(b < 0x20 ? char16_t(b) : char16_t(0xF000 + b));
    }
    return true;
  }
  if (cp == 1252) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char b = static_cast<unsigned char>(src[i]);
      out->Put(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return true;
  }
  iconv_t cd = t_iconv.Get(cp, true);
  char16_t buf[kStepBytes / sizeof(char16_t)];
  char* in = const_cast<char*>(src);
  size_t inLeft = n;
  while (inLeft > 0) {
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    int err = errno;
    out->Put(buf, (sizeof buf - outLeft) / sizeof(char16_t));
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    unsigned char b = static_cast<unsigned char>(*in);
    char16_t single;
    size_t skip = 1;
    if (cp == 932 && Cp932Single(b, &single)) {
      out->Put(single);
    } else {
      if (strict) return false;
      // An undefined double-byte pair is one character; a lead byte followed
      // by something that cannot trail it stands alone.
      if (cp == 932 && IsLead932(b) && inLeft >= 2 && static_cast<unsigned char>(in[1]) >= 0x40) skip = 2;
      out->Put(DecodeDefault(cp));
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

// Encodes UTF-16; unmappable characters become `defaultChar` (`defaultLength`
// bytes) and set *usedDefault.
bool Encode(UINT cp, const char16_t* src, size_t n, bool strict, const char* defaultChar, size_t defaultLength,
            bool* usedDefault, Sink<char>* out) {
  if (cp == CP_UTF8) return EncodeUtf8(src, n, strict, out);
  if (cp == kSymbol) {
    for (size_t i = 0; i < n; ++i) {
      const char16_t c = src[i];
      if (c >= 0xF020 && c <= 0xF0FF)
        out->Put(static_cast<char>(c - 0xF000));
      else if (c < 0x20)
        out->Put(static_cast<char>(c));
      else
        return false;
    }
    return true;
  }
  if (cp == 1252) {
    for (size_t i = 0; i < n; ++i) {
      char c;
      if (Encode1252(src[i], &c)) {
        out->Put(c);
      } else {
        out->Put(defaultChar, defaultLength);
        *usedDefault = true;
        if (src[i] >= 0xD800 && src[i] <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
      }
    }
    return true;
  }
  iconv_t cd = t_iconv.Get(cp, false);
  char buf[kStepBytes];
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
  size_t inLeft = n * sizeof(char16_t);
  while (inLeft > 0) {
    char* outp = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    int err = errno;
    out->Put(buf, sizeof buf - outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    char16_t c;
    std::memcpy(&c, in, sizeof c);
    size_t skip = sizeof(char16_t);
    bool pair = c >= 0xD800 && c <= 0xDBFF && inLeft >= 4;
    if (pair) {
      char16_t low;
      std::memcpy(&low, in + 2, sizeof low);
      pair = low >= 0xDC00 && low <= 0xDFFF;
    }
    if (pair) skip = 2 * sizeof(char16_t);
    if (cp == 932 && (c == 0x80 || (c >= 0xF8F0 && c <= 0xF8F3))) {
      out->Put(static_cast<char>(c == 0x80 ? 0x80 : c == 0xF8F0 ? 0xA0 : 0xFC + (c - 0xF8F0)));
    } else {
      out->Put(defaultChar, defaultLength);
      *usedDefault = true;
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) try {
  UINT cp = ResolveCodePage(codePage);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
      (dst && static_cast<const void*>(src) == static_cast<const void*>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~DWORD(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS | 0x2 /*MB_COMPOSITE*/ | 0x4 /*MB_USEGLYPHCHARS*/) ||
      (cp == CP_UTF8 && (flags & ~DWORD(MB_ERR_INVALID_CHARS)))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = srcLen == -1 ? std::char_traits<char>::length(src) + 1 : static_cast<size_t>(srcLen);
  // Windows fills what fits before it fails for a short buffer.
  Sink<char16_t> wide(dst, static_cast<size_t>(dstLen));
  if (!Decode(cp, src, n, flags & MB_ERR_INVALID_CHARS, &wide)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (wide.total() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dstLen == 0) return static_cast<int>(wide.total());
  if (wide.total() > static_cast<size_t>(dstLen)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<int>(wide.total());
} catch (...) {
  return CallFailed(0);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefault) try {
  UINT cp = ResolveCodePage(codePage);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
      (dst && static_cast<const void*>(src) == static_cast<const void*>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8) {
    if (defaultChar || usedDefault) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (flags & ~DWORD(WC_ERR_INVALID_CHARS_)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  }
  if (cp == kSymbol && (defaultChar || usedDefault)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == kSymbol && flags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = srcLen == -1 ? WLen(src) + 1 : static_cast<size_t>(srcLen);
  // The default character is one character of the target code page.
  const bool given = defaultChar && *defaultChar;
  const size_t fallbackLength =
      given && cp == 932 && IsLead932(static_cast<unsigned char>(defaultChar[0])) && defaultChar[1] ? 2 : 1;
  const char* fallback = given ? defaultChar : "?";
  bool used = false;
  Sink<char> bytes(dst, static_cast<size_t>(dstLen));
  if (!Encode(cp, src, n, (flags & WC_ERR_INVALID_CHARS_) != 0, fallback, given ? fallbackLength : 1, &used,
              &bytes)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  if (bytes.total() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dstLen == 0) return static_cast<int>(bytes.total());
  if (bytes.total() > static_cast<size_t>(dstLen)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<int>(bytes.total());
} catch (...) {
  return CallFailed(0);
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) {
  switch (ResolveCodePage(codePage)) {
    case 932: return IsLead932(c) ? TRUE : FALSE;
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }
