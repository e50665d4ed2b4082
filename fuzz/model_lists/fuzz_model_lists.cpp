// Arbitrary bytes as VLMDRVXD.VPD for what the UI library builds beside the
// model record: the installed-option table with the DevOption template
// defaults, the media-type lists, the tray table and the default lookups.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "model/trays.h"

namespace {

std::string TempPath() {
  static std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/fuzz_model_lists_" + std::to_string(getpid()) + ".vpd";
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
  DataFile* file = DataFile_OpenW(wide.c_str());
  if (file == nullptr) return 0;
  DeviceDescription* d = CreateDeviceDescription(file, ModelReader::UiLibrary);
  if (d != nullptr) {
    d->InterimAuthenticSetting = size & 1;
    d->FixSecurePrintMode = 2;
    d->Overlay_Shared = 1;
    DevOption tmpl = {};
    DeviceOptionTable* table = LoadDeviceOptionTable(file, d, &tmpl);
    LoadDevOptionDefaults(file, d, "A4", &tmpl);
    IsDevOptionSet(&tmpl, table, "OpFixSecurePrint", "EnaOpFixSecurePrint");
    std::string dump;
    DumpDeviceOptionTable(dump, table);
    FreeDeviceOptionTable(table);
    FreeMediaTypeLists(CreateMediaTypeLists(file, d));
    LONG id = 0;
    GetPaperSourceDefaultId(&id, "FCoverTray", file);
    BYTE byteId = 0;
    GetListDefaultIdByte("NME_Density", &byteId, d->NMEDensityList, file);
    GetPaperSizeRecord(file, d, "Letter", &id, nullptr);
    GetJobRetentionDefault(file, d, &byteId);
    DestroyDeviceDescription(d);
  }
  DataFile_Close(file);
  ResetTrayTable();
  return 0;
}
