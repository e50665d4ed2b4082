// The compiled resource directory reader over arbitrary bytes: a directory is
// accepted whole or refused, and every lookup in an accepted one stays inside
// the bytes given; the index of ordinal entries agrees with the scan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/resource_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so any read past it is caught.
  std::vector<BYTE> block(data, data + size);
  if (!vlmplat::CheckResourceDirectory(block.data(), block.size())) return 0;
  const vlmplat::ResourceIndex index = vlmplat::IndexResourceDirectory(block.data(), block.size());
  const LPCWSTR types[] = {MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(6), u"AVI", u"#2"};
  const LPCWSTR names[] = {MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(100), u"NAME", u"#11141"};
  for (LPCWSTR type : types) {
    for (LPCWSTR name : names) {
      vlmplat::FoundResource found;
      if (vlmplat::FindInResourceDirectory(block.data(), block.size(), vlmplat::ResourceKeyOf(type),
                                           vlmplat::ResourceKeyOf(name), &found) != 0)
        continue;
      volatile BYTE sum = 0;
      auto p = static_cast<const BYTE*>(found.data);
      for (DWORD i = 0; i < found.size; ++i) sum = BYTE(sum + p[i]);
      vlmplat::FoundResource again;
      if (IS_INTRESOURCE(type) && IS_INTRESOURCE(name)) {
        // The index finds what the scan finds.
        const DWORD key = DWORD(reinterpret_cast<ULONG_PTR>(type)) << 16 | DWORD(reinterpret_cast<ULONG_PTR>(name));
        auto it = index.entries.find(key);
        if (it == index.entries.end() ||
            vlmplat::DirectoryEntryResource(block.data(), it->second).handle != found.handle)
          __builtin_trap();
      }
      if (!vlmplat::ResourceOfDirectoryHandle(block.data(), block.size(), found.handle, &again) ||
          again.data != found.data || again.size != found.size)
        __builtin_trap();
    }
  }
  return 0;
}
