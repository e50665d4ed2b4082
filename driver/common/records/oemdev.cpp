// The built-in default block, the field descriptors, the checksum and the head
// check of the OEMDEV, all generated from VLM_OEMDEV_FIELDS.
#include "records/oemdev.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

// Called only while the default block is built at compile time; reaching it
// stops the compilation, because a default of the table does not fit its
// field. It has no definition on purpose.
void DefaultDoesNotFit();

namespace {

using BlockBytes = std::array<BYTE, kOemDevSize>;

// ---- per-element defaults of the array rows ----------------------------------

// Trays 0-8 start with the automatic tray's paper type; the last row is empty.
constexpr std::array<SHORT, 10> TrayRows(SHORT value) {
  std::array<SHORT, 10> rows{};
  for (int i = 0; i < 9; ++i) rows[i] = value;
  return rows;
}
constexpr auto kPTInfoEachPaperType2 = TrayRows(256);
constexpr auto kPTInfoEachPaperWeight = TrayRows(257);
constexpr auto kPTInfoEachPaperColor = TrayRows(257);

// The built-in font substitution table. The four Japanese face names are the
// system's Gothic, proportional Gothic, Mincho and proportional Mincho fonts
// in code page 932.
constexpr std::array<const char*, 27> kSubTTFontNameDefaults = {
    "Arial",
    "Courier New",
    "Times New Roman",
    "Symbol",
    "Wingdings",
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e",          // ＭＳ ゴシック
    "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e",  // ＭＳ Ｐゴシック
    "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9",                          // ＭＳ 明朝
    "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9",                  // ＭＳ Ｐ明朝
};
constexpr std::array<BYTE, 27> kSubPrnFontIndexDefaults = {5, 11, 23, 20, 26, 29, 30, 31, 32};
constexpr std::array<const char*, 27> kSubPrnFontNameDefaults = {
    "Arial",          "Courier",        "Times New Roman", "Symbol",          "Wingdings",
    "HGGothic-Bold",  "HGPGothic-Bold", "HGMincho-Light",  "HGPMincho-Light",
};

// The check values are always computed from the names, never written down:
// a hand-written value that disagrees with its name breaks every reader that
// compares names by check value.
constexpr std::array<LONG, 27> FontChecks(const std::array<const char*, 27>& names) {
  std::array<LONG, 27> checks{};
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != nullptr) checks[i] = OemDevFontNameCheck(names[i]);
  }
  return checks;
}
constexpr auto kSubTTFontNameNumberDefaults = FontChecks(kSubTTFontNameDefaults);

// ---- the default block ----------------------------------------------------------

constexpr void PutInt(BlockBytes& b, size_t offset, size_t size, long long value) {
  if (value == 0) return;
  if (size > 4) DefaultDoesNotFit();
  for (size_t i = 0; i < size; ++i) b[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// A NUL-terminated text; at least one NUL must remain inside the field.
constexpr void PutText(BlockBytes& b, size_t offset, size_t size, const char* text) {
  if (text == nullptr) return;
  size_t n = 0;
  while (text[n] != '\0') ++n;
  if (n >= size) DefaultDoesNotFit();
  for (size_t i = 0; i < n; ++i) b[offset + i] = static_cast<BYTE>(text[i]);
}

// A literal: either a text for a text field, or the full bytes of a byte span
// (the head's signature, reserved spans with set bytes).
template <size_t N>
constexpr void PutDefault(BlockBytes& b, size_t offset, size_t size, OemDevKind kind, const char (&lit)[N]) {
  const bool exact = kind == OemDevKind::Head || kind == OemDevKind::Reserved || kind == OemDevKind::Bytes;
  if (exact ? N - 1 != size : N - 1 >= size) DefaultDoesNotFit();
  for (size_t i = 0; i + 1 < N; ++i) b[offset + i] = static_cast<BYTE>(lit[i]);
}

template <size_t N>
constexpr void PutDefault(BlockBytes& b, size_t offset, size_t size, OemDevKind, const char16_t (&lit)[N]) {
  if (2 * (N - 1) >= size) DefaultDoesNotFit();
  for (size_t i = 0; i + 1 < N; ++i) {
    b[offset + 2 * i] = static_cast<BYTE>(lit[i]);
    b[offset + 2 * i + 1] = static_cast<BYTE>(lit[i] >> 8);
  }
}

constexpr void PutDefault(BlockBytes& b, size_t offset, size_t size, OemDevKind, long long value) {
  PutInt(b, offset, size, value);
}

// Array rows: 0 (all zero) or a table of one default per element.
constexpr void PutEach(BlockBytes&, size_t, size_t, size_t, size_t, int zero) {
  if (zero != 0) DefaultDoesNotFit();
}

template <class T, size_t N>
constexpr void PutEach(BlockBytes& b, size_t offset, size_t size, size_t count, size_t stride,
                       const std::array<T, N>& values) {
  if (N != count) DefaultDoesNotFit();
  for (size_t i = 0; i < N; ++i) {
    if constexpr (std::is_same_v<T, const char*>) {
      PutText(b, offset + i * stride, size, values[i]);
    } else {
      PutInt(b, offset + i * stride, size, values[i]);
    }
  }
}

#define VLM_OEMDEV_KIND(kind) OemDevKind::kind
#define VLM_OEMDEV_PUT(type, path, offset, kind, dflt, carried) \
  PutDefault(b, offset, sizeof(type), VLM_OEMDEV_KIND(kind), dflt);
#define VLM_OEMDEV_PUT_ARRAY(type, name, offset, count, kind, dflt, carried) \
  PutEach(b, offset, sizeof(type), count, sizeof(type), dflt);
#define VLM_OEMDEV_PUT_IN_ARRAY(type, array, member, offset, kind, dflt, carried)                     \
  PutEach(b, offset, sizeof(type), std::extent_v<decltype(OEMDEV::array)>, sizeof(OEMDEV::array[0]), \
          dflt);

constexpr BlockBytes BuildDefaults() {
  BlockBytes b{};
  VLM_OEMDEV_FIELDS(VLM_OEMDEV_PUT, VLM_OEMDEV_PUT_ARRAY, VLM_OEMDEV_IGNORE, VLM_OEMDEV_PUT,
                    VLM_OEMDEV_PUT_IN_ARRAY)
  return b;
}

constexpr BlockBytes kDefaultBlock = BuildDefaults();

// ---- descriptors ------------------------------------------------------------------

constexpr bool Carried = true;
constexpr bool Internal = false;

#define VLM_OEMDEV_INFO(type, path, offset, kind, dflt, carried) \
  {#path, nullptr, offset, sizeof(type), 1, 0, VLM_OEMDEV_KIND(kind), carried},
#define VLM_OEMDEV_INFO_ARRAY(type, name, offset, count, kind, dflt, carried) \
  {#name, "", offset, sizeof(type), count, sizeof(type), VLM_OEMDEV_KIND(kind), carried},
#define VLM_OEMDEV_INFO_IN_ARRAY(type, array, member, offset, kind, dflt, carried)               \
  {#array, #member, offset, sizeof(type), std::extent_v<decltype(OEMDEV::array)>,                \
   sizeof(OEMDEV::array[0]), VLM_OEMDEV_KIND(kind), carried},

constexpr OemDevFieldInfo kFields[] = {
    VLM_OEMDEV_FIELDS(VLM_OEMDEV_INFO, VLM_OEMDEV_INFO_ARRAY, VLM_OEMDEV_IGNORE, VLM_OEMDEV_INFO,
                      VLM_OEMDEV_INFO_IN_ARRAY)};

// Every byte of the block belongs to exactly one element of one row, so a row
// missing from a record's field list, or two rows on one byte, stop the build.
constexpr bool CoversEveryByteOnce() {
  std::array<BYTE, kOemDevSize> seen{};
  for (const OemDevFieldInfo& f : kFields) {
    for (size_t i = 0; i < f.count; ++i) {
      const size_t start = f.offset + i * f.stride;
      if (start + f.size > kOemDevSize) return false;
      for (size_t k = start; k < start + f.size; ++k) {
        if (seen[k]++ != 0) return false;
      }
    }
  }
  for (BYTE s : seen) {
    if (s != 1) return false;
  }
  return true;
}
static_assert(CoversEveryByteOnce(), "the field table must cover every byte of OEMDEV once");

constexpr bool IsKeyed(OemDevKind kind) { return kind != OemDevKind::Head && kind != OemDevKind::Reserved; }

DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Matches "[i]" + member at `p`; i is plain decimal below `count`.
bool MatchIndex(const char* p, const char* member, DWORD count, DWORD* index) {
  if (*p++ != '[') return false;
  if (*p < '0' || *p > '9') return false;
  if (*p == '0' && p[1] != ']') return false;  // no leading zeros
  DWORD value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<DWORD>(*p - '0');
    if (value >= count) return false;  // also stops long digit strings
    ++p;
  }
  if (*p++ != ']') return false;
  if (std::strcmp(p, member) != 0) return false;
  *index = value;
  return true;
}

// The name and its NUL must lie inside the field; bytes behind the NUL do not count.
bool FieldHoldsName(const char* field, size_t fieldSize, const char* name) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  return n < fieldSize && std::memcmp(field, name, n + 1) == 0;
}

constexpr bool NoNameHoldsBracket() {
  for (const OemDevFieldInfo& f : kFields)
    for (const char* c = f.name; *c; ++c)
      if (*c == '[') return false;
  return true;
}
static_assert(NoNameHoldsBracket(), "a key's text before \"[\" names its family");

constexpr size_t CountKeyed() {
  size_t n = 0;
  for (const OemDevFieldInfo& f : kFields) n += IsKeyed(f.kind) ? 1 : 0;
  return n;
}

// The keyed rows sorted by name (rows of one name in table order), sorted
// when the library is built: a job looks several hundred fields up by key.
static_assert(std::size(kFields) <= 0xFFFF, "rows are numbered in a WORD");
constexpr std::array<WORD, CountKeyed()> kKeyedRowsByName = [] {
  std::array<WORD, CountKeyed()> rows{};
  size_t n = 0;
  for (size_t i = 0; i < std::size(kFields); ++i)
    if (IsKeyed(kFields[i].kind)) rows[n++] = static_cast<WORD>(i);
  std::sort(rows.begin(), rows.end(), [](WORD a, WORD b) {
    const std::string_view x(kFields[a].name), y(kFields[b].name);
    return x < y || (x == y && a < b);
  });
  return rows;
}();

// Longest key of the table with its index, with room to spare.
constexpr size_t kMaxKeyLength = 96;

}  // namespace

void OemDevLoadBuiltInDefaults(OEMDEV& block) { std::memcpy(&block, kDefaultBlock.data(), kOemDevSize); }

DWORD OemDevChecksum(const OEMDEV& block) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&block);
  DWORD sum = 0;
  for (DWORD i = 0; i < kOemDevChecksumWords; ++i) sum += ReadLe32(p + 4 * i);
  return sum;
}

void OemDevStoreChecksum(OEMDEV& block) { block.dwCheckSum = OemDevChecksum(block); }

bool OemDevChecksumValid(const OEMDEV& block) { return block.dwCheckSum == OemDevChecksum(block); }

bool OemDevHasHead(const void* bytes, size_t length) {
  if (bytes == nullptr || length < 12) return false;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  return ReadLe32(p) == kOemDevSize && std::memcmp(p + 4, kOemDevSignature, 4) == 0 &&
         ReadLe32(p + 8) == kOemDevVersion;
}

OemDevHeadResult OemDevCheckHead(const OEMDEV& block, const char* modelName) {
  if (block.dwSize != kOemDevSize) return OemDevHeadResult::BadSize;
  if (std::memcmp(block.signature, kOemDevSignature, 4) != 0) return OemDevHeadResult::BadSignature;
  if (block.dwVersion != kOemDevVersion) return OemDevHeadResult::BadVersion;
  if (block.dwOEMDevSize != kOemDevSize) return OemDevHeadResult::BadOEMDevSize;
  if (!FieldHoldsName(block.szModelName, sizeof(block.szModelName), modelName)) {
    return OemDevHeadResult::BadModelName;
  }
  if (!FieldHoldsName(block.szPDLName, sizeof(block.szPDLName), kOemDevPDLName)) {
    return OemDevHeadResult::BadPDLName;
  }
  return OemDevHeadResult::Ok;
}

const OemDevFieldInfo* OemDevFieldTable(size_t* count) {
  if (count != nullptr) *count = std::size(kFields);
  return kFields;
}

bool OemDevFindField(const char* key, OemDevField* out) {
  if (key == nullptr || out == nullptr) return false;
  // A key is a row's name, or a family's name, then "[", the index and the
  // member; no name holds "[", so the text before one is the only name the key
  // can match. The rows of that name are tried in table order.
  const char* bracket = std::strchr(key, '[');
  const std::string_view name = bracket ? std::string_view(key, static_cast<size_t>(bracket - key)) : key;
  const auto& rows = kKeyedRowsByName;
  auto row = std::lower_bound(rows.begin(), rows.end(), name,
                              [](WORD r, std::string_view n) { return std::string_view(kFields[r].name) < n; });
  for (; row != rows.end() && kFields[*row].name == name; ++row) {
    const OemDevFieldInfo& f = kFields[*row];
    DWORD index = 0;
    if (f.member == nullptr ? bracket != nullptr : !bracket || !MatchIndex(bracket, f.member, f.count, &index))
      continue;
    *out = OemDevField{&f, index, f.offset + index * f.stride, f.size, f.kind, f.carried};
    return true;
  }
  return false;
}

bool OemDevFindField(const WCHAR* key, OemDevField* out) {
  if (key == nullptr || out == nullptr) return false;
  // Keys are ASCII; anything else names no field.
  char narrow[kMaxKeyLength + 1];
  size_t n = 0;
  for (; key[n] != u'\0'; ++n) {
    if (n == kMaxKeyLength || key[n] > 0x7F) return false;
    narrow[n] = static_cast<char>(key[n]);
  }
  narrow[n] = '\0';
  return OemDevFindField(narrow, out);
}

LONG OemDevReadInt(const OEMDEV& block, const OemDevField& field) {
  if (field.kind != OemDevKind::Unsigned && field.kind != OemDevKind::Signed) return 0;
  const BYTE* p = OemDevFieldBytes(block, field);
  DWORD value = 0;
  for (DWORD i = 0; i < field.size && i < 4; ++i) value |= static_cast<DWORD>(p[i]) << (8 * i);
  if (field.kind == OemDevKind::Signed && field.size < 4) {
    const DWORD sign = DWORD{1} << (8 * field.size - 1);
    value = (value ^ sign) - sign;
  }
  return static_cast<LONG>(value);
}

void OemDevWriteInt(OEMDEV& block, const OemDevField& field, LONG value) {
  if (field.kind != OemDevKind::Unsigned && field.kind != OemDevKind::Signed) return;
  BYTE* p = OemDevFieldBytes(block, field);
  const DWORD v = static_cast<DWORD>(value);
  for (DWORD i = 0; i < field.size && i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

BYTE* OemDevFieldBytes(OEMDEV& block, const OemDevField& field) {
  return reinterpret_cast<BYTE*>(&block) + field.offset;
}

const BYTE* OemDevFieldBytes(const OEMDEV& block, const OemDevField& field) {
  return reinterpret_cast<const BYTE*>(&block) + field.offset;
}
