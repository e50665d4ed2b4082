#include "base/resource_directory.h"

#include <vlmplat/gdi.h>

#include <cstring>

namespace vlmplat {
namespace {

VLM_RESDIR_HEADER HeaderOf(const BYTE* block) {
  VLM_RESDIR_HEADER h;
  std::memcpy(&h, block, sizeof h);
  return h;
}

VLM_RESDIR_ENTRY EntryAt(const BYTE* block, DWORD index) {
  VLM_RESDIR_ENTRY e;
  std::memcpy(&e, block + HeaderOf(block).entryOffset + size_t(index) * sizeof e, sizeof e);
  return e;
}

WCHAR UpperAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c; }

// A counted name at `offset`: checked to lie inside the block.
bool NameFits(const BYTE* block, size_t size, DWORD offset) {
  if (offset > size || size - offset < 2) return false;
  WORD length;
  std::memcpy(&length, block + offset, 2);
  return length > 0 && (size - offset - 2) / 2 >= length;
}

bool KeyFits(const BYTE* block, size_t size, DWORD key) {
  if (key & VLM_RESDIR_NAMED) return NameFits(block, size, key & ~VLM_RESDIR_NAMED);
  return key != 0 && key <= 0xFFFF;
}

bool KeyMatches(const BYTE* block, DWORD stored, const ResourceKey& key) {
  if (!(stored & VLM_RESDIR_NAMED)) return key.ordinal != 0 && stored == key.ordinal;
  if (key.ordinal != 0) return false;
  const BYTE* p = block + (stored & ~VLM_RESDIR_NAMED);
  WORD length;
  std::memcpy(&length, p, 2);
  if (length != key.text.size()) return false;
  for (WORD i = 0; i < length; ++i) {
    WCHAR c;
    std::memcpy(&c, p + 2 + 2 * size_t(i), 2);
    if (UpperAscii(c) != UpperAscii(key.text[i])) return false;
  }
  return true;
}

}  // namespace

ResourceKey ResourceKeyOf(LPCWSTR key) {
  ResourceKey k;
  if (IS_INTRESOURCE(key)) {
    k.ordinal = DWORD(reinterpret_cast<ULONG_PTR>(key));
    k.valid = k.ordinal != 0;
    return k;
  }
  std::u16string_view text(key);
  if (!text.empty() && text[0] == u'#') {
    DWORD n = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] < u'0' || text[i] > u'9' || n > 0xFFFF) return k;
      n = n * 10 + (text[i] - u'0');
    }
    k.ordinal = n;
    k.valid = n != 0 && n <= 0xFFFF;
    return k;
  }
  k.text = text;
  k.valid = !text.empty();
  return k;
}

bool CheckResourceDirectory(const BYTE* block, size_t size) {
  if (block == nullptr || size < sizeof(VLM_RESDIR_HEADER)) return false;
  const VLM_RESDIR_HEADER h = HeaderOf(block);
  if (h.magic != VLM_RESDIR_MAGIC || h.totalSize > size || h.totalSize < sizeof h) return false;
  size = h.totalSize;
  if (h.entryOffset < sizeof h || h.entryOffset > size || h.entryOffset % 4 != 0) return false;
  if ((size - h.entryOffset) / sizeof(VLM_RESDIR_ENTRY) < h.entryCount) return false;
  for (DWORD i = 0; i < h.entryCount; ++i) {
    const VLM_RESDIR_ENTRY e = EntryAt(block, i);
    if (!KeyFits(block, size, e.type) || !KeyFits(block, size, e.name)) return false;
    if (e.dataOffset > size || size - e.dataOffset < e.dataSize) return false;
  }
  return true;
}

DWORD FindInResourceDirectory(const BYTE* block, size_t, const ResourceKey& type, const ResourceKey& name,
                              FoundResource* found) {
  const VLM_RESDIR_HEADER h = HeaderOf(block);
  bool typeSeen = false;
  for (DWORD i = 0; i < h.entryCount; ++i) {
    const VLM_RESDIR_ENTRY e = EntryAt(block, i);
    if (!KeyMatches(block, e.type, type)) continue;
    typeSeen = true;
    if (!KeyMatches(block, e.name, name)) continue;
    found->data = block + e.dataOffset;
    found->size = e.dataSize;
    found->handle = block + h.entryOffset + size_t(i) * sizeof(VLM_RESDIR_ENTRY);
    return 0;
  }
  return typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
}

ResourceIndex IndexResourceDirectory(const BYTE* block, size_t) {
  ResourceIndex index;
  const VLM_RESDIR_HEADER h = HeaderOf(block);
  for (DWORD i = 0; i < h.entryCount; ++i) {
    const VLM_RESDIR_ENTRY e = EntryAt(block, i);
    if ((e.type & VLM_RESDIR_NAMED) || (e.name & VLM_RESDIR_NAMED)) continue;
    index.types.insert(e.type);
    index.entries.emplace(e.type << 16 | e.name, i);
  }
  return index;
}

FoundResource DirectoryEntryResource(const BYTE* block, DWORD number) {
  const VLM_RESDIR_ENTRY e = EntryAt(block, number);
  return FoundResource{block + e.dataOffset, e.dataSize,
                       block + HeaderOf(block).entryOffset + size_t(number) * sizeof(VLM_RESDIR_ENTRY)};
}

DWORD FindInResourceTable(const VLM_RESOURCE* table, const ResourceKey& type, const ResourceKey& name,
                          FoundResource* found) {
  bool typeSeen = false;
  for (const VLM_RESOURCE* r = table; r != nullptr && r->type != 0; ++r) {
    if (type.ordinal == 0 || r->type != type.ordinal) continue;
    typeSeen = true;
    if (name.ordinal == 0 || r->id != name.ordinal) continue;
    *found = FoundResource{r->data, r->size, r};
    return 0;
  }
  return typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
}

bool ResourceOfDirectoryHandle(const BYTE* block, size_t, const void* handle, FoundResource* found) {
  const VLM_RESDIR_HEADER h = HeaderOf(block);
  const BYTE* first = block + h.entryOffset;
  auto p = static_cast<const BYTE*>(handle);
  // Compared as addresses: a foreign pointer must not be subtracted from ours.
  auto at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(first);
  if (at < start) return false;
  const uintptr_t delta = at - start;
  if (delta % sizeof(VLM_RESDIR_ENTRY) != 0 || delta / sizeof(VLM_RESDIR_ENTRY) >= h.entryCount) return false;
  const VLM_RESDIR_ENTRY e = EntryAt(block, DWORD(delta / sizeof(VLM_RESDIR_ENTRY)));
  *found = FoundResource{block + e.dataOffset, e.dataSize, handle};
  return true;
}

bool ResourceOfTableHandle(const VLM_RESOURCE* table, const void* handle, FoundResource* found) {
  for (const VLM_RESOURCE* r = table; r != nullptr && r->type != 0; ++r) {
    if (r == handle) {
      *found = FoundResource{r->data, r->size, r};
      return true;
    }
  }
  return false;
}

}  // namespace vlmplat
