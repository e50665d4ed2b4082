// Arbitrary bytes as VLMDRVXD.VPD: every library's build of the model record,
// its dump and its release must neither fault nor hang.
#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/dump.h"

#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_model", ".vpd");
  if (!input.Write(data, size)) return 0;
  for (ModelReader reader : {ModelReader::UiLibrary, ModelReader::PrinterInterface, ModelReader::RenderingCore}) {
    DataFile* file = DataFile_OpenW(input.wide());
    if (file == nullptr) break;
    DeviceDescription* d = CreateDeviceDescription(file, reader);
    DataFile_Close(file);
    std::string text = DumpDeviceDescription(d);
    if (text.empty()) __builtin_trap();
    DestroyDeviceDescription(d);
  }
  return 0;
}
