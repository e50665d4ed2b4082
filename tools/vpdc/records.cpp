#include "vpdc/records.h"

#include <algorithm>
#include <map>

#include "vpdcore/text.h"

namespace vpdc {

namespace {

bool IsRefToken(const Token& t) { return t.kind == Tok::Word && t.text.size() > 1 && t.text[0] == '@'; }

}  // namespace

std::string TypeName(const TypeSpec& t) {
  static const char* kNames[] = {"u8", "s8", "u16", "s16", "u32", "s32", "char", "wchar", "bytes", "keyref", "textref", "ref"};
  std::string name = kNames[static_cast<int>(t.type)];
  if ((t.type == FType::Char || t.type == FType::WChar || t.type == FType::Bytes) && t.sized)
    name += '[' + std::to_string(t.count) + ']';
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
        long v = vpdcore::ReadHex(s, i, 2);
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
}  // namespace vpdc
