// Lines and tokens of a description source: locations and errors, the stack of
// open sources with their includes, and the text and number readers that fail
// with the line's location.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vpdc/vpdc.h"
#include "vpdcore/lexer.h"

namespace vpdc {

using vpdcore::Tok;
using vpdcore::Token;

struct Loc {
  std::string file;
  int line = 0;
};

// Thrown by Fail; Compile turns it into its error text.
struct CompileError {
  std::string message;
};

[[noreturn]] void Fail(const Loc& loc, const std::string& what);

// A source text in quotes, with bytes outside printable ASCII as \xHH.
std::string Quote(const std::string& s);

struct Line {
  Loc loc;
  std::string text;
  std::vector<Token> tokens;
  size_t commentStart = 0;  // where a comment begins, or the line's length

  bool Is(size_t i, const char* word) const {
    return i < tokens.size() && tokens[i].kind == Tok::Word && tokens[i].text == word;
  }
  bool IsEq(size_t i) const { return i < tokens.size() && tokens[i].kind == Tok::Eq; }
};

std::string Text8(const Token& t, const Loc& loc);
std::u16string Text16(const Token& t, const Loc& loc);
int64_t Number(const Token& t, const Loc& loc, const std::string& what);

// The sources being read: the main source and the includes open inside it.
// An `include "file"` line opens its file (relative to the including file's
// folder) and is not returned itself.
class Sources {
 public:
  explicit Sources(const Options& options) : options_(options) {}

  void Push(const std::string& text, const std::string& path);
  // The next line of any source, tokenized; false at the end of the main source.
  bool Next(Line& line);
  // The next non-empty line of a block that began at `start`; fails at the end of input.
  Line BodyLine(const Loc& start, const std::string& what);
  // The location of the last line read.
  const Loc& Current() const { return current_; }

 private:
  struct File {
    std::string path;
    std::vector<std::string> lines;
    size_t next = 0;
  };
  void Include(const Line& line);

  const Options& options_;
  std::vector<File> files_;
  Loc current_;
};

// Reads a source from disk, or through the caller's reader when it has one.
bool ReadSource(const Options& options, const std::string& path, std::string& text, std::string& error);

}  // namespace vpdc
