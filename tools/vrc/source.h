// The line reader of the resource sources: one statement a line, words
// separated by blanks, "quoted" texts in UTF-8 (escapes \" \\ \n \t), a
// word '#' or '#' before anything but a digit starting a comment ("#5" is an
// ordinal).
#pragma once

#include <vlmplat/wintypes.h>

#include <string>
#include <vector>

namespace vrc {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

// False with a message for an unterminated quote or a bad escape.
bool SplitLines(const std::string& text, std::vector<Line>* lines, std::string* error);

// UTF-16 of a text SplitLines accepted (quoted texts are checked to be UTF-8).
std::u16string Utf16(const std::string& utf8);

}  // namespace vrc
