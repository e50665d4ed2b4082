#include "vpdc/vpdc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace vpdc {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxIncludeSize = 16u << 20;
constexpr int kMaxIncludeDepth = 64;
constexpr uint32_t kMaxKindSize = 1u << 20;
constexpr uint32_t kEntryHeadersSize = 64;  // entry header (52) and list header (12)
constexpr uint32_t kRangeBlockSize = 48;

// ---- errors -----------------------------------------------------------------------

struct Loc {
  std::string file;
  int line = 0;
};

struct CompileError {
  std::string message;
};

[[noreturn]] void Fail(const Loc& loc, const std::string& what) {
  throw CompileError{loc.file + ":" + std::to_string(loc.line) + ": " + what};
}

// ---- lines and tokens ----------------------------------------------------------------

enum class Tok { Word, String, Eq };

struct Token {
  Tok kind;
  std::string text;  // a word as written, or a string's content with its escapes
  size_t begin;      // position in the line
  size_t end;
};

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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

void Tokenize(Line& line) {
  const std::string& s = line.text;
  size_t i = 0;
  line.commentStart = s.size();
  while (i < s.size()) {
    char c = s[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      line.commentStart = i;
      return;
    } else if (c == '=') {
      line.tokens.push_back({Tok::Eq, "=", i, i + 1});
      ++i;
    } else if (c == '"') {
      size_t start = i++;
      std::string content;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          content += s[i];
          content += s[i + 1];
          i += 2;
        } else if (s[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          content += s[i++];
        }
      }
      if (!closed) Fail(line.loc, "unterminated string");
      line.tokens.push_back({Tok::String, content, start, i});
    } else {
      size_t start = i;
      while (i < s.size() && !IsBlank(s[i]) && s[i] != '"' && s[i] != '=' && s[i] != '#') ++i;
      line.tokens.push_back({Tok::Word, s.substr(start, i - start), start, i});
    }
  }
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

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at s[i]; -1 when they are not there.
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

// An escape of a quoted string: the kind ('c' a character, 'x' a byte, 'u' a
// UTF-16 unit), its value and its length in the source.
struct Escape {
  char kind;
  long value;
  size_t length;
};

Escape ReadEscape(const std::string& s, size_t i, const Loc& loc) {
  char e = i + 1 < s.size() ? s[i + 1] : '\0';
  switch (e) {
    case '"': return {'c', '"', 2};
    case '\\': return {'c', '\\', 2};
    case 'n': return {'c', '\n', 2};
    case 't': return {'c', '\t', 2};
    case 'x': {
      long v = ReadHex(s, i + 2, 2);
      if (v < 0) Fail(loc, "\\x needs two hexadecimal digits");
      return {'x', v, 4};
    }
    case 'u': {
      long v = ReadHex(s, i + 2, 4);
      if (v < 0) Fail(loc, "\\u needs four hexadecimal digits");
      return {'u', v, 6};
    }
    default: Fail(loc, std::string("unknown escape \\") + (e ? std::string(1, e) : std::string()));
  }
}

// An 8-bit text: ASCII, with \xHH for any other byte.
std::string Text8(const Token& t, const Loc& loc) {
  std::string out;
  const std::string& s = t.text;
  for (size_t i = 0; i < s.size();) {
    if (t.kind == Tok::String && s[i] == '\\') {
      Escape e = ReadEscape(s, i, loc);
      if (e.kind == 'u') Fail(loc, "\\u is not allowed in an 8-bit text (use \\xHH)");
      out += static_cast<char>(e.value);
      i += e.length;
    } else {
      if (static_cast<unsigned char>(s[i]) >= 0x80) Fail(loc, "non-ASCII character in an 8-bit text (use \\xHH)");
      out += s[i++];
    }
  }
  return out;
}

// Decodes one UTF-8 character at s[i] into UTF-16 units.
size_t AppendUtf8(const std::string& s, size_t i, std::u16string& out, const Loc& loc) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  char32_t cp;
  size_t n;
  if (c < 0x80) { cp = c; n = 1; }
  else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
  else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
  else Fail(loc, "invalid UTF-8");
  if (i + n > s.size()) Fail(loc, "invalid UTF-8");
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) Fail(loc, "invalid UTF-8");
    cp = (cp << 6) | (cc & 0x3F);
  }
  static const char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail(loc, "invalid UTF-8");
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
  return n;
}

// A UTF-16 text from UTF-8 source, with \xHH and \uHHHH giving one unit each.
std::u16string Text16(const Token& t, const Loc& loc) {
  std::u16string out;
  const std::string& s = t.text;
  for (size_t i = 0; i < s.size();) {
    if (t.kind == Tok::String && s[i] == '\\') {
      Escape e = ReadEscape(s, i, loc);
      out += static_cast<char16_t>(e.value);
      i += e.length;
    } else {
      i += AppendUtf8(s, i, out, loc);
    }
  }
  return out;
}

enum class NumberResult { NotNumber, Ok, TooBig };

// Decimal or 0x-hexadecimal with an optional sign; magnitudes up to 2^40.
NumberResult ParseNumber(const Token& t, int64_t& value) {
  if (t.kind != Tok::Word) return NumberResult::NotNumber;
  const std::string& s = t.text;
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
    if (!tooBig) {
      v = v * base + d;
      if (v > (int64_t(1) << 40)) tooBig = true;
    }
  }
  if (tooBig) return NumberResult::TooBig;
  value = negative ? -v : v;
  return NumberResult::Ok;
}

int64_t Number(const Token& t, const Loc& loc, const std::string& what) {
  int64_t v = 0;
  switch (ParseNumber(t, v)) {
    case NumberResult::Ok: return v;
    case NumberResult::TooBig: Fail(loc, "number " + t.text + " is too big for " + what);
    default: Fail(loc, "expected a number for " + what + ", got " + Quote(t.text));
  }
}

// ---- types, cells and records -----------------------------------------------------------

enum class FType { U8, S8, U16, S16, U32, S32, Char, WChar, Bytes, KeyRef, TextRef, Ref };

struct TypeSpec {
  FType type = FType::U32;
  uint32_t count = 0;  // N of char[N], wchar[N], bytes[N]
  bool sized = true;   // false: char, wchar or bytes without [N] (sized by the value)
};

std::string TypeName(const TypeSpec& t) {
  static const char* kNames[] = {"u8", "s8", "u16", "s16", "u32", "s32", "char", "wchar", "bytes", "keyref", "textref", "ref"};
  std::string name = kNames[static_cast<int>(t.type)];
  if ((t.type == FType::Char || t.type == FType::WChar || t.type == FType::Bytes) && t.sized)
    name += "[" + std::to_string(t.count) + "]";
  return name;
}

TypeSpec ParseType(const Token& t, const Loc& loc, bool allowUnsized) {
  static const std::map<std::string, FType> kFixed = {
      {"u8", FType::U8},   {"s8", FType::S8},          {"u16", FType::U16},         {"s16", FType::S16},
      {"u32", FType::U32}, {"s32", FType::S32},        {"keyref", FType::KeyRef}, {"textref", FType::TextRef},
      {"ref", FType::Ref}};
  static const std::map<std::string, FType> kArrays = {
      {"char", FType::Char}, {"wchar", FType::WChar}, {"bytes", FType::Bytes}};
  if (t.kind != Tok::Word) Fail(loc, "expected a type");
  auto fixed = kFixed.find(t.text);
  if (fixed != kFixed.end()) return {fixed->second, 0, true};
  std::string base = t.text;
  size_t bracket = base.find('[');
  std::string countText;
  if (bracket != std::string::npos) {
    if (base.back() != ']') Fail(loc, "unknown type " + Quote(t.text));
    countText = base.substr(bracket + 1, base.size() - bracket - 2);
    base = base.substr(0, bracket);
  }
  auto array = kArrays.find(base);
  if (array == kArrays.end()) Fail(loc, "unknown type " + Quote(t.text));
  if (bracket == std::string::npos) {
    if (!allowUnsized) Fail(loc, "type " + base + " needs a size ([N])");
    return {array->second, 0, false};
  }
  int64_t n = Number(Token{Tok::Word, countText, 0, 0}, loc, "the size of " + base);
  if (n < 1 || n > kMaxKindSize) Fail(loc, "size of " + Quote(t.text) + " is out of range (1 to " + std::to_string(kMaxKindSize) + ")");
  return {array->second, static_cast<uint32_t>(n), true};
}

// One value to write at an offset.
struct Cell {
  uint32_t offset = 0;
  TypeSpec type;
  int64_t number = 0;
  std::string bytes;     // char and bytes content; pooled 8-bit keyword
  std::u16string units;  // wchar content; pooled UTF-16 text
  bool isRef = false;    // value is @NAME or @NAME.KEY
  std::string ref;
  Loc loc;

  uint32_t Size() const {
    switch (type.type) {
      case FType::U8: case FType::S8: return 1;
      case FType::U16: case FType::S16: return 2;
      case FType::Char: return type.sized ? type.count : static_cast<uint32_t>(bytes.size() + 1);
      case FType::WChar: return type.sized ? type.count * 2 : static_cast<uint32_t>(units.size() * 2 + 2);
      case FType::Bytes: return type.sized ? type.count : static_cast<uint32_t>(bytes.size());
      default: return 4;
    }
  }
};

bool IsRefToken(const Token& t) { return t.kind == Tok::Word && t.text.size() > 1 && t.text[0] == '@'; }

Cell MakeCell(const TypeSpec& type, const Token& value, const Loc& loc, const std::string& what) {
  Cell cell;
  cell.type = type;
  cell.loc = loc;
  auto setRef = [&] {
    cell.isRef = true;
    cell.ref = value.text.substr(1);
  };
  auto checkRange = [&](int64_t lo, int64_t hi) {
    if (cell.number < lo || cell.number > hi)
      Fail(loc, "value " + std::to_string(cell.number) + " does not fit " + what + " (" + TypeName(type) + ")");
  };
  switch (type.type) {
    case FType::U8: cell.number = Number(value, loc, what); checkRange(0, 0xFF); break;
    case FType::S8: cell.number = Number(value, loc, what); checkRange(-0x80, 0x7F); break;
    case FType::U16: cell.number = Number(value, loc, what); checkRange(0, 0xFFFF); break;
    case FType::S16: cell.number = Number(value, loc, what); checkRange(-0x8000, 0x7FFF); break;
    case FType::U32:
    case FType::Ref:
      if (IsRefToken(value)) {
        setRef();
      } else {
        cell.number = Number(value, loc, what);
        checkRange(0, 0xFFFFFFFFll);
      }
      break;
    case FType::S32: cell.number = Number(value, loc, what); checkRange(-0x80000000ll, 0x7FFFFFFF); break;
    case FType::Char:
      cell.bytes = Text8(value, loc);
      if (type.sized && cell.bytes.size() >= type.count)
        Fail(loc, "text of " + std::to_string(cell.bytes.size()) + " bytes does not fit " + what + " (" + TypeName(type) + ")");
      break;
    case FType::WChar:
      cell.units = Text16(value, loc);
      if (type.sized && cell.units.size() >= type.count)
        Fail(loc, "text of " + std::to_string(cell.units.size()) + " units does not fit " + what + " (" + TypeName(type) + ")");
      break;
    case FType::Bytes: {
      if (value.kind != Tok::Word) Fail(loc, "expected hexadecimal digits for " + what);
      const std::string& s = value.text;
      if (s.size() % 2 != 0) Fail(loc, "odd number of hexadecimal digits for " + what);
      for (size_t i = 0; i < s.size(); i += 2) {
        long v = ReadHex(s, i, 2);
        if (v < 0) Fail(loc, "expected hexadecimal digits for " + what + ", got " + Quote(s));
        cell.bytes += static_cast<char>(v);
      }
      if (type.sized && cell.bytes.size() > type.count)
        Fail(loc, std::to_string(cell.bytes.size()) + " bytes do not fit " + what + " (" + TypeName(type) + ")");
      break;
    }
    case FType::KeyRef:
      if (IsRefToken(value)) setRef(); else cell.bytes = Text8(value, loc);
      break;
    case FType::TextRef:
      if (IsRefToken(value)) setRef(); else cell.units = Text16(value, loc);
      break;
  }
  return cell;
}

struct FieldDef {
  std::string name;
  uint32_t offset;
  TypeSpec type;
};

struct Kind {
  std::string name;
  uint32_t size = 0;
  std::vector<FieldDef> fields;
  std::string keyField;  // the field whose value is a row's keyword

  const FieldDef* Find(const std::string& field) const {
    for (const FieldDef& f : fields)
      if (f.name == field) return &f;
    return nullptr;
  }
};

struct Record {
  const Kind* kind = nullptr;
  std::vector<Cell> cells;
  std::string keyword;
  bool hasKeyword = false;
  Loc loc;
  uint32_t offset = 0;
};

void SetField(Record& record, const std::string& name, const Token& value, const Loc& loc) {
  const FieldDef* field = record.kind->Find(name);
  if (!field) Fail(loc, "unknown field " + Quote(name) + " in record kind " + Quote(record.kind->name));
  Cell cell = MakeCell(field->type, value, loc, "field " + Quote(name));
  cell.offset = field->offset;
  record.cells.erase(std::remove_if(record.cells.begin(), record.cells.end(),
                                    [&](const Cell& c) { return c.offset == field->offset && c.type.type == field->type.type; }),
                     record.cells.end());
  if (name == record.kind->keyField && !cell.isRef && field->type.type != FType::TextRef &&
      field->type.type != FType::WChar) {
    record.keyword = (field->type.type == FType::Char || field->type.type == FType::KeyRef) ? cell.bytes : value.text;
    record.hasKeyword = true;
  }
  record.cells.push_back(std::move(cell));
}

// `name=value` pairs from token `from` on.
void SetFields(Record& record, const Line& line, size_t from) {
  for (size_t i = from; i < line.tokens.size(); i += 3) {
    if (line.tokens[i].kind != Tok::Word || !line.IsEq(i + 1))
      Fail(line.loc, "expected name=value, got " + Quote(line.tokens[i].text));
    if (i + 2 >= line.tokens.size() || line.tokens[i + 2].kind == Tok::Eq)
      Fail(line.loc, "missing value for " + Quote(line.tokens[i].text));
    SetField(record, line.tokens[i].text, line.tokens[i + 2], line.loc);
  }
}

// ---- the program --------------------------------------------------------------------

enum class EntryKind { Table64, Table288, Elements, Records, None };

struct Entry {
  std::string name;
  Loc loc;
  uint32_t flags = 0;
  EntryKind kind = EntryKind::None;
  const Kind* rowKind = nullptr;
  bool hasDefault = false;
  std::string defaultKey;
  Loc defaultLoc;
  std::vector<Record> rows;
  std::vector<Cell> body;             // at entry offset + 64 onward
  std::vector<Cell> headerOverrides;  // written over the headers the compiler made
  bool hasBody = false;
  uint64_t bodyEnd = 0;
  // layout
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t indexOffset = 0;
  uint32_t tableOffset = 0;
};

struct Block {
  std::string name;
  Record record;
};

struct Array {
  std::string name;
  const Kind* kind = nullptr;
  std::vector<Record> rows;
  uint32_t offset = 0;
};

struct Strings8 {
  std::string name;
  std::vector<std::string> texts;
  uint32_t offset = 0;
};

enum class NameKind { Entry, Block, Array, Strings };
struct NameRef {
  NameKind kind;
  size_t index;
  int count = 1;  // entries may share a name
};

struct SourceFile {
  std::string path;
  std::vector<std::string> lines;
  size_t next = 0;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool ReadIncludeFromDisk(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "cannot read " + path;
    return false;
  }
  auto size = fs::file_size(path, ec);
  if (ec || size > kMaxIncludeSize) {
    error = ec ? "cannot read " + path : path + " is too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

class Compiler {
 public:
  explicit Compiler(const Options& options) : options_(options) {
    AddBuiltinKinds();
  }

  void Run(const std::string& text, const std::string& path, std::vector<uint8_t>& out) {
    PushSource(text, path);
    Line line;
    while (NextLine(line)) {
      if (line.tokens.empty()) continue;
      if (line.tokens[0].kind != Tok::Word) Fail(line.loc, "expected a statement");
      const std::string& word = line.tokens[0].text;
      if (word == "record") ParseKind(line);
      else if (word == "entry") { NoteLayout(line); ParseEntry(line); }
      else if (word == "block") { NoteLayout(line); ParseBlock(line); }
      else if (word == "array") { NoteLayout(line); ParseArray(line); }
      else if (word == "strings8") { NoteLayout(line); ParseStrings8(line); }
      else if (word == "raw") ParseRaw(line);
      else if (word == "end") Fail(line.loc, "'end' without an open block");
      else Fail(line.loc, "unknown statement " + Quote(word));
    }
    if (haveRaw_) out.assign(raw_.begin(), raw_.end());
    else Layout(out);
  }

 private:
  // ---- sources and includes ----
  void PushSource(const std::string& text, const std::string& path) {
    if (sources_.size() >= kMaxIncludeDepth) Fail(currentLoc_, "includes nested too deeply");
    SourceFile file;
    file.path = path;
    file.lines = SplitLines(text);
    sources_.push_back(std::move(file));
  }

  static std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

  void Include(const Line& line) {
    if (line.tokens.size() != 2 || line.tokens[1].kind == Tok::Eq) Fail(line.loc, "usage: include \"file.vpds\"");
    std::string name = Text8(line.tokens[1], line.loc);
    if (name.empty()) Fail(line.loc, "include needs a file name");
    fs::path base = fs::path(sources_.back().path).parent_path();
    std::string path = Normal(fs::path(name).is_absolute() ? name : (base / name).string());
    for (const SourceFile& open : sources_)
      if (Normal(open.path) == path) Fail(line.loc, "include loop: " + path + " includes itself");
    std::string text, error;
    bool ok = options_.readInclude ? options_.readInclude(path, text, error) : ReadIncludeFromDisk(path, text, error);
    if (!ok) Fail(line.loc, error.empty() ? "cannot read " + path : error);
    PushSource(text, path);
  }

  bool NextLine(Line& line) {
    while (!sources_.empty()) {
      SourceFile& top = sources_.back();
      if (top.next >= top.lines.size()) {
        sources_.pop_back();
        continue;
      }
      line = Line{};
      line.loc = {top.path, static_cast<int>(top.next + 1)};
      line.text = top.lines[top.next++];
      currentLoc_ = line.loc;
      Tokenize(line);
      if (line.Is(0, "include")) {
        Include(line);
        continue;
      }
      return true;
    }
    return false;
  }

  // The next line of a block that began at `start`; fails at the end of input.
  Line BodyLine(const Loc& start, const std::string& what) {
    Line line;
    do {
      if (!NextLine(line)) Fail(start, what + " has no end");
    } while (line.tokens.empty());
    return line;
  }

  void NoteLayout(const Line& line) {
    if (haveRaw_) Fail(line.loc, "a raw source holds only its raw block");
    haveLayout_ = true;
  }

  // ---- record kinds ----
  void AddBuiltinKinds() {
    auto add = [&](const std::string& name, uint32_t size, std::vector<FieldDef> fields) {
      auto kind = std::make_unique<Kind>();
      kind->name = name;
      kind->size = size;
      kind->fields = std::move(fields);
      kind->keyField = "key";
      kinds_[name] = std::move(kind);
    };
    add("element", 16, {{"key", 0, {FType::KeyRef}}, {"text", 8, {FType::TextRef}}, {"next", 12, {FType::Ref}}});
    add("kv64", 64, {{"key", 0, {FType::Char, 32}}, {"value", 32, {FType::Char, 32}}});
    add("kv288", 288, {{"key", 0, {FType::Char, 32}}, {"value", 32, {FType::Char, 256}}});
  }

  const Kind* FindKind(const Line& line, size_t i) {
    if (i >= line.tokens.size() || line.tokens[i].kind != Tok::Word) Fail(line.loc, "expected a record kind");
    auto it = kinds_.find(line.tokens[i].text);
    if (it == kinds_.end()) Fail(line.loc, "unknown record kind " + Quote(line.tokens[i].text));
    return it->second.get();
  }

  std::string NameAt(const Line& line, size_t i, const std::string& what) {
    if (i >= line.tokens.size() || line.tokens[i].kind == Tok::Eq) Fail(line.loc, what + " needs a name");
    std::string name = Text8(line.tokens[i], line.loc);
    if (name.empty()) Fail(line.loc, what + " needs a name");
    return name;
  }

  void ParseKind(const Line& head) {
    std::string name = NameAt(head, 1, "record");
    if (head.tokens.size() != 3) Fail(head.loc, "usage: record NAME SIZE");
    if (kinds_.count(name)) Fail(head.loc, "record kind " + Quote(name) + " is already declared");
    int64_t size = Number(head.tokens[2], head.loc, "the size of record kind " + Quote(name));
    if (size < 1 || size > kMaxKindSize) Fail(head.loc, "size of record kind " + Quote(name) + " is out of range");
    auto kind = std::make_unique<Kind>();
    kind->name = name;
    kind->size = static_cast<uint32_t>(size);
    for (;;) {
      Line line = BodyLine(head.loc, "record kind " + Quote(name));
      if (line.Is(0, "end") && line.tokens.size() == 1) break;
      if (line.tokens.size() != 3 || line.tokens[0].kind != Tok::Word)
        Fail(line.loc, "expected a field: NAME OFFSET TYPE");
      FieldDef field;
      field.name = line.tokens[0].text;
      if (kind->Find(field.name)) Fail(line.loc, "field " + Quote(field.name) + " is declared twice");
      int64_t offset = Number(line.tokens[1], line.loc, "the offset of field " + Quote(field.name));
      field.type = ParseType(line.tokens[2], line.loc, false);
      Cell probe;
      probe.type = field.type;
      if (offset < 0 || offset + probe.Size() > kind->size)
        Fail(line.loc, "field " + Quote(field.name) + " does not fit in record kind " + Quote(name) + " (" +
                           std::to_string(kind->size) + " bytes)");
      field.offset = static_cast<uint32_t>(offset);
      kind->fields.push_back(field);
    }
    if (kind->Find("key")) {
      kind->keyField = "key";
    } else {
      for (const FieldDef& f : kind->fields)
        if (f.type.type == FType::KeyRef) {
          kind->keyField = f.name;
          break;
        }
    }
    kinds_[name] = std::move(kind);
  }

  // ---- names ----
  void DeclareName(const Line& line, const std::string& name, NameKind kind, size_t index) {
    auto it = names_.find(name);
    if (it != names_.end()) {
      if (kind == NameKind::Entry && it->second.kind == NameKind::Entry) {
        ++it->second.count;
        return;
      }
      Fail(line.loc, "name " + Quote(name) + " is already used");
    }
    names_[name] = NameRef{kind, index};
  }

  // ---- entries ----
  void ParseEntry(const Line& head) {
    Entry entry;
    entry.name = NameAt(head, 1, "entry");
    entry.loc = head.loc;
    if (entry.name.size() >= 32) Fail(head.loc, "entry name " + Quote(entry.name) + " is longer than 31 characters");
    bool haveKind = false;
    for (size_t i = 2; i < head.tokens.size();) {
      const Token& t = head.tokens[i];
      if (t.kind == Tok::Word && head.IsEq(i + 1)) {
        if (i + 2 >= head.tokens.size()) Fail(head.loc, "missing value for " + Quote(t.text));
        const Token& value = head.tokens[i + 2];
        if (t.text == "flags") {
          int64_t flags = Number(value, head.loc, "flags");
          if (flags < 0 || flags > 0xFFFFFFFFll) Fail(head.loc, "flags " + value.text + " do not fit 32 bits");
          entry.flags = static_cast<uint32_t>(flags);
        } else if (t.text == "default") {
          entry.hasDefault = true;
          entry.defaultKey = Text8(value, head.loc);
          entry.defaultLoc = head.loc;
        } else {
          Fail(head.loc, "unknown entry option " + Quote(t.text));
        }
        i += 3;
        continue;
      }
      if (t.kind != Tok::Word || haveKind) Fail(head.loc, "unexpected " + Quote(t.text) + " in entry line");
      haveKind = true;
      if (t.text == "table64") { entry.kind = EntryKind::Table64; entry.rowKind = kinds_["kv64"].get(); }
      else if (t.text == "table288") { entry.kind = EntryKind::Table288; entry.rowKind = kinds_["kv288"].get(); }
      else if (t.text == "elements") { entry.kind = EntryKind::Elements; entry.rowKind = kinds_["element"].get(); }
      else if (t.text == "none") entry.kind = EntryKind::None;
      else if (t.text == "records") {
        entry.kind = EntryKind::Records;
        entry.rowKind = FindKind(head, i + 1);
        ++i;
      } else {
        Fail(head.loc, "unknown entry kind " + Quote(t.text) + " (table64, table288, elements, records KIND, none)");
      }
      ++i;
    }
    if (!haveKind) Fail(head.loc, "entry " + Quote(entry.name) + " needs a kind (table64, table288, elements, records KIND, none)");

    for (;;) {
      Line line = BodyLine(head.loc, "entry " + Quote(entry.name));
      if (line.Is(0, "end") && line.tokens.size() == 1) break;
      bool isTable = entry.kind == EntryKind::Table64 || entry.kind == EntryKind::Table288;
      if (isTable && line.IsEq(1)) {
        entry.rows.push_back(TableRow(line, entry));
      } else if (line.Is(0, "range")) {
        ParseRange(line, entry);
      } else if (line.Is(0, "at")) {
        ParseEntryAt(line, entry);
      } else if (entry.kind == EntryKind::Elements) {
        entry.rows.push_back(ElementRow(line, entry));
      } else if (entry.kind == EntryKind::Records && line.Is(0, "row")) {
        Record record;
        record.kind = entry.rowKind;
        record.loc = line.loc;
        SetFields(record, line, 1);
        entry.rows.push_back(std::move(record));
      } else if (entry.kind == EntryKind::Records && line.IsEq(1)) {
        if (entry.rows.empty()) Fail(line.loc, "field outside a row (start one with 'row')");
        SetFields(entry.rows.back(), line, 0);
      } else {
        Fail(line.loc, "unexpected " + Quote(line.tokens[0].text) + " in entry " + Quote(entry.name));
      }
    }
    DeclareName(head, entry.name, NameKind::Entry, entries_.size());
    entries_.push_back(std::move(entry));
  }

  Record TableRow(const Line& line, const Entry& entry) {
    uint32_t valueSize = entry.kind == EntryKind::Table64 ? 32 : 256;
    Record record;
    record.kind = entry.rowKind;
    record.loc = line.loc;
    if (line.tokens[0].kind == Tok::Eq) Fail(line.loc, "row needs a key");
    std::string key = Text8(line.tokens[0], line.loc);
    if (key.size() >= 32) Fail(line.loc, "key " + Quote(key) + " does not fit (char[32])");
    std::string value;
    size_t rest = line.tokens[1].end;
    std::string raw = line.text.substr(rest, line.commentStart - rest);
    size_t b = raw.find_first_not_of(" \t\r\v\f");
    if (b != std::string::npos) {
      if (raw[b] == '"') {
        if (line.tokens.size() != 3) Fail(line.loc, "text after the quoted value");
        value = Text8(line.tokens[2], line.loc);
      } else {
        size_t e = raw.find_last_not_of(" \t\r\v\f");
        value = Text8(Token{Tok::Word, raw.substr(b, e - b + 1), 0, 0}, line.loc);
      }
    }
    if (value.size() >= valueSize)
      Fail(line.loc, "value of " + Quote(key) + " does not fit (char[" + std::to_string(valueSize) + "])");
    Cell keyCell;
    keyCell.type = {FType::Char, 32};
    keyCell.bytes = key;
    keyCell.loc = line.loc;
    Cell valueCell;
    valueCell.type = {FType::Char, valueSize};
    valueCell.offset = 32;
    valueCell.bytes = value;
    valueCell.loc = line.loc;
    record.cells = {keyCell, valueCell};
    record.keyword = key;
    record.hasKeyword = true;
    return record;
  }

  Record ElementRow(const Line& line, const Entry& entry) {
    if (line.tokens.size() > 2 || line.IsEq(0) || line.IsEq(1))
      Fail(line.loc, "expected KEYWORD \"Display text\" in entry " + Quote(entry.name));
    Record record;
    record.kind = entry.rowKind;
    record.loc = line.loc;
    Cell key;
    key.type = {FType::KeyRef};
    key.bytes = Text8(line.tokens[0], line.loc);
    key.loc = line.loc;
    record.keyword = key.bytes;
    record.hasKeyword = true;
    record.cells.push_back(key);
    if (line.tokens.size() == 2) {
      Cell text;
      text.type = {FType::TextRef};
      text.offset = 8;
      text.units = Text16(line.tokens[1], line.loc);
      text.loc = line.loc;
      record.cells.push_back(text);
    }
    return record;
  }

  void AddBody(Entry& entry, Cell cell) {
    entry.hasBody = true;
    entry.bodyEnd = std::max<uint64_t>(entry.bodyEnd, uint64_t(cell.offset) + cell.Size());
    if (entry.bodyEnd > options_.maxOutputSize) Fail(cell.loc, "entry body is too large");
    entry.body.push_back(std::move(cell));
  }

  void ParseRange(const Line& line, Entry& entry) {
    entry.hasBody = true;
    entry.bodyEnd = std::max<uint64_t>(entry.bodyEnd, kEntryHeadersSize + kRangeBlockSize);
    if (line.tokens.size() == 1) return;
    for (size_t i = 1; i < line.tokens.size(); i += 3) {
      const Token& name = line.tokens[i];
      if (name.kind != Tok::Word || !line.IsEq(i + 1) || i + 2 >= line.tokens.size())
        Fail(line.loc, "expected name=value in range line");
      const Token& value = line.tokens[i + 2];
      static const std::map<std::string, uint32_t> kSingle = {
          {"min", 100}, {"max", 104}, {"default", 108}, {"firstLow", 64}, {"firstHigh", 68}};
      static const std::map<std::string, uint32_t> kSets = {{"set1", 64}, {"set2", 76}, {"set3", 88}};
      auto single = kSingle.find(name.text);
      if (single != kSingle.end()) {
        Cell cell = MakeCell({FType::S32}, value, line.loc, "range " + name.text);
        cell.offset = single->second;
        AddBody(entry, cell);
        continue;
      }
      auto set = kSets.find(name.text);
      if (set == kSets.end())
        Fail(line.loc, "unknown range value " + Quote(name.text) + " (min, max, default, firstLow, firstHigh, set1, set2, set3)");
      if (value.kind != Tok::Word) Fail(line.loc, name.text + " needs three numbers a,b,c");
      std::vector<std::string> parts;
      std::stringstream ss(value.text);
      std::string part;
      while (std::getline(ss, part, ',')) parts.push_back(part);
      if (parts.size() != 3 || value.text.back() == ',') Fail(line.loc, name.text + " needs three numbers a,b,c");
      for (size_t k = 0; k < 3; ++k) {
        Cell cell;
        cell.type = {FType::S32};
        cell.loc = line.loc;
        cell.number = Number(Token{Tok::Word, parts[k], 0, 0}, line.loc, name.text);
        if (cell.number < -0x80000000ll || cell.number > 0xFFFFFFFFll)
          Fail(line.loc, "value " + parts[k] + " does not fit " + name.text + " (32 bits)");
        cell.offset = set->second + static_cast<uint32_t>(k) * 4;
        AddBody(entry, cell);
      }
    }
  }

  // `at OFFSET TYPE VALUE`: offsets from 64 on lie in the body; lower ones
  // overwrite the headers the compiler made (for broken files in tests).
  Cell ParseAt(const Line& line, bool allowPooled) {
    if (line.tokens.size() != 4) Fail(line.loc, "usage: at OFFSET TYPE VALUE");
    int64_t offset = Number(line.tokens[1], line.loc, "the offset");
    if (offset < 0 || offset >= options_.maxOutputSize) Fail(line.loc, "offset " + line.tokens[1].text + " is out of range");
    TypeSpec type = ParseType(line.tokens[2], line.loc, true);
    if (!allowPooled && (type.type == FType::KeyRef || type.type == FType::TextRef))
      Fail(line.loc, TypeName(type) + " is not available in raw sources");
    Cell cell = MakeCell(type, line.tokens[3], line.loc, "the value");
    cell.offset = static_cast<uint32_t>(offset);
    return cell;
  }

  void ParseEntryAt(const Line& line, Entry& entry) {
    Cell cell = ParseAt(line, true);
    if (cell.offset >= kEntryHeadersSize) {
      AddBody(entry, cell);
    } else {
      if (cell.offset + cell.Size() > kEntryHeadersSize)
        Fail(line.loc, "a value at " + std::to_string(cell.offset) + " crosses from the headers into the body");
      entry.headerOverrides.push_back(cell);
    }
  }

  // ---- blocks, arrays, strings ----
  void ParseBlock(const Line& head) {
    Block block;
    block.name = NameAt(head, 1, "block");
    block.record.kind = FindKind(head, 2);
    block.record.loc = head.loc;
    SetFields(block.record, head, 3);
    for (;;) {
      Line line = BodyLine(head.loc, "block " + Quote(block.name));
      if (line.Is(0, "end") && line.tokens.size() == 1) break;
      SetFields(block.record, line, 0);
    }
    DeclareName(head, block.name, NameKind::Block, blocks_.size());
    blocks_.push_back(std::move(block));
  }

  void ParseArray(const Line& head) {
    Array array;
    array.name = NameAt(head, 1, "array");
    array.kind = FindKind(head, 2);
    if (head.tokens.size() > 3) Fail(head.loc, "usage: array NAME KIND");
    for (;;) {
      Line line = BodyLine(head.loc, "array " + Quote(array.name));
      if (line.Is(0, "end") && line.tokens.size() == 1) break;
      if (line.Is(0, "row") && !line.IsEq(1)) {
        Record record;
        record.kind = array.kind;
        record.loc = line.loc;
        SetFields(record, line, 1);
        array.rows.push_back(std::move(record));
      } else {
        if (array.rows.empty()) Fail(line.loc, "field outside a row (start one with 'row')");
        SetFields(array.rows.back(), line, 0);
      }
    }
    DeclareName(head, array.name, NameKind::Array, arrays_.size());
    arrays_.push_back(std::move(array));
  }

  void ParseStrings8(const Line& head) {
    Strings8 strings;
    strings.name = NameAt(head, 1, "strings8");
    for (size_t i = 2; i < head.tokens.size(); ++i) {
      if (head.tokens[i].kind == Tok::Eq) Fail(head.loc, "unexpected '=' in strings8");
      strings.texts.push_back(Text8(head.tokens[i], head.loc));
    }
    DeclareName(head, strings.name, NameKind::Strings, strings8_.size());
    strings8_.push_back(std::move(strings));
  }

  // ---- raw files ----
  void ParseRaw(const Line& head) {
    if (haveLayout_ || haveRaw_) Fail(head.loc, "a raw source holds only one raw block and nothing else");
    if (head.tokens.size() != 1) Fail(head.loc, "usage: raw");
    haveRaw_ = true;
    for (;;) {
      Line line = BodyLine(head.loc, "raw block");
      if (line.Is(0, "end") && line.tokens.size() == 1) break;
      if (line.Is(0, "pad")) {
        if (line.tokens.size() != 2) Fail(line.loc, "usage: pad N");
        int64_t n = Number(line.tokens[1], line.loc, "pad");
        if (n < 0 || raw_.size() + n > options_.maxOutputSize) Fail(line.loc, "pad " + line.tokens[1].text + " is out of range");
        raw_.resize(raw_.size() + n, 0);
      } else if (line.Is(0, "at")) {
        Cell cell = ParseAt(line, false);
        WriteRaw(cell, cell.offset);
      } else {
        if (line.tokens.size() != 2) Fail(line.loc, "expected TYPE VALUE, pad N or at OFFSET TYPE VALUE");
        TypeSpec type = ParseType(line.tokens[0], line.loc, true);
        if (type.type == FType::KeyRef || type.type == FType::TextRef)
          Fail(line.loc, TypeName(type) + " is not available in raw sources");
        Cell cell = MakeCell(type, line.tokens[1], line.loc, "the value");
        WriteRaw(cell, raw_.size());
      }
    }
  }

  void WriteRaw(const Cell& cell, uint64_t offset) {
    if (cell.isRef) Fail(cell.loc, "names are not available in raw sources");
    uint64_t end = offset + cell.Size();
    if (end > options_.maxOutputSize) Fail(cell.loc, "the file would be larger than " + std::to_string(options_.maxOutputSize) + " bytes");
    if (raw_.size() < end) raw_.resize(end, 0);
    WriteCell(raw_, cell, static_cast<uint32_t>(offset));
  }

  // ---- layout and output ----
  uint64_t Align(uint64_t pos, uint64_t to) { return (pos + to - 1) / to * to; }

  void Grow(uint64_t& pos, uint64_t by, const Loc& loc) {
    pos += by;
    if (pos > options_.maxOutputSize)
      Fail(loc, "the file would be larger than " + std::to_string(options_.maxOutputSize) + " bytes");
  }

  void PoolCells(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      if (c.isRef) continue;
      if (c.type.type == FType::KeyRef && !pool8_.count(c.bytes)) {
        pool8_[c.bytes] = 0;
        pool8Order_.push_back(c.bytes);
      }
      if (c.type.type == FType::TextRef && !pool16_.count(c.units)) {
        pool16_[c.units] = 0;
        pool16Order_.push_back(c.units);
      }
    }
  }

  // Keyref/textref cells of a record that were given no value point nowhere (0),
  // and so do unwritten ones: only cells with a value take part in the pools.
  void PoolRecords(const std::vector<Record>& records) {
    for (const Record& r : records) PoolCells(r.cells);
  }

  void LayoutRecords(std::vector<Record>& rows, uint64_t& pos, const Loc& loc, bool alignEach) {
    for (Record& r : rows) {
      if (alignEach) pos = Align(pos, 4);
      r.offset = static_cast<uint32_t>(pos);
      Grow(pos, r.kind->size, r.loc.file.empty() ? loc : r.loc);
    }
  }

  void Layout(std::vector<uint8_t>& out) {
    Loc endLoc = currentLoc_;
    uint64_t pos = 8;
    for (Entry& e : entries_) {
      uint64_t size = kEntryHeadersSize;
      if (e.hasBody) size += std::max<uint64_t>(kRangeBlockSize, e.bodyEnd - kEntryHeadersSize);
      e.offset = static_cast<uint32_t>(pos);
      Grow(pos, size, e.loc);
      e.size = static_cast<uint32_t>(size);
    }
    entriesEnd_ = static_cast<uint32_t>(pos);
    for (Entry& e : entries_) {
      switch (e.kind) {
        case EntryKind::Table64:
        case EntryKind::Table288:
          pos = Align(pos, 4);
          e.indexOffset = static_cast<uint32_t>(pos);
          Grow(pos, 4, e.loc);
          e.tableOffset = static_cast<uint32_t>(pos);
          Grow(pos, 12, e.loc);
          LayoutRecords(e.rows, pos, e.loc, false);
          break;
        case EntryKind::Elements:
        case EntryKind::Records:
          if (e.rows.empty()) break;
          pos = Align(pos, 4);
          e.indexOffset = static_cast<uint32_t>(pos);
          Grow(pos, 4 * uint64_t(e.rows.size()), e.loc);
          LayoutRecords(e.rows, pos, e.loc, true);
          break;
        case EntryKind::None:
          break;
      }
      PoolRecords(e.rows);
      PoolCells(e.body);
      PoolCells(e.headerOverrides);
    }
    for (Block& b : blocks_) {
      pos = Align(pos, 4);
      b.record.offset = static_cast<uint32_t>(pos);
      Grow(pos, b.record.kind->size, b.record.loc);
      PoolCells(b.record.cells);
    }
    for (Array& a : arrays_) {
      pos = Align(pos, 4);
      a.offset = static_cast<uint32_t>(pos);
      LayoutRecords(a.rows, pos, endLoc, false);
      PoolRecords(a.rows);
    }
    for (Strings8& s : strings8_) {
      s.offset = static_cast<uint32_t>(pos);
      for (const std::string& t : s.texts) Grow(pos, t.size() + 1, endLoc);
    }
    for (const std::string& s : pool8Order_) {
      pool8_[s] = static_cast<uint32_t>(pos);
      Grow(pos, s.size() + 1, endLoc);
    }
    pos = Align(pos, 2);
    for (const std::u16string& s : pool16Order_) {
      pool16_[s] = static_cast<uint32_t>(pos);
      Grow(pos, (s.size() + 1) * 2, endLoc);
    }

    out.assign(pos, 0);
    Put32(out, 4, entriesEnd_);
    for (size_t i = 0; i < entries_.size(); ++i) WriteEntry(out, i);
    for (const Block& b : blocks_) WriteRecord(out, b.record);
    for (const Array& a : arrays_)
      for (const Record& r : a.rows) WriteRecord(out, r);
    for (const Strings8& s : strings8_) {
      uint32_t at = s.offset;
      for (const std::string& t : s.texts) {
        memcpy(out.data() + at, t.data(), t.size());
        at += static_cast<uint32_t>(t.size() + 1);
      }
    }
    for (const auto& [s, at] : pool8_) memcpy(out.data() + at, s.data(), s.size());
    for (const auto& [s, at] : pool16_)
      for (size_t k = 0; k < s.size(); ++k) Put16(out, at + static_cast<uint32_t>(k * 2), s[k]);
  }

  void WriteEntry(std::vector<uint8_t>& out, size_t i) {
    Entry& e = entries_[i];
    memcpy(out.data() + e.offset, e.name.data(), e.name.size());
    if (e.kind == EntryKind::Elements && !e.rows.empty()) Put32(out, e.offset + 32, e.rows[0].offset);
    Put32(out, e.offset + 44, e.flags);
    Put32(out, e.offset + 48, i + 1 < entries_.size() ? entries_[i + 1].offset : entriesEnd_);
    uint32_t count = 0;
    switch (e.kind) {
      case EntryKind::Table64: case EntryKind::Table288: count = 1; break;
      case EntryKind::Elements: case EntryKind::Records: count = static_cast<uint32_t>(e.rows.size()); break;
      case EntryKind::None: break;
    }
    uint32_t defaultOffset = 0;
    if (e.hasDefault) {
      const Record* row = FindRow(e.rows, e.defaultKey);
      if (!row) Fail(e.defaultLoc, "unknown default key " + Quote(e.defaultKey) + " in entry " + Quote(e.name));
      defaultOffset = row->offset;
    }
    Put32(out, e.offset + 52, count);
    Put32(out, e.offset + 56, defaultOffset);
    Put32(out, e.offset + 60, count ? e.indexOffset : 0);
    if (e.kind == EntryKind::Table64 || e.kind == EntryKind::Table288) {
      Put32(out, e.indexOffset, e.tableOffset);
      Put32(out, e.tableOffset, static_cast<uint32_t>(e.rows.size()));
      Put32(out, e.tableOffset + 8, e.tableOffset + 12);
    } else {
      for (size_t k = 0; k < e.rows.size(); ++k) Put32(out, e.indexOffset + static_cast<uint32_t>(k * 4), e.rows[k].offset);
    }
    for (size_t k = 0; k < e.rows.size(); ++k) {
      WriteRecord(out, e.rows[k]);
      if (e.kind == EntryKind::Elements)
        Put32(out, e.rows[k].offset + 12, k + 1 < e.rows.size() ? e.rows[k + 1].offset : 0);
    }
    for (const Cell& c : e.body) WriteCell(out, c, e.offset + c.offset);
    for (const Cell& c : e.headerOverrides) WriteCell(out, c, e.offset + c.offset);
  }

  static const Record* FindRow(const std::vector<Record>& rows, const std::string& key) {
    for (const Record& r : rows)
      if (r.hasKeyword && r.keyword == key) return &r;
    return nullptr;
  }

  void WriteRecord(std::vector<uint8_t>& out, const Record& r) {
    for (const Cell& c : r.cells) WriteCell(out, c, r.offset + c.offset);
  }

  uint32_t Resolve(const Cell& cell) {
    std::string name = cell.ref, key;
    bool hasKey = false;
    if (!names_.count(name)) {
      size_t dot = name.find('.');
      if (dot != std::string::npos) {
        key = name.substr(dot + 1);
        name = name.substr(0, dot);
        hasKey = true;
      }
    }
    auto it = names_.find(name);
    if (it == names_.end()) Fail(cell.loc, "unknown name " + Quote(name) + " in @" + cell.ref);
    if (it->second.count > 1) Fail(cell.loc, "@" + name + " is ambiguous: several entries have that name");
    const NameRef& ref = it->second;
    const std::vector<Record>* rows = nullptr;
    uint32_t offset = 0;
    switch (ref.kind) {
      case NameKind::Entry: offset = entries_[ref.index].offset; rows = &entries_[ref.index].rows; break;
      case NameKind::Block: offset = blocks_[ref.index].record.offset; break;
      case NameKind::Array: offset = arrays_[ref.index].offset; rows = &arrays_[ref.index].rows; break;
      case NameKind::Strings: offset = strings8_[ref.index].offset; break;
    }
    if (!hasKey) return offset;
    if (!rows) Fail(cell.loc, Quote(name) + " has no rows (in @" + cell.ref + ")");
    const Record* row = FindRow(*rows, key);
    if (!row) Fail(cell.loc, "unknown row " + Quote(key) + " in " + Quote(name));
    return row->offset;
  }

  static void Put16(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  static void Put32(std::vector<uint8_t>& out, uint32_t at, uint64_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }

  void WriteCell(std::vector<uint8_t>& out, const Cell& c, uint32_t at) {
    uint32_t size = c.Size();
    std::fill(out.begin() + at, out.begin() + at + size, 0);
    switch (c.type.type) {
      case FType::U8: case FType::S8: out[at] = static_cast<uint8_t>(c.number); break;
      case FType::U16: case FType::S16: Put16(out, at, static_cast<uint32_t>(c.number)); break;
      case FType::U32: case FType::S32: case FType::Ref:
        Put32(out, at, c.isRef ? Resolve(c) : static_cast<uint64_t>(c.number));
        break;
      case FType::KeyRef: Put32(out, at, c.isRef ? Resolve(c) : pool8_.at(c.bytes)); break;
      case FType::TextRef: Put32(out, at, c.isRef ? Resolve(c) : pool16_.at(c.units)); break;
      case FType::Char: case FType::Bytes: memcpy(out.data() + at, c.bytes.data(), c.bytes.size()); break;
      case FType::WChar:
        for (size_t k = 0; k < c.units.size(); ++k) Put16(out, at + static_cast<uint32_t>(k * 2), c.units[k]);
        break;
    }
  }

  const Options& options_;
  std::vector<SourceFile> sources_;
  Loc currentLoc_;
  std::map<std::string, std::unique_ptr<Kind>> kinds_;
  std::map<std::string, NameRef> names_;
  std::vector<Entry> entries_;
  std::vector<Block> blocks_;
  std::vector<Array> arrays_;
  std::vector<Strings8> strings8_;
  bool haveRaw_ = false;
  bool haveLayout_ = false;
  std::vector<uint8_t> raw_;
  uint32_t entriesEnd_ = 0;
  std::map<std::string, uint32_t> pool8_;
  std::vector<std::string> pool8Order_;
  std::map<std::u16string, uint32_t> pool16_;
  std::vector<std::u16string> pool16Order_;
};

}  // namespace

bool Compile(const std::string& sourceText, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error, const Options& options) {
  out.clear();
  error.clear();
  try {
    Compiler compiler(options);
    compiler.Run(sourceText, sourcePath, out);
    return true;
  } catch (const CompileError& e) {
    out.clear();
    error = e.message;
  } catch (const std::bad_alloc&) {
    out.clear();
    error = sourcePath + ": out of memory";
  }
  return false;
}

bool CompileFile(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error, const Options& options) {
  std::string text;
  std::string readError;
  bool ok = options.readInclude ? options.readInclude(sourcePath, text, readError)
                                : ReadIncludeFromDisk(sourcePath, text, readError);
  if (!ok) {
    out.clear();
    error = readError.empty() ? "cannot read " + sourcePath : readError;
    return false;
  }
  return Compile(text, sourcePath, out, error, options);
}

bool CompileToFile(const std::string& sourceText, const std::string& outputPath, std::string& error,
                   const Options& options) {
  std::vector<uint8_t> bytes;
  if (!Compile(sourceText, "source.vpds", bytes, error, options)) return false;
  return WriteBinaryFile(outputPath, bytes, error);
}

bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temp = path + ".tmp" + std::to_string(getpid());
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + strerror(errno);
    remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vpdc
