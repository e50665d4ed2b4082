// The reader of a compiled resource directory (vlmplat/resdir.h) and of the
// simpler VLM_RESOURCE table (vlmplat/gdi.h). The directory comes from a
// module file, so it is checked as a whole, once, before any entry is used:
// every offset and size lies inside the block, names are whole.
#pragma once

#include <vlmplat/resdir.h>

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct VLM_RESOURCE;  // vlmplat/gdi.h

namespace vlmplat {

// A type or a name as FindResourceW takes it: an ordinal, or a text (a text
// "#123" is the ordinal 123, as on Windows).
struct ResourceKey {
  DWORD ordinal = 0;           // non-zero for an ordinal
  std::u16string_view text;    // otherwise
  bool valid = false;          // false for an empty text or "#" with no number
};
ResourceKey ResourceKeyOf(LPCWSTR key);

// True when the whole block is a sound directory.
bool CheckResourceDirectory(const BYTE* block, size_t size);

// One resource found: its bytes and the handle FindResourceW gives for it.
struct FoundResource {
  const void* data = nullptr;
  DWORD size = 0;
  const void* handle = nullptr;  // the directory entry or table row
};

// Looks a resource up by type and name (any language) in a directory that
// CheckResourceDirectory accepted. 0, or ERROR_RESOURCE_TYPE_NOT_FOUND when
// no resource has the type, ERROR_RESOURCE_NAME_NOT_FOUND when none of the
// type has the name.
DWORD FindInResourceDirectory(const BYTE* block, size_t size, const ResourceKey& type, const ResourceKey& name,
                              FoundResource* found);
// An index of a checked directory's entries whose type and name are both
// ordinals (the first entry of each pair, as the scan above finds it), for
// lookups that do not walk the whole directory.
struct ResourceIndex {
  std::unordered_map<DWORD, DWORD> entries;  // type << 16 | name -> entry number
  std::unordered_set<DWORD> types;           // the ordinal types present
};
ResourceIndex IndexResourceDirectory(const BYTE* block, size_t size);
// The resource of entry `number` of a checked directory.
FoundResource DirectoryEntryResource(const BYTE* block, DWORD number);

// The same over a table that ends with type 0 (ordinals only).
DWORD FindInResourceTable(const VLM_RESOURCE* table, const ResourceKey& type, const ResourceKey& name,
                          FoundResource* found);

// Whether `handle` is an entry of the directory or a row of the table, and
// then the resource it names.
bool ResourceOfDirectoryHandle(const BYTE* block, size_t size, const void* handle, FoundResource* found);
bool ResourceOfTableHandle(const VLM_RESOURCE* table, const void* handle, FoundResource* found);

}  // namespace vlmplat
