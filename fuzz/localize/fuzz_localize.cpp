// Arbitrary bytes as VLMDRVXD.VPD through the whole localisation pass (every
// loader, section build, pool and reader), then the tables are put back, so
// each input starts from the built-in state. Nothing may fault, hang or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "datafile/datafile.h"
#include "localize/localize.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/trays.h"

namespace {

std::string TempPath() {
  static std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/fuzz_localize_" + std::to_string(getpid()) + ".vpd";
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
  DataFile* file = DataFile_OpenW(Wide(path).c_str());
  if (file == nullptr) return 0;
  LocalizeState state{};
  for (HGLOBAL& pool : state.pools) pool = GlobalAlloc(GHND, MESSAGE_POOL_BYTES);
  LoadDispStringTablesFromFile(file, nullptr, &state);
  FindMessageStr(5, "AuthServerBusy");
  GetInstallerErrorMessage(3);
  DataFile_Close(file);
  for (HGLOBAL pool : state.pools) GlobalFree(pool);
  if (state.model) DestroyDeviceDescription(state.model);
  if (state.installedOptions) FreeDeviceOptionTable(state.installedOptions);
  if (state.mediaTypeLists) FreeMediaTypeLists(state.mediaTypeLists);
  ResetLocalizedTables();
  return 0;
}
