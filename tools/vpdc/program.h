// The parsed program of a description source and the three stages that turn
// a source into a file: Parse reads the source into a Program, Layout gives
// every entry, record and pooled text its offset, and Write puts the bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vpdc/records.h"

namespace vpdc {

constexpr uint32_t kEntryHeadersSize = 64;  // entry header (52) and list header (12)
constexpr uint32_t kRangeBlockSize = 48;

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

struct Program {
  std::map<std::string, std::unique_ptr<Kind>> kinds;
  std::map<std::string, NameRef> names;
  std::vector<Entry> entries;
  std::vector<Block> blocks;
  std::vector<Array> arrays;
  std::vector<Strings8> strings8;
  Loc endLoc;  // the last line read, for faults found after it
  // A raw source is its bytes as they stand.
  bool haveRaw = false;
  bool haveLayout = false;
  std::vector<uint8_t> raw;
  // Set by Layout.
  uint32_t entriesEnd = 0;
  std::map<std::string, uint32_t> pool8;
  std::vector<std::string> pool8Order;
  std::map<std::u16string, uint32_t> pool16;
  std::vector<std::u16string> pool16Order;
  uint64_t size = 0;
};

// Reads `text` (named `path`) and the files it includes into `program`.
void Parse(const std::string& text, const std::string& path, const Options& options, Program& program);

// Places everything of a non-raw program.
void Layout(Program& program, const Options& options);

// Writes a laid-out program into `out` (program.size bytes).
void Write(const Program& program, std::vector<uint8_t>& out);

// Writes one cell at `at`; names are resolved against the laid-out program.
void WriteCell(const Program& program, std::vector<uint8_t>& out, const Cell& c, uint32_t at);

}  // namespace vpdc
