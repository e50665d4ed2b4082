// The tokenizer of the description-file compilers: one source line becomes
// words, quoted strings and (where the language has them) '=' signs.
//
//   - Blanks (space, tab, CR, VT, FF) separate tokens; '#' outside a string
//     starts a comment that runs to the end of the line.
//   - A string runs from '"' to the next unescaped '"' on the same line. Its
//     escapes are \" \\ \n \t \xHH (a byte, or one UTF-16 unit) and \uHHHH (one
//     UTF-16 unit); they are checked here and decoded by text.h.
//   - A word runs to the next blank, '#' (or '=' where that is a token of its
//     own); a '"' inside a word is an error, not the start of a string.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vpdcore {

enum class Tok { Word, String, Eq };

struct Token {
  Tok kind;
  std::string text;  // a word as written, or a string's content with its escapes as written
  size_t begin;      // where the token starts in the line
  size_t end;        // one past its end
};

struct LexOptions {
  bool equalsIsToken = false;  // '=' ends a word and is a token of its own
};

struct LexedLine {
  std::vector<Token> tokens;
  size_t commentStart = 0;  // where a comment begins, or the line's length
};

bool IsBlank(char c);

// Tokenizes one line. False with `error` set (no location) on an unterminated
// string, a bad escape or a quote inside a word.
bool Lex(const std::string& line, const LexOptions& options, LexedLine& out, std::string& error);

}  // namespace vpdcore
