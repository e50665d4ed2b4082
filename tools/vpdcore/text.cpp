/*
 * Turns the text of a token into 8-bit or UTF-16 strings, and number words into integers. Text8
 * and Text16 share one walk over the token, which sends escapes to one callback and source bytes
 * to another; the callbacks hold the rules in which the two forms differ. The walk stops at the
 * first error, whose message is set by whoever found it. Output decoded before that point stays in
 * `out`, so callers must go by the result.
 */
#include "vpdcore/text.h"

namespace vpdcore {

namespace {

// Gives -1 for a character that is no hexadecimal digit. ParseInteger uses it for decimal too and
// refuses values from the base upwards.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns false so that a caller can set the message and fail in one statement.
bool NulInside(std::string& error) {
  error = "NUL inside a text";
  return false;
}

}  // namespace

// The length is checked before a digit is read, so an escape cut off by the end of the text gives
// -1.
long ReadHex(const std::string& s, size_t i, int digits) {
  if (i + digits > s.size()) return -1;
  long v = 0;
  for (int k = 0; k < digits; ++k) {
    int h = HexValue(s[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// `length` counts the backslash, so \x41 has length 4. A backslash at the very end reads as '\0'
// and gives the unknown escape message with no character after it.
bool ReadEscape(const std::string& s, size_t i, Escape& escape, std::string& error) {
  char e = i + 1 < s.size() ? s[i + 1] : '\0';
  switch (e) {
    case '"': escape = {'c', '"', 2}; return true;
    case '\\': escape = {'c', '\\', 2}; return true;
    case 'n': escape = {'c', '\n', 2}; return true;
    case 't': escape = {'c', '\t', 2}; return true;
    case 'x': {
      long v = ReadHex(s, i + 2, 2);
      if (v < 0) break;
      escape = {'x', static_cast<uint32_t>(v), 4};
      return true;
    }
    case 'u': {
      long v = ReadHex(s, i + 2, 4);
      if (v < 0) break;
      escape = {'u', static_cast<uint32_t>(v), 6};
      return true;
    }
    default:
      error = std::string("unknown escape \\") + (e ? std::string(1, e) : std::string());
      return false;
  }
  error = e == 'x' ? "\\x needs two hexadecimal digits" : "\\u needs four hexadecimal digits";
  return false;
}

// Needs i < s.size(). The bytes E2 82 AC give 2, then 0x82, then 0x20AC, the euro sign. `cp` may
// hold a partial value when the result is 0.
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& cp) {
  // The least code point that needs a sequence of this length, indexed by the length. C0 AF
  // decodes to 0x2F, below 0x80, and is refused as overlong.
  static const char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  if (c < 0x80) { cp = c; return 1; }
  else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
  else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
// give DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

namespace {

// Walks a token's text: `onEscape` takes each escape of a string, `onRaw` the
// source bytes at a position and returns how many it used (0: an error).
template <typename OnEscape, typename OnRaw>
bool Walk(const Token& token, std::string& error, OnEscape onEscape, OnRaw onRaw) {
  const std::string& s = token.text;
  // Each branch moves `i` by what it used, so a backslash that belongs to an escape is not seen
  // twice.
  for (size_t i = 0; i < s.size();) {
    if (token.kind == Tok::String && s[i] == '\\') {
      Escape e;
      if (!ReadEscape(s, i, e, error) || !onEscape(e)) return false;
      i += e.length;
    } else {
      size_t n = onRaw(i);
      if (n == 0) return false;
      i += n;
    }
  }
  return true;
}

}  // namespace

bool Text8(const Token& token, std::string& out, std::string& error) {
  out.clear();
  const std::string& s = token.text;
  auto onEscape = [&](const Escape& e) {
    if (e.kind == 'u') {
      error = "\\u is not allowed in an 8-bit text (use \\xHH)";
      return false;
    }
    if (e.value == 0) return NulInside(error);
    out += static_cast<char>(e.value);
    return true;
  };
  auto onRaw = [&](size_t i) -> size_t {
    if (static_cast<unsigned char>(s[i]) >= 0x80) {
      error = "non-ASCII character in an 8-bit text (use \\xHH)";
      return 0;
    }
    if (s[i] == '\0') {
      NulInside(error);
      return 0;
    }
    out += s[i];
    return 1;
  };
  return Walk(token, error, onEscape, onRaw);
}

bool Text16(const Token& token, std::u16string& out, std::string& error) {
  out.clear();
  const std::string& s = token.text;
  auto onEscape = [&](const Escape& e) {
    if (e.value == 0) return NulInside(error);
    out += static_cast<char16_t>(e.value);
    return true;
  };
  auto onRaw = [&](size_t i) -> size_t {
    char32_t cp;
    size_t n = DecodeUtf8(s, i, cp);
    if (n == 0) {
      error = "invalid UTF-8";
      return 0;
    }
    if (cp == 0) {
      NulInside(error);
      return 0;
    }
    AppendUtf16(out, cp);
    return n;
  };
  return Walk(token, error, onEscape, onRaw);
}

// `value` is set only with Ok. "-0x10" gives -16, while an empty text, a lone sign and "0x" are
// NotNumber.
NumberResult ParseInteger(const std::string& s, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return NumberResult::NotNumber;
  int64_t v = 0;
  bool tooBig = false;
  for (; i < s.size(); ++i) {
    int d = HexValue(s[i]);
    if (d < 0 || d >= base) return NumberResult::NotNumber;
    // Once past the limit, the sum stops growing so that it cannot overflow, but the digits are
    // still checked: a long number with a stray letter is NotNumber, not TooBig.
    if (!tooBig) {
      v = v * base + d;
      if (v > (int64_t(1) << 40)) tooBig = true;
    }
  }
  if (tooBig) return NumberResult::TooBig;
  value = negative ? -v : v;
  return NumberResult::Ok;
}

}  // namespace vpdcore
