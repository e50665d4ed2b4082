#include "vpdc/program.h"

#include <algorithm>
#include <cstring>

namespace vpdc {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, uint32_t at, uint64_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

const Record* FindRow(const std::vector<Record>& rows, const std::string& key) {
  for (const Record& r : rows)
    if (r.hasKeyword && r.keyword == key) return &r;
  return nullptr;
}

uint32_t Resolve(const Program& p, const Cell& cell) {
  std::string name = cell.ref, key;
  bool hasKey = false;
  if (!p.names.count(name)) {
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
      key = name.substr(dot + 1);
      name = name.substr(0, dot);
      hasKey = true;
    }
  }
  auto it = p.names.find(name);
  if (it == p.names.end()) Fail(cell.loc, "unknown name " + Quote(name) + " in @" + cell.ref);
  if (it->second.count > 1) Fail(cell.loc, "@" + name + " is ambiguous: several entries have that name");
  const NameRef& ref = it->second;
  const std::vector<Record>* rows = nullptr;
  uint32_t offset = 0;
  switch (ref.kind) {
    case NameKind::Entry: offset = p.entries[ref.index].offset; rows = &p.entries[ref.index].rows; break;
    case NameKind::Block: offset = p.blocks[ref.index].record.offset; break;
    case NameKind::Array: offset = p.arrays[ref.index].offset; rows = &p.arrays[ref.index].rows; break;
    case NameKind::Strings: offset = p.strings8[ref.index].offset; break;
  }
  if (!hasKey) return offset;
  if (!rows) Fail(cell.loc, Quote(name) + " has no rows (in @" + cell.ref + ")");
  const Record* row = FindRow(*rows, key);
  if (!row) Fail(cell.loc, "unknown row " + Quote(key) + " in " + Quote(name));
  return row->offset;
}

void WriteRecord(const Program& p, std::vector<uint8_t>& out, const Record& r) {
  for (const Cell& c : r.cells) WriteCell(p, out, c, r.offset + c.offset);
}

void WriteEntry(const Program& p, std::vector<uint8_t>& out, size_t i) {
  const Entry& e = p.entries[i];
  memcpy(out.data() + e.offset, e.name.data(), e.name.size());
  if (e.kind == EntryKind::Elements && !e.rows.empty()) Put32(out, e.offset + 32, e.rows[0].offset);
  Put32(out, e.offset + 44, e.flags);
  Put32(out, e.offset + 48, i + 1 < p.entries.size() ? p.entries[i + 1].offset : p.entriesEnd);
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
    WriteRecord(p, out, e.rows[k]);
    if (e.kind == EntryKind::Elements)
      Put32(out, e.rows[k].offset + 12, k + 1 < e.rows.size() ? e.rows[k + 1].offset : 0);
  }
  for (const Cell& c : e.body) WriteCell(p, out, c, e.offset + c.offset);
  for (const Cell& c : e.headerOverrides) WriteCell(p, out, c, e.offset + c.offset);
}

}  // namespace

void WriteCell(const Program& p, std::vector<uint8_t>& out, const Cell& c, uint32_t at) {
  uint32_t size = c.Size();
  std::fill(out.begin() + at, out.begin() + at + size, 0);
  switch (c.type.type) {
    case FType::U8: case FType::S8: out[at] = static_cast<uint8_t>(c.number); break;
    case FType::U16: case FType::S16: Put16(out, at, static_cast<uint32_t>(c.number)); break;
    case FType::U32: case FType::S32: case FType::Ref:
      Put32(out, at, c.isRef ? Resolve(p, c) : static_cast<uint64_t>(c.number));
      break;
    case FType::KeyRef: Put32(out, at, c.isRef ? Resolve(p, c) : p.pool8.at(c.bytes)); break;
    case FType::TextRef: Put32(out, at, c.isRef ? Resolve(p, c) : p.pool16.at(c.units)); break;
    case FType::Char: case FType::Bytes: memcpy(out.data() + at, c.bytes.data(), c.bytes.size()); break;
    case FType::WChar:
      for (size_t k = 0; k < c.units.size(); ++k) Put16(out, at + static_cast<uint32_t>(k * 2), c.units[k]);
      break;
  }
}

void Write(const Program& p, std::vector<uint8_t>& out) {
  out.assign(p.size, 0);
  Put32(out, 4, p.entriesEnd);
  for (size_t i = 0; i < p.entries.size(); ++i) WriteEntry(p, out, i);
  for (const Block& b : p.blocks) WriteRecord(p, out, b.record);
  for (const Array& a : p.arrays)
    for (const Record& r : a.rows) WriteRecord(p, out, r);
  for (const Strings8& s : p.strings8) {
    uint32_t at = s.offset;
    for (const std::string& t : s.texts) {
      memcpy(out.data() + at, t.data(), t.size());
      at += static_cast<uint32_t>(t.size() + 1);
    }
  }
  for (const auto& [s, at] : p.pool8) memcpy(out.data() + at, s.data(), s.size());
  for (const auto& [s, at] : p.pool16)
    for (size_t k = 0; k < s.size(); ++k) Put16(out, at + static_cast<uint32_t>(k * 2), s[k]);
}

}  // namespace vpdc
