#include "vpdc/program.h"

#include <algorithm>

namespace vpdc {

namespace {

class Layouter {
 public:
  Layouter(const Options& options, Program& program) : options_(options), p_(program) {}

  void Layout();

 private:
  static uint64_t Align(uint64_t pos, uint64_t to) { return (pos + to - 1) / to * to; }

  void Grow(uint64_t& pos, uint64_t by, const Loc& loc) {
    pos += by;
    if (pos > options_.maxOutputSize)
      Fail(loc, "the file would be larger than " + std::to_string(options_.maxOutputSize) + " bytes");
  }

  void PoolCells(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      if (c.isRef) continue;
      if (c.type.type == FType::KeyRef && !p_.pool8.count(c.bytes)) {
        p_.pool8[c.bytes] = 0;
        p_.pool8Order.push_back(c.bytes);
      }
      if (c.type.type == FType::TextRef && !p_.pool16.count(c.units)) {
        p_.pool16[c.units] = 0;
        p_.pool16Order.push_back(c.units);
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

  const Options& options_;
  Program& p_;
};

void Layouter::Layout() {
  const Loc& endLoc = p_.endLoc;
  uint64_t pos = 8;
  for (Entry& e : p_.entries) {
    uint64_t size = kEntryHeadersSize;
    if (e.hasBody) size += std::max<uint64_t>(kRangeBlockSize, e.bodyEnd - kEntryHeadersSize);
    e.offset = static_cast<uint32_t>(pos);
    Grow(pos, size, e.loc);
    e.size = static_cast<uint32_t>(size);
  }
  p_.entriesEnd = static_cast<uint32_t>(pos);
  for (Entry& e : p_.entries) {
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
  for (Block& b : p_.blocks) {
    pos = Align(pos, 4);
    b.record.offset = static_cast<uint32_t>(pos);
    Grow(pos, b.record.kind->size, b.record.loc);
    PoolCells(b.record.cells);
  }
  for (Array& a : p_.arrays) {
    pos = Align(pos, 4);
    a.offset = static_cast<uint32_t>(pos);
    LayoutRecords(a.rows, pos, endLoc, false);
    PoolRecords(a.rows);
  }
  for (Strings8& s : p_.strings8) {
    s.offset = static_cast<uint32_t>(pos);
    for (const std::string& t : s.texts) Grow(pos, t.size() + 1, endLoc);
  }
  for (const std::string& s : p_.pool8Order) {
    p_.pool8[s] = static_cast<uint32_t>(pos);
    Grow(pos, s.size() + 1, endLoc);
  }
  pos = Align(pos, 2);
  for (const std::u16string& s : p_.pool16Order) {
    p_.pool16[s] = static_cast<uint32_t>(pos);
    Grow(pos, (s.size() + 1) * 2, endLoc);
  }

  p_.size = pos;
}

}  // namespace

void Layout(Program& program, const Options& options) { Layouter(options, program).Layout(); }

}  // namespace vpdc
