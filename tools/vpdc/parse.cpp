#include "vpdc/program.h"

#include <algorithm>
#include <sstream>

namespace vpdc {

namespace {

class Parser {
 public:
  Parser(const Options& options, Program& program) : options_(options), p_(program), sources_(options) {
    AddBuiltinKinds();
  }

  void Run(const std::string& text, const std::string& path) {
    sources_.Push(text, path);
    Line line;
    while (sources_.Next(line)) {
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
    p_.endLoc = sources_.Current();
  }

 private:
  Line BodyLine(const Loc& start, const std::string& what) { return sources_.BodyLine(start, what); }

  void NoteLayout(const Line& line) {
    if (p_.haveRaw) Fail(line.loc, "a raw source holds only its raw block");
    p_.haveLayout = true;
  }

  // ---- record kinds ----
  void AddBuiltinKinds() {
    auto add = [&](const std::string& name, uint32_t size, std::vector<FieldDef> fields) {
      auto kind = std::make_unique<Kind>();
      kind->name = name;
      kind->size = size;
      kind->fields = std::move(fields);
      kind->keyField = "key";
      p_.kinds[name] = std::move(kind);
    };
    add("element", 16, {{"key", 0, {FType::KeyRef}}, {"text", 8, {FType::TextRef}}, {"next", 12, {FType::Ref}}});
    add("kv64", 64, {{"key", 0, {FType::Char, 32}}, {"value", 32, {FType::Char, 32}}});
    add("kv288", 288, {{"key", 0, {FType::Char, 32}}, {"value", 32, {FType::Char, 256}}});
  }

  const Kind* FindKind(const Line& line, size_t i) {
    if (i >= line.tokens.size() || line.tokens[i].kind != Tok::Word) Fail(line.loc, "expected a record kind");
    auto it = p_.kinds.find(line.tokens[i].text);
    if (it == p_.kinds.end()) Fail(line.loc, "unknown record kind " + Quote(line.tokens[i].text));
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
    if (p_.kinds.count(name)) Fail(head.loc, "record kind " + Quote(name) + " is already declared");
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
    p_.kinds[name] = std::move(kind);
  }

  // ---- names ----
  void DeclareName(const Line& line, const std::string& name, NameKind kind, size_t index) {
    auto it = p_.names.find(name);
    if (it != p_.names.end()) {
      if (kind == NameKind::Entry && it->second.kind == NameKind::Entry) {
        ++it->second.count;
        return;
      }
      Fail(line.loc, "name " + Quote(name) + " is already used");
    }
    p_.names[name] = NameRef{kind, index};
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
      if (t.text == "table64") { entry.kind = EntryKind::Table64; entry.rowKind = p_.kinds["kv64"].get(); }
      else if (t.text == "table288") { entry.kind = EntryKind::Table288; entry.rowKind = p_.kinds["kv288"].get(); }
      else if (t.text == "elements") { entry.kind = EntryKind::Elements; entry.rowKind = p_.kinds["element"].get(); }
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
    DeclareName(head, entry.name, NameKind::Entry, p_.entries.size());
    p_.entries.push_back(std::move(entry));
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
    DeclareName(head, block.name, NameKind::Block, p_.blocks.size());
    p_.blocks.push_back(std::move(block));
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
    DeclareName(head, array.name, NameKind::Array, p_.arrays.size());
    p_.arrays.push_back(std::move(array));
  }

  void ParseStrings8(const Line& head) {
    Strings8 strings;
    strings.name = NameAt(head, 1, "strings8");
    for (size_t i = 2; i < head.tokens.size(); ++i) {
      if (head.tokens[i].kind == Tok::Eq) Fail(head.loc, "unexpected '=' in strings8");
      strings.texts.push_back(Text8(head.tokens[i], head.loc));
    }
    DeclareName(head, strings.name, NameKind::Strings, p_.strings8.size());
    p_.strings8.push_back(std::move(strings));
  }

  // ---- raw files ----
  void ParseRaw(const Line& head) {
    if (p_.haveLayout || p_.haveRaw) Fail(head.loc, "a raw source holds only one raw block and nothing else");
    if (head.tokens.size() != 1) Fail(head.loc, "usage: raw");
    p_.haveRaw = true;
    for (;;) {
      Line line = BodyLine(head.loc, "raw block");
      if (line.Is(0, "end") && line.tokens.size() == 1) break;
      if (line.Is(0, "pad")) {
        if (line.tokens.size() != 2) Fail(line.loc, "usage: pad N");
        int64_t n = Number(line.tokens[1], line.loc, "pad");
        if (n < 0 || p_.raw.size() + n > options_.maxOutputSize) Fail(line.loc, "pad " + line.tokens[1].text + " is out of range");
        p_.raw.resize(p_.raw.size() + n, 0);
      } else if (line.Is(0, "at")) {
        Cell cell = ParseAt(line, false);
        WriteRaw(cell, cell.offset);
      } else {
        if (line.tokens.size() != 2) Fail(line.loc, "expected TYPE VALUE, pad N or at OFFSET TYPE VALUE");
        TypeSpec type = ParseType(line.tokens[0], line.loc, true);
        if (type.type == FType::KeyRef || type.type == FType::TextRef)
          Fail(line.loc, TypeName(type) + " is not available in raw sources");
        Cell cell = MakeCell(type, line.tokens[1], line.loc, "the value");
        WriteRaw(cell, p_.raw.size());
      }
    }
  }

  void WriteRaw(const Cell& cell, uint64_t offset) {
    if (cell.isRef) Fail(cell.loc, "names are not available in raw sources");
    uint64_t end = offset + cell.Size();
    if (end > options_.maxOutputSize) Fail(cell.loc, "the file would be larger than " + std::to_string(options_.maxOutputSize) + " bytes");
    if (p_.raw.size() < end) p_.raw.resize(end, 0);
    WriteCell(p_, p_.raw, cell, static_cast<uint32_t>(offset));
  }

  const Options& options_;
  Program& p_;
  Sources sources_;
};

}  // namespace

void Parse(const std::string& text, const std::string& path, const Options& options, Program& program) {
  Parser(options, program).Run(text, path);
}

}  // namespace vpdc
