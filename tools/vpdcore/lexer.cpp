#include "vpdcore/lexer.h"

#include "vpdcore/text.h"

namespace vpdcore {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool Lex(const std::string& s, const LexOptions& options, LexedLine& out, std::string& error) {
  out.tokens.clear();
  out.commentStart = s.size();
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      out.commentStart = i;
      return true;
    } else if (c == '=' && options.equalsIsToken) {
      out.tokens.push_back({Tok::Eq, "=", i, i + 1});
      ++i;
    } else if (c == '"') {
      size_t start = i++;
      size_t content = i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '"') {
          closed = true;
          break;
        }
        if (s[i] == '\\') {
          if (i + 1 >= s.size()) break;
          Escape e;
          if (!ReadEscape(s, i, e, error)) return false;
          i += e.length;
        } else {
          ++i;
        }
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
      out.tokens.push_back({Tok::String, s.substr(content, i - content), start, i + 1});
      ++i;
    } else {
      size_t start = i;
      while (i < s.size() && !IsBlank(s[i]) && s[i] != '#' && !(s[i] == '=' && options.equalsIsToken)) {
        if (s[i] == '"') {
          error = "quote inside a word";
          return false;
        }
        ++i;
      }
      out.tokens.push_back({Tok::Word, s.substr(start, i - start), start, i});
    }
  }
  return true;
}

}  // namespace vpdcore
