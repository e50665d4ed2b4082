// Arbitrary bytes as VLMDRVXD.VPD through the whole localisation pass (every
// loader, section build, pool and reader), then the tables are put back, so
// each input starts from the built-in state. Nothing may fault, hang or leak.
#include <cstdint>

#include "../common/fuzz_file.h"

#include "datafile/datafile.h"
#include "stores/localize/localize.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/trays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_localize", ".vpd");
  if (!input.Write(data, size)) return 0;
  DataFile* file = DataFile_OpenW(input.wide());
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
