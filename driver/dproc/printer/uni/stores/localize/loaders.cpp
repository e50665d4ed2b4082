// Loaders of display texts and option names from the model description.
#include <cstring>
#include <vector>

#include "stores/localize/tables.h"

namespace {

// Clears the header before reading and ignores the read's result, so unless the read fills
// something in, the count is 0 and the listed walk has nothing to do.
DWORD ReadListHeaderOf(DataFile* file, DWORD entry, VpdListHeader* header) {
  std::memset(header, 0, sizeof *header);
  DataFile_ReadListHeader(file, entry + VPD_LIST_HEADER_OFFSET, header);
  return header->count;
}

}  // namespace

// Unit by unit through memcpy: fields of packed records need not be aligned.
void CopyWideCut(WCHAR* out, DWORD units, const WCHAR* text) {
  // With no units there is no room even for the closing zero written below, so `out` stays
  // untouched.
  if (units == 0) return;
  auto* dst = reinterpret_cast<BYTE*>(out);
  auto* src = reinterpret_cast<const BYTE*>(text);
  DWORD i = 0;
  // One unit is held back for the closing zero: with `units` 4, the text "abcdef" becomes "abc"
  // plus the zero.
  for (; i + 1 < units; ++i) {
    WCHAR c;
    std::memcpy(&c, src + i * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    std::memcpy(dst + i * sizeof(WCHAR), &c, sizeof c);
  }
  const WCHAR zero = 0;
  std::memcpy(dst + i * sizeof(WCHAR), &zero, sizeof zero);
}

// Same contract as CopyWideCut, counted in bytes: the result is cut to `bytes` - 1 characters and
// closed, and 0 bytes writes nothing.
void CopyNarrowCut(char* out, DWORD bytes, const char* text) {
  if (bytes == 0) return;
  DWORD i = 0;
  for (; i + 1 < bytes && text[i] != 0; ++i) out[i] = text[i];
  out[i] = 0;
}

// Bounds both walks. It sizes their reservations, caps the count a list header claims, and ends a
// chain whose links lead back on themselves.
DWORD MaxSectionElements(DataFile* file) {
  // Every element takes 16 bytes of the file, so no section has more.
  return DataFile_Size(file) / sizeof(VpdElement) + 1;
}

namespace {

// The listed walk, handing `put` the offsets in order, at most `capacity`.
template <class Put>
DWORD WalkListed(DataFile* file, DWORD entry, DWORD capacity, Put put) {
  VpdListHeader header;
  DWORD count = ReadListHeaderOf(file, entry, &header);
  // The count comes from the file, so it is cut to what the caller can take before `put` sees any
  // index.
  if (count > capacity) count = capacity;
  DWORD n = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD at = header.indexOffset + i * 4;
    // The first test catches 32-bit wrap: with indexOffset 0xFFFFFFFC and i = 1, `at` becomes 0. A
    // bad index position ends the walk instead of being skipped, so the result is a gapless run
    // from the start of the list.
    if (at < header.indexOffset || !DataFile_RangeInFile(file, at, 4)) break;
    DWORD offset = 0;
    DataFile_ReadDword(file, at, &offset);
    put(n++, offset);
  }
  return n;
}

}  // namespace

// A section has a few dozen elements where the file could hold thousands:
// room for the file's bound is taken at once (one allocation, which fails
// before the walk when it cannot be had) but not filled with zeros first, and
// only the offsets walked are written.
std::vector<DWORD> SectionChainOffsets(DataFile* file, DWORD entry) {
  std::vector<DWORD> offsets;
  VpdEntryHeader header{};
  if (!DataFile_ReadEntry(file, entry, &header)) return offsets;
  const DWORD most = MaxSectionElements(file);
  offsets.reserve(most);
  DWORD at = header.firstElement;
  while (at != 0 && offsets.size() < most && DataFile_RangeInFile(file, at, sizeof(VpdElement))) {
    // Stored before its link is examined, so the last element is kept even when the chain stops at
    // it.
    offsets.push_back(at);
    VpdElement element{};
    DataFile_ReadElement(file, at, &element);
    if (!DataFile_ChainContinues(at, element.next)) break;
    at = element.next;
  }
  return offsets;
}

// Writes to a caller's array of `capacity` offsets and returns how many were filled; entries
// beyond that are not touched.
DWORD SectionListed(DataFile* file, DWORD entry, DWORD* out, DWORD capacity) {
  return WalkListed(file, entry, capacity, [out](DWORD n, DWORD at) { out[n] = at; });
}

std::vector<DWORD> SectionListedOffsets(DataFile* file, DWORD entry) {
  std::vector<DWORD> offsets;
  const DWORD most = MaxSectionElements(file);
  offsets.reserve(most);
  WalkListed(file, entry, most, [&offsets](DWORD, DWORD at) { offsets.push_back(at); });
  return offsets;
}

// Each failure, including a key offset of 0, yields an empty key. Most loaders here skip such
// elements by testing key[0].
void ReadElementKey(DataFile* file, DWORD elementOffset, char (&key)[DATAFILE_STRING_BUFFER]) {
  key[0] = 0;
  VpdElement element{};
  if (!DataFile_ReadElement(file, elementOffset, &element) || element.keyOffset == 0) return;
  if (!DataFile_ReadString(file, element.keyOffset, key)) key[0] = 0;
}

// Reads into a local buffer and cuts to `units` only after success. On false `out` is unchanged,
// which is how the loaders keep a built-in text when the file offers none.
bool ReadTextAt(DataFile* file, DWORD textOffset, WCHAR* out, DWORD units) {
  if (textOffset == 0 || units == 0) return false;
  WCHAR text[DATAFILE_WSTRING_BUFFER];
  if (!DataFile_ReadWString(file, textOffset, text)) return false;
  CopyWideCut(out, units, text);
  return true;
}

bool ReadElementText(DataFile* file, DWORD elementOffset, WCHAR* out, DWORD units) {
  VpdElement element{};
  if (!DataFile_ReadElement(file, elementOffset, &element)) return false;
  return ReadTextAt(file, element.textOffset, out, units);
}

namespace {

// The element offsets of a section in one order; empty for a missing one.
struct Elements {
  std::vector<DWORD> offsets;
  // Tells a missing section from one that exists without elements; `offsets` is empty in both
  // cases, but the loaders return 0 only for the first.
  bool found = false;
  VpdEntryHeader header{};
};

// The elements of a section, walked by `walk` (its chain or its listed order).
Elements ElementsOf(DataFile* file, LPCSTR section, std::vector<DWORD> (*walk)(DataFile*, DWORD)) {
  Elements e;
  if (!file || !section) return e;
  DWORD entry = DataFile_FindEntry(file, section);
  if (entry == 0 || !DataFile_ReadEntry(file, entry, &e.header)) return e;
  e.found = true;
  e.offsets = walk(file, entry);
  return e;
}

// Chain order follows each element's `next` link; ListedOf follows the section's index table
// instead. The choice matters where position decides the result, as in GetDispStringArray and
// LoadOptionTableFiltered.
Elements ChainOf(DataFile* file, LPCSTR section) { return ElementsOf(file, section, SectionChainOffsets); }

Elements ListedOf(DataFile* file, LPCSTR section) { return ElementsOf(file, section, SectionListedOffsets); }

// First run of decimal digits of a key, or 0; values past the slot range stay
// past it (no wrap back into range).
DWORD SlotOfKey(const char* key) {
  while (*key && (*key < '0' || *key > '9')) ++key;
  DWORD value = 0;
  for (; *key >= '0' && *key <= '9'; ++key) {
    value = value * 10 + static_cast<DWORD>(*key - '0');
    // Stops while the next step still fits: at most 0x0FFFFFFF * 10 + 9 = 2684354559, below the
    // DWORD limit. The returned 0xFFFFFFFF then fails the caller's slotCount test.
    if (value > 0x0FFFFFFF) return 0xFFFFFFFF;
  }
  return value;
}

}  // namespace

// The section drives the update: each keyed element goes to the first row with the same key,
// ignoring case. Rows without an element keep their text, and if a key occurs twice in the section
// the later readable text wins. The result says only that the section exists, not that a row
// changed.
BOOL SetDlgDispStringTable(DataFile* file, LPCSTR section, DispStringItem* table, DWORD rowCount) {
  Elements e = ChainOf(file, section);
  if (!e.found) return 0;
  for (DWORD at : e.offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    if (key[0] == 0 || !table) continue;
    for (DWORD i = 0; i < rowCount && table[i].key[0] != 0; ++i) {
      if (EqualsNoCase(table[i].key, key)) {
        ReadElementText(file, at, table[i].text, DISP_STRING_TEXT_UNITS);
        break;
      }
    }
  }
  return 1;
}

// Kinds outside 1 to 61 and the seven listed ones keep the names already in their rows. Their rows
// can still be selected and reordered by LoadOptionTableFiltered.
BOOL ListKindTakesNames(int listKind) {
  if (listKind < 1 || listKind > 61) return 0;
  switch (listKind) {
    case 3: case 14: case 30: case 32: case 40: case 50: case 60: return 0;
    default: return 1;
  }
}

BOOL SetOptionDispName(DataFile* file, DWORD elementOffset, OptionRecord* row, DWORD nameUnits, int listKind) {
  if (!ListKindTakesNames(listKind)) return 0;
  return ReadElementText(file, elementOffset, OptionRowName(row), nameUnits) ? 1 : 0;
}

BOOL LoadOptionDispNames(DataFile* file, LPCSTR section, BYTE* table, DWORD rowCount, DWORD rowSize,
                         DWORD nameUnits, int listKind) {
  Elements e = ChainOf(file, section);
  if (!e.found) return 0;
  // A row must have at least one WCHAR beyond the bare record. The section does exist, so the
  // answer is still 1.
  if (!table || rowSize < sizeof(OptionRecord) + 2) return 1;
  for (DWORD at : e.offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    if (key[0] == 0) continue;
    for (DWORD i = 0; i < rowCount; ++i) {
      OptionRecord* row = OptionRowIn(table, rowSize, i);
      // The first empty keyword closes the table, which may come before rowCount.
      if (row->keyword[0] == 0) break;
      if (EqualsNoCase(row->keyword, key)) {
        SetOptionDispName(file, at, row, nameUnits, listKind);
        break;
      }
    }
  }
  return 1;
}

// Rebuilds the table in place so that it holds the rows the section lists, in listed order. For
// rows A, B, C and listed keys C, X, A, the result is C, A and then empty rows: X matches nothing
// and B is dropped.
BOOL LoadOptionTableFiltered(DataFile* file, LPCSTR section, BYTE* table, DWORD rowCount, DWORD rowSize,
                             DWORD nameUnits, int listKind, BOOL requireFilterFlag) {
  Elements e = ListedOf(file, section);
  if (!e.found) return 0;
  // A section without the flag is reported like a missing one, and the table is left alone.
  if (requireFilterFlag && (e.header.flags & VPD_ENTRY_FLAG_LOCALISE) == 0) return 0;
  if (!table || rowSize < sizeof(OptionRecord) + 2) return 1;
  DWORD n = 0;
  while (n < rowCount && OptionRowIn(table, rowSize, n)->keyword[0] != 0) ++n;
  // Caps the elements examined. Each adds at most one row, so `kept` never passes m and the
  // zero-filled scratch always ends with an empty row.
  DWORD m = n < e.offsets.size() ? n : static_cast<DWORD>(e.offsets.size());
  // Without listed elements the table stays as it was. A section that has elements but no matching
  // key empties the list instead.
  if (m == 0) return 1;
  std::vector<BYTE> scratch(static_cast<size_t>(m + 1) * rowSize, 0);
  DWORD kept = 0;
  for (DWORD k = 0; k < m; ++k) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, e.offsets[k], key);
    if (key[0] == 0) continue;
    for (DWORD i = 0; i < n; ++i) {
      OptionRecord* row = OptionRowIn(table, rowSize, i);
      if (EqualsNoCase(row->keyword, key)) {
        // The name must be set before the copy below, since the scratch row takes over the whole
        // row, name included.
        SetOptionDispName(file, e.offsets[k], row, nameUnits, listKind);
        std::memcpy(scratch.data() + static_cast<size_t>(kept) * rowSize, row, rowSize);
        ++kept;
        break;
      }
    }
  }
  // The kept rows, then an empty row; rows past m + 1 keep their bytes, as
  // readers stop at the first empty keyword.
  std::memset(table, 0, static_cast<size_t>(m + 1) * rowSize);
  std::memcpy(table, scratch.data(), static_cast<size_t>(m + 1) * rowSize);
  return 1;
}

// The file stores the maximum first and the minimum second; the third value is not used. A section
// without a readable range gives 0 and 0 and still returns 1, while a missing section leaves both
// outputs untouched.
BOOL GetDescNumericRange(DataFile* file, LPCSTR section, LONG* minimum, LONG* maximum) {
  if (!file || !section) return 0;
  DWORD entry = DataFile_FindEntry(file, section);
  if (entry == 0) return 0;
  LONG range[3];
  if (DataFile_ReadRange(file, entry + VPD_RANGE_BLOCK_OFFSET, range)) {
    *maximum = range[0];
    *minimum = range[1];
  } else {
    *minimum = 0;
    *maximum = 0;
  }
  return 1;
}

// Places texts by chain position and ignores keys. The stride is in bytes but `units` counts
// WCHARs: with a stride of 64, element 2 goes to byte 128. An element without text leaves its slot
// unchanged and still uses up the position.
BOOL GetDispStringArray(DataFile* file, LPCSTR section, BYTE* output, DWORD strideBytes, DWORD units,
                        DWORD maxElements) {
  Elements e = ChainOf(file, section);
  if (!e.found) return 0;
  for (DWORD i = 0; i < e.offsets.size() && i < maxElements; ++i)
    ReadElementText(file, e.offsets[i], reinterpret_cast<WCHAR*>(output + static_cast<size_t>(i) * strideBytes),
                    units);
  return 1;
}

// The first matching element decides. It returns 1 even if that element's text cannot be read, and
// `output` then keeps its contents, so callers should initialise it.
BOOL GetDispStringByKey(DataFile* file, LPCSTR section, LPCSTR key, WCHAR* output, DWORD units) {
  if (!file || !key) return 0;
  Elements e = ChainOf(file, section);
  for (DWORD at : e.offsets) {
    char elementKey[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, elementKey);
    if (elementKey[0] != 0 && EqualsNoCase(elementKey, key)) {
      ReadElementText(file, at, output, units);
      return 1;
    }
  }
  return 0;
}

BOOL GetDispStringPairs(DataFile* file, LPCSTR section, void (*take)(void* context, const char* key, const WCHAR* text),
                        void* context) {
  Elements e = ChainOf(file, section);
  // Without a callback this only reports whether the section exists.
  if (!e.found || !take) return e.found ? 1 : 0;
  for (DWORD at : e.offsets) {
    char key[DATAFILE_STRING_BUFFER];
    // Cleared for each element, so one without text hands over an empty string and not the
    // previous element's text.
    WCHAR text[260] = {};
    ReadElementKey(file, at, key);
    ReadElementText(file, at, text, 260);
    // Both strings live in this loop's buffers, so the callback must copy what it wants to keep.
    // Elements with an empty key are passed on too.
    take(context, key, text);
  }
  return 1;
}

BOOL GetDispStringIndexed(DataFile* file, LPCSTR section, WCHAR* base, DWORD strideUnits, DWORD slotCount) {
  Elements e = ChainOf(file, section);
  if (!e.found) return 0;
  if (!base) return 1;
  for (DWORD at : e.offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    DWORD slot = SlotOfKey(key);
    if (slot >= slotCount) continue;
    // strideUnits is both the slot distance and the length limit, so a text cannot run into the
    // next slot. With a stride of 40, slot 3 starts at unit 120 and holds 39 characters plus the
    // zero.
    ReadElementText(file, at, base + static_cast<size_t>(slot) * strideUnits, strideUnits);
  }
  return 1;
}

// ---- registry forms -----------------------------------------------------------------------------

BOOL LoadDispTable(DataFile* file, LPCSTR section, const char* tableName) {
  const LocalizedTable* t = FindLocalizedTable(tableName);
  // The kind is checked before the cast below, because `rows` holds a different row layout for
  // each kind.
  if (!t || t->kind != TableKind::DispStrings) return 0;
  return SetDlgDispStringTable(file, section, reinterpret_cast<DispStringItem*>(t->rows), t->rowCount);
}

BOOL LoadOptionNames(DataFile* file, LPCSTR section, const char* tableName) {
  const LocalizedTable* t = FindLocalizedTable(tableName);
  if (!t || t->kind != TableKind::Options) return 0;
  return LoadOptionDispNames(file, section, t->rows, t->rowCount, t->rowSize, t->nameUnits, t->listKind);
}

BOOL LoadOptionFiltered(DataFile* file, LPCSTR section, const char* tableName, BOOL requireFilterFlag) {
  const LocalizedTable* t = FindLocalizedTable(tableName);
  if (!t || t->kind != TableKind::Options) return 0;
  return LoadOptionTableFiltered(file, section, t->rows, t->rowCount, t->rowSize, t->nameUnits, t->listKind,
                                 requireFilterFlag);
}

// Offers the texts the table holds at the moment of the call, so texts from the file take part
// only if LoadDispTable ran first.
void PropagateCaptions(const char* tableName) {
  const LocalizedTable* t = FindLocalizedTable(tableName);
  if (!t || t->kind != TableKind::DispStrings) return;
  auto* items = reinterpret_cast<DispStringItem*>(t->rows);
  for (DWORD i = 0; i < t->rowCount && items[i].key[0] != 0; ++i) {
    // Only rows whose first control id is the caption marker count, and an empty text is never
    // offered.
    if (items[i].controlIds[0] != DISP_STRING_CAPTION || items[i].text[0] == 0) continue;
    char key[33];
    // Gives OfferCaption a closed key of at most 32 characters; a longer one is cut.
    CopyNarrowCut(key, sizeof key, items[i].key);
    OfferCaption(key, items[i].text);
  }
}
