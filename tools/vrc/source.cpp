#include "vrc/source.h"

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
        line.tokens.push_back(t);
      } else {
        Token t;
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r') t.text += raw[i++];
        line.tokens.push_back(t);
      }
    }
    if (!line.tokens.empty()) lines->push_back(line);
  }
  return true;
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) cp = c, extra = 0;
    else if ((c >> 5) == 6) cp = c & 0x1F, extra = 1;
    else if ((c >> 4) == 14) cp = c & 0x0F, extra = 2;
    else cp = c & 0x07, extra = 3;
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

}  // namespace vrc
