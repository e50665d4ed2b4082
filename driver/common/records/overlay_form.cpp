#include "records/overlay_form.h"

#include <cstring>

BOOL Form_CheckHeader(const void* header) {
  if (header == nullptr) return FALSE;
  const auto* h = static_cast<const BYTE*>(header);
  if (std::memcmp(h, "VFO1", 4) != 0) return FALSE;
  WORD version = static_cast<WORD>(h[4] | h[5] << 8);
  WORD size = static_cast<WORD>(h[6] | h[7] << 8);
  return (version == kOverlayFormVersion1 && size == kOverlayFormHeaderSize1) ||
         (version == kOverlayFormVersion2 && size == kOverlayFormHeaderSize2);
}

namespace {

BOOL ReadExactly(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

}  // namespace

BOOL Form_ReadHeader(LPCWSTR path, OverlayFormHeader* out) {
  if (path == nullptr || out == nullptr) return FALSE;
  std::memset(out, 0, sizeof *out);
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  auto* bytes = reinterpret_cast<BYTE*>(out);
  BOOL ok = ReadExactly(file, bytes, 8) && Form_CheckHeader(bytes) &&
            ReadExactly(file, bytes + 8, static_cast<DWORD>(out->headerSize) - 8);
  CloseHandle(file);
  if (!ok) std::memset(out, 0, sizeof *out);
  return ok;
}
