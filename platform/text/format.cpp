// The formatters: Windows' wsprintf rules over UTF-16 (and 8-bit for
// VlmFormatA), with a capacity that is never exceeded, and the restricted
// substitution used for templates that come from outside.
#include "base/internal.h"

#include <vlmplat/text.h>

#include <string>

namespace vlmplat {
namespace {

// Turns a format string and its arguments into text of either character width, and fills simpler
// templates from arrays. The printf-style calls share one path: they size a Sink to the room less
// its terminator, Format parses the string and fills it, and Emit copies the result out. The
// output is emptied before format or arguments are read, so neither may lie in that buffer. Except
// in wvsprintfW and wsprintfW, a text that does not fit is cut, terminated and reported as -1.
constexpr size_t kWsprintfLimit = 1024;  // units, terminator included

// Text past the limit is dropped and sets cut, which stays set, so a caller can go on putting and
// check once afterwards.
template <typename Ch>
struct Sink {
  std::basic_string<Ch> text;
  size_t limit;  // units that may be kept, terminator excluded
  bool cut = false;
  void Put(Ch c) {
    if (text.size() < limit) text.push_back(c);
    else cut = true;
  }
  void Put(const std::basic_string<Ch>& s) {
    for (Ch c : s) Put(c);
  }
};

// Copies char by char without decoding, so it suits ASCII only: digits, signs and "(null)".
template <typename Ch>
std::basic_string<Ch> Widen(const std::string& ascii) {
  return std::basic_string<Ch>(ascii.begin(), ascii.end());
}

// Text of a string argument in the output's own width.
std::u16string NarrowToWide(const char* s, size_t max) {
  // Stops at max before looking at the next byte, so a string given with a precision needs no
  // terminator.
  size_t n = 0;
  while (n < max && s[n]) ++n;
  // The converter treats a length of 0 as an error, so empty text returns before the two calls
  // that measure and then fill.
  if (n == 0) return std::u16string();
  int units = MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), nullptr, 0);
  std::u16string out(static_cast<size_t>(units > 0 ? units : 0), u'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), out.data(), units);
  return out;
}

std::string WideToNarrow(const char16_t* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  if (n == 0) return std::string();
  int bytes = WideCharToMultiByte(CP_ACP, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, s, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
  return out;
}

// A precision limits both what is read and what is written. One source unit can convert to several
// output units, hence the second cut by substr after a conversion. A null pointer prints "(null)",
// cut the same way: "%.3s" gives "(nu".
template <typename Ch>
std::basic_string<Ch> StringArg(const void* p, bool wide, size_t max) {
  if (!p) return Widen<Ch>("(null)").substr(0, max);
  if constexpr (sizeof(Ch) == 2) {
    if (wide) {
      auto* s = static_cast<const char16_t*>(p);
      size_t n = 0;
      while (n < max && s[n]) ++n;
      return std::u16string(s, n);
    }
    return NarrowToWide(static_cast<const char*>(p), max).substr(0, max);
  } else {
    if (!wide) {
      auto* s = static_cast<const char*>(p);
      size_t n = 0;
      while (n < max && s[n]) ++n;
      return std::string(s, n);
    }
    return WideToNarrow(static_cast<const char16_t*>(p), max).substr(0, max);
  }
}

// Walks the format once, taking arguments in order, so their types must match the conversions: I64
// reads 64 bits, every other integer 32. Returns false if anything was cut.
template <typename Ch>
bool Format(const Ch* fmt, va_list args, Sink<Ch>* out) {
  const bool wideOut = sizeof(Ch) == 2;
  for (const Ch* p = fmt; *p; ++p) {
    if (*p != '%') {
      out->Put(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      out->Put(Ch('%'));
      continue;
    }
    bool left = false, zero = false, alt = false;
    // Flags may come in any order and repeat. With both '-' and '0', the padding code lets '-'
    // win.
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') zero = true;
      else if (*p == '#') alt = true;
      else break;
    }
    size_t width = 0;
    // Further digits are consumed but stop counting once the value reaches 100000, so a width
    // stays below 1000000 and cannot overflow. A '*' is not a width: it falls to the unknown
    // conversions and takes no argument.
    while (*p >= '0' && *p <= '9') {
      if (width < 100000) width = width * 10 + static_cast<size_t>(*p - '0');
      ++p;
    }
    bool hasPrecision = false;
    size_t precision = 0;
    if (*p == '.') {
      hasPrecision = true;
      ++p;
      while (*p >= '0' && *p <= '9') {
        if (precision < 100000) precision = precision * 10 + static_cast<size_t>(*p - '0');
        ++p;
      }
    }
    enum { kNone, kShort, kLong, kI64 } size = kNone;
    if (*p == 'h') size = kShort, ++p;
    else if (*p == 'l') size = kLong, ++p;
    else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') size = kI64, p += 3;
    // A format ending inside a specification, such as "50%", writes nothing for it. Going on would
    // let the loop step past the terminator.
    if (!*p) break;

    std::basic_string<Ch> body, prefix;
    bool numeric = false;
    switch (*p) {
      case 'c':
      case 'C': {
        // %c is a character of the output's width, %C one of the other width;
        // h and l choose 8-bit and wide explicitly.
        int v = va_arg(args, int);
        bool wideArg = (*p == 'c') == wideOut;
        if (size == kShort) wideArg = false;
        if (size == kLong) wideArg = true;
        if (wideArg == wideOut) {
          body.assign(1, static_cast<Ch>(v));
        } else if constexpr (sizeof(Ch) == 2) {
          char c = static_cast<char>(v);
          // NarrowToWide stops at a zero and would return nothing, so a zero character is built
          // directly and still counts as one unit.
          body = c ? NarrowToWide(&c, 1) : std::u16string(1, u'\0');
        } else {
          char16_t c = static_cast<char16_t>(v);
          body = c ? WideToNarrow(&c, 1) : std::string(1, '\0');
        }
        break;
      }
      case 's':
      case 'S': {
        const void* s = va_arg(args, const void*);
        bool wideArg = (*p == 's') == wideOut;
        if (size == kShort) wideArg = false;
        if (size == kLong) wideArg = true;
        body = StringArg<Ch>(s, wideArg, hasPrecision ? precision : static_cast<size_t>(-1));
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        numeric = true;
        bool isSigned = *p == 'd' || *p == 'i';
        uint64_t magnitude;
        bool negative = false;
        if (size == kI64) {
          int64_t v = va_arg(args, int64_t);
          negative = isSigned && v < 0;
          // Negating as unsigned keeps the lowest int64_t defined, since its magnitude does not
          // fit the signed type.
          magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else {
          // The l size changes nothing here. With h only the low 16 bits count: 0xFFFF prints as
          // -1 for %hd and 65535 for %hu.
          uint32_t raw = static_cast<uint32_t>(va_arg(args, int));
          if (size == kShort) raw &= 0xFFFF;
          int32_t v = size == kShort ? static_cast<int16_t>(raw) : static_cast<int32_t>(raw);
          negative = isSigned && v < 0;
          magnitude = isSigned ? (negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : uint64_t(v)) : raw;
        }
        std::string digits;
        const char* set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        unsigned base = (*p == 'x' || *p == 'X') ? 16 : 10;
        // Digits come lowest first and go in at the front. The body runs at least once, so 0
        // prints "0" even with a precision of 0.
        do {
          digits.insert(digits.begin(), set[magnitude % base]);
          magnitude /= base;
        } while (magnitude);
        if (hasPrecision && digits.size() < precision) digits.insert(0, precision - digits.size(), '0');
        if (negative) prefix = Widen<Ch>("-");
        // Cannot overwrite a minus sign, because hexadecimal values are never negative here. Zero
        // gets the prefix too: "%#x" gives "0x0".
        if (alt && base == 16) prefix = Widen<Ch>(*p == 'X' ? "0X" : "0x");
        body = Widen<Ch>(digits);
        break;
      }
      // No argument is taken and width is ignored, so "%5q" gives "q".
      default:
        // An unknown conversion shows its letter, as wsprintf does.
        out->Put(*p);
        continue;
    }
    // Spaces go before the prefix but zeros after it: -42 under "%06d" has length 3 and padding 3,
    // giving "-00042". Strings and characters are padded with spaces even under the '0' flag.
    size_t len = prefix.size() + body.size();
    size_t pad = width > len ? width - len : 0;
    if (!left && !(zero && numeric)) out->Put(std::basic_string<Ch>(pad, Ch(' ')));
    out->Put(prefix);
    if (!left && zero && numeric) out->Put(std::basic_string<Ch>(pad, Ch('0')));
    out->Put(body);
    if (left) out->Put(std::basic_string<Ch>(pad, Ch(' ')));
    if (out->cut) return false;
  }
  return !out->cut;
}

// The Sink's limit is one below the buffer's capacity, so the terminator always has a place. A cut
// text is still written, but returns -1.
template <typename Ch>
int Emit(Ch* out, size_t capacity, const Sink<Ch>& sink, bool complete) {
  sink.text.copy(out, sink.text.size());
  out[sink.text.size()] = 0;
  (void)capacity;
  return complete ? static_cast<int>(sink.text.size()) : -1;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

// There is no capacity argument, so out must have room for up to 1024 units. A longer text is cut
// to 1023 and its length returned as if complete.
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) try {
  if (!out) return 0;
  // Empty until the text is whole: a call that fails leaves an empty text.
  out[0] = 0;
  if (!format) return 0;
  Sink<char16_t> sink{{}, kWsprintfLimit - 1};
  Format(format, args, &sink);
  Emit(out, kWsprintfLimit, sink, true);
  return static_cast<int>(sink.text.size());
} catch (...) {
  return CallFailed<int>(0);
}

int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(out, format, args);
  va_end(args);
  return n;
}

// With capacity 4, formatting 12345 by "%d" leaves "123" and returns -1. A null format gives an
// empty text and 0.
int VlmFormatVW(LPWSTR out, size_t capacity, LPCWSTR format, va_list args) try {
  if (!out || capacity == 0) return -1;
  out[0] = 0;
  if (!format) return 0;
  Sink<char16_t> sink{{}, capacity - 1};
  bool complete = Format(format, args, &sink);
  return Emit(out, capacity, sink, complete);
} catch (...) {
  return CallFailed<int>(-1);
}

int VlmFormatW(LPWSTR out, size_t capacity, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = VlmFormatVW(out, capacity, format, args);
  va_end(args);
  return n;
}

namespace {

// The 8-bit counterpart of VlmFormatVW; here %s takes 8-bit text and %S takes UTF-16.
int FormatNarrow(LPSTR out, size_t capacity, LPCSTR format, va_list args) try {
  if (!out || capacity == 0) return -1;
  out[0] = 0;
  if (!format) return 0;
  Sink<char> sink{{}, capacity - 1};
  bool complete = Format(format, args, &sink);
  return Emit(out, capacity, sink, complete);
} catch (...) {
  return CallFailed<int>(-1);
}

}  // namespace

int VlmFormatA(LPSTR out, size_t capacity, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatNarrow(out, capacity, format, args);
  va_end(args);
  return n;
}

// Inserted texts are not scanned again, so a "%s" inside one stays literal. With the single text
// "A", "%s of %s, 100%%" becomes "A of %s, 100%".
int VlmSubstituteW(LPWSTR out, size_t capacity, LPCWSTR templ, const LPCWSTR* texts, int count) try {
  if (!out || capacity == 0) return -1;
  out[0] = 0;
  Sink<char16_t> sink{{}, capacity - 1};
  int next = 0;
  for (const char16_t* p = templ ? templ : u""; *p; ++p) {
    // Tested before "%s", so "%%s" yields "%s" without using up a text.
    if (p[0] == u'%' && p[1] == u'%') {
      sink.Put(u'%');
      ++p;
    } else if (p[0] == u'%' && p[1] == u's' && texts && next < count) {
      // A null entry writes nothing but still uses its turn, keeping later texts matched to their
      // places.
      if (const char16_t* t = texts[next]) sink.Put(std::u16string(t));
      ++next;
      ++p;
    } else {
      // Anything else, a "%s" beyond the texts given included, stays as it stands.
      sink.Put(*p);
    }
    if (sink.cut) break;
  }
  return Emit(out, capacity, sink, !sink.cut);
} catch (...) {
  return CallFailed<int>(-1);
}

// Values are used in order, one for each accepted conversion; a rejected one uses none.
int VlmSubstituteNumbersW(LPWSTR out, size_t capacity, LPCWSTR templ, const LONG* values, int count) try {
  if (!out || capacity == 0) return -1;
  out[0] = 0;
  Sink<char16_t> sink{{}, capacity - 1};
  int next = 0;
  for (const char16_t* p = templ ? templ : u""; *p && !sink.cut; ++p) {
    if (p[0] == u'%' && p[1] == u'%') {
      sink.Put(u'%');
      ++p;
      continue;
    }
    if (p[0] != u'%' || !values || next >= count) {
      sink.Put(*p);
      continue;
    }
    // Only a plain integer conversion is taken; its spec is rebuilt from the
    // characters checked here, so the formatter never sees outside text.
    const char16_t* q = p + 1;
    while (*q == u'-' || *q == u'0' || *q == u'#') ++q;
    // Leading zeros were already passed as flags, so they do not count. Three digits cap the width
    // at 999, which keeps each result within piece.
    int widthDigits = 0;
    while (*q >= u'0' && *q <= u'9') ++q, ++widthDigits;
    if (*q == u'l') ++q;
    const bool conversion = *q == u'd' || *q == u'i' || *q == u'u' || *q == u'x' || *q == u'X';
    // Only the '%' is written here. The characters after it follow on later turns, so "%.2d" or
    // "%s" comes out unchanged.
    if (!conversion || widthDigits > 3) {
      sink.Put(*p);
      continue;
    }
    std::u16string spec(p, static_cast<size_t>(q - p + 1));
    char16_t piece[1100];
    VlmFormatW(piece, 1100, spec.c_str(), static_cast<int>(values[next++]));
    sink.Put(std::u16string(piece));
    // Leaves p on the conversion letter, and the loop's own step moves past it.
    p = q;
  }
  return Emit(out, capacity, sink, !sink.cut);
} catch (...) {
  return CallFailed<int>(-1);
}
