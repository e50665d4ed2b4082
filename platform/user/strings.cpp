// LoadStringW: string id n lives in the string block (RT_STRING) n / 16 + 1
// at place n % 16; a block holds sixteen counted strings (a WORD length, then
// that many UTF-16 units, no terminator), an empty one for an unused id.
#include <cstring>

#include "base/internal.h"
#include "base/resource_directory.h"

#include <vlmplat/user.h>

namespace vlmplat {
namespace {

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (buffer == nullptr || bufferMax < 0) return Fail(ERROR_INVALID_PARAMETER);
  if (bufferMax > 0) buffer[0] = 0;
  if (id > 0xFFFF) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  FoundResource block;
  DWORD error = FindModuleResource(reinterpret_cast<HMODULE>(instance), RT_STRING, MAKEINTRESOURCEW(id / 16 + 1),
                                   &block);
  if (error != 0) return Fail(error);
  auto p = static_cast<const BYTE*>(block.data);
  DWORD at = 0;
  for (UINT place = 0;; ++place) {
    WORD length;
    if (block.size - at < 2) return Fail(ERROR_INVALID_DATA);
    std::memcpy(&length, p + at, 2);
    at += 2;
    if ((block.size - at) / 2 < length) return Fail(ERROR_INVALID_DATA);
    if (place == id % 16) {
      if (length == 0) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
      // A buffer size of 0 asks for a pointer to the text itself.
      if (bufferMax == 0) {
        const void* text = p + at;
        std::memcpy(buffer, &text, sizeof text);
        return length;
      }
      const int n = length < bufferMax - 1 ? length : bufferMax - 1;
      std::memcpy(buffer, p + at, size_t(n) * 2);
      buffer[n] = 0;
      return n;
    }
    at += DWORD(length) * 2;
  }
}
