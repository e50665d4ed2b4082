// Arbitrary bytes as VLMDRVXD.VPD for what the UI library builds beside the
// model record: the installed-option table with the DevOption template
// defaults, the media-type lists, the tray table and the default lookups.
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "model/trays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_model_lists", ".vpd");
  if (!input.Write(data, size)) return 0;
  DataFile* file = DataFile_OpenW(input.wide());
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
