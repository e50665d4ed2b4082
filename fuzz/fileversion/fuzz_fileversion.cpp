// Arbitrary bytes as a module file: the version-resource reader follows the
// file's own offsets and counts, and must stay inside the file whatever they say.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-fileversion-" + std::to_string(getpid()) + ".dll";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::u16string wide(path.begin(), path.end());
  DWORD handle = 0;
  const DWORD need = GetFileVersionInfoSizeW(wide.c_str(), &handle);
  if (need > 0 && need < 4096) {
    std::vector<BYTE> block(need);
    LPVOID value = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoW(wide.c_str(), handle, need, block.data()) &&
        VerQueryValueW(block.data(), u"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
      volatile DWORD major = static_cast<const VS_FIXEDFILEINFO*>(value)->dwProductVersionMS >> 16;
      (void)major;
    }
  }
  return 0;
}
