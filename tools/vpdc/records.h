// Typed values and records of a description source: the field types, the
// cells (one value at an offset) and the records they fill.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vpdc/lex.h"

namespace vpdc {

constexpr uint32_t kMaxKindSize = 1u << 20;

enum class FType { U8, S8, U16, S16, U32, S32, Char, WChar, Bytes, KeyRef, TextRef, Ref };

struct TypeSpec {
  FType type = FType::U32;
  uint32_t count = 0;  // N of char[N], wchar[N], bytes[N]
  bool sized = true;   // false: char, wchar or bytes without [N] (sized by the value)
};

std::string TypeName(const TypeSpec& t);
TypeSpec ParseType(const Token& t, const Loc& loc, bool allowUnsized);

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

Cell MakeCell(const TypeSpec& type, const Token& value, const Loc& loc, const std::string& what);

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

void SetField(Record& record, const std::string& name, const Token& value, const Loc& loc);
// `name=value` pairs from token `from` on.
void SetFields(Record& record, const Line& line, size_t from);

}  // namespace vpdc
