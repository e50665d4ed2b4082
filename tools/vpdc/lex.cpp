#include "vpdc/lex.h"

#include <cstdio>
#include <filesystem>

#include "vpdcore/source.h"
#include "vpdcore/text.h"

namespace vpdc {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxIncludeDepth = 64;

std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

}  // namespace

void Fail(const Loc& loc, const std::string& what) {
  throw CompileError{loc.file + ":" + std::to_string(loc.line) + ": " + what};
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Text8(const Token& t, const Loc& loc) {
  std::string out, error;
  if (!vpdcore::Text8(t, out, error)) Fail(loc, error);
  return out;
}

std::u16string Text16(const Token& t, const Loc& loc) {
  std::u16string out;
  std::string error;
  if (!vpdcore::Text16(t, out, error)) Fail(loc, error);
  return out;
}

int64_t Number(const Token& t, const Loc& loc, const std::string& what) {
  int64_t v = 0;
  switch (t.kind == Tok::Word ? vpdcore::ParseInteger(t.text, v) : vpdcore::NumberResult::NotNumber) {
    case vpdcore::NumberResult::Ok: return v;
    case vpdcore::NumberResult::TooBig: Fail(loc, "number " + t.text + " is too big for " + what);
    default: Fail(loc, "expected a number for " + what + ", got " + Quote(t.text));
  }
}

bool ReadSource(const Options& options, const std::string& path, std::string& text, std::string& error) {
  return options.readInclude ? options.readInclude(path, text, error) : vpdcore::ReadSourceFile(path, text, error);
}

void Sources::Push(const std::string& text, const std::string& path) {
  if (files_.size() >= kMaxIncludeDepth) Fail(current_, "includes nested too deeply");
  File file;
  file.path = path;
  file.lines = vpdcore::SplitSourceLines(text);
  files_.push_back(std::move(file));
}

void Sources::Include(const Line& line) {
  if (line.tokens.size() != 2 || line.tokens[1].kind == Tok::Eq) Fail(line.loc, "usage: include \"file.vpds\"");
  std::string name = Text8(line.tokens[1], line.loc);
  if (name.empty()) Fail(line.loc, "include needs a file name");
  fs::path base = fs::path(files_.back().path).parent_path();
  std::string path = Normal(fs::path(name).is_absolute() ? name : (base / name).string());
  for (const File& open : files_)
    if (Normal(open.path) == path) Fail(line.loc, "include loop: " + path + " includes itself");
  std::string text, error;
  if (!ReadSource(options_, path, text, error)) Fail(line.loc, error.empty() ? "cannot read " + path : error);
  Push(text, path);
}

bool Sources::Next(Line& line) {
  static const vpdcore::LexOptions kLex{.equalsIsToken = true};
  while (!files_.empty()) {
    File& top = files_.back();
    if (top.next >= top.lines.size()) {
      files_.pop_back();
      continue;
    }
    line = Line{};
    line.loc = {top.path, static_cast<int>(top.next + 1)};
    line.text = top.lines[top.next++];
    current_ = line.loc;
    vpdcore::LexedLine lexed;
    std::string error;
    if (!vpdcore::Lex(line.text, kLex, lexed, error)) Fail(line.loc, error);
    line.tokens = std::move(lexed.tokens);
    line.commentStart = lexed.commentStart;
    if (line.Is(0, "include")) {
      Include(line);
      continue;
    }
    return true;
  }
  return false;
}

Line Sources::BodyLine(const Loc& start, const std::string& what) {
  Line line;
  do {
    if (!Next(line)) Fail(start, what + " has no end");
  } while (line.tokens.empty());
  return line;
}

}  // namespace vpdc
