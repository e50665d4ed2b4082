// Decoding the texts and numbers of a compiler's source: escapes, UTF-8 to
// UTF-16, 8-bit texts and integers. Errors carry no location; the compiler
// adds "file:line: " in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vpdcore/lexer.h"

namespace vpdcore {

// An escape of a quoted string: the kind ('c' a character, 'x' a byte, 'u' a
// UTF-16 unit), its value and its length in the source.
struct Escape {
  char kind;
  uint32_t value;
  size_t length;
};

// Reads the escape that starts with the backslash at s[i].
bool ReadEscape(const std::string& s, size_t i, Escape& escape, std::string& error);

// Reads `digits` hexadecimal digits at s[i]; -1 when they are not there.
long ReadHex(const std::string& s, size_t i, int digits);

// Decodes the UTF-8 sequence at s[i] into `cp`; returns its length, or 0 when
// it is not well-formed (a bad lead or continuation byte, a cut-off sequence,
// an overlong form, a surrogate, or a code point beyond U+10FFFF).
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& cp);

// Appends `cp` as one UTF-16 unit or a surrogate pair.
void AppendUtf16(std::u16string& out, char32_t cp);

// A text whose terminator is NUL cannot hold one: \x00, \u0000 and a raw NUL
// byte are errors in both forms below.

// An 8-bit text: ASCII, with \xHH for any other byte. Escapes are decoded in
// strings only; a word is taken as written.
bool Text8(const Token& token, std::string& out, std::string& error);

// A UTF-16 text from UTF-8 source, with \xHH and \uHHHH giving one unit each.
bool Text16(const Token& token, std::u16string& out, std::string& error);

enum class NumberResult { NotNumber, Ok, TooBig };

// Decimal or 0x-hexadecimal with an optional sign; magnitudes up to 2^40.
NumberResult ParseInteger(const std::string& s, int64_t& value);

}  // namespace vpdcore
