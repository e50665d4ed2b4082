/*
 * Turns source text into numbered lines of tokens in one left-to-right pass, and converts token
 * text to UTF-16. Splitting stops at the first bad quoted text and puts its line number into the
 * error; lines finished before it stay in the output. Quoted text is checked as UTF-8 during the
 * split, so the later conversion reports no error of its own.
 */
#include "vrc/source.h"

#include <vlmplat/base.h>

namespace {

bool ValidUtf8(const std::string& s) {
  // MultiByteToWideChar fails on a length of 0, so empty text is accepted before the call.
  return s.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), nullptr, 0) > 0;
}

}  // namespace

namespace vrc {

bool SplitLines(const std::string& text, std::vector<Line>* lines, std::string* error) {
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(at, end - at);
    at = end + 1;
    ++number;
    Line line;
    line.number = number;
    size_t i = 0;
    while (i < raw.size()) {
      const char c = raw[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#' && !(i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9')) {
        break;  // "#5" is an ordinal, "# ..." a comment
      } else if (c == '"') {
        Token t;
        t.quoted = true;
        ++i;
        bool closed = false;
        while (i < raw.size()) {
          char d = raw[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          if (d == '\\') {
            if (i >= raw.size()) break;
            char e = raw[i++];
            if (e == 'n') t.text += '\n';
            else if (e == 't') t.text += '\t';
            else if (e == '"' || e == '\\') t.text += e;
            else {
              *error = std::to_string(number) + ": unknown escape \\" + e;
              return false;
            }
          } else {
            t.text += d;
          }
        }
        if (!closed) {
          *error = std::to_string(number) + ": text without its closing quote";
          return false;
        }
        if (!ValidUtf8(t.text)) {
          *error = std::to_string(number) + ": text that is not UTF-8";
          return false;
        }
        line.tokens.push_back(t);
      } else {
        // A quote or '#' inside a bare word does not end it: a#b is one token.
        Token t;
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r') t.text += raw[i++];
        line.tokens.push_back(t);
      }
    }
    // Blank and comment lines add nothing but were counted, so numbers still match the source.
    if (!line.tokens.empty()) lines->push_back(line);
  }
  return true;
}

std::u16string Utf16(const std::string& s) {
  if (s.empty()) return u"";
  // One unit per byte is room enough: 2 bytes make one unit, 4 bytes make two.
  std::u16string out(s.size(), u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), reinterpret_cast<LPWSTR>(out.data()),
                                    int(out.size()));
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

}  // namespace vrc
