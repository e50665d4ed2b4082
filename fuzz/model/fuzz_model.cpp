// Arbitrary bytes as VLMDRVXD.VPD: every library's build of the model record,
// its dump and its release must neither fault nor hang.
#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/dump.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string TempPath() {
  static std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/fuzz_model_" + std::to_string(getpid()) + ".vpd";
  }();
  return path;
}

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = TempPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size != 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::u16string wide = Wide(path);
  for (ModelReader reader : {ModelReader::UiLibrary, ModelReader::PrinterInterface, ModelReader::RenderingCore}) {
    DataFile* file = DataFile_OpenW(wide.c_str());
    if (file == nullptr) break;
    DeviceDescription* d = CreateDeviceDescription(file, reader);
    DataFile_Close(file);
    std::string text = DumpDeviceDescription(d);
    if (text.empty()) __builtin_trap();
    DestroyDeviceDescription(d);
  }
  return 0;
}
