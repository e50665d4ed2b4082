// Arbitrary UTF-16 text read through every section of an installer's
// settings file and through a favourite's part set, then written back.
// Counts out of range must fail their section, never write past a record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stores/setfile/easyset_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const BYTE pick = data[0];
  SettingFile* doc = SettingFile_ParseBytes(data + 1, DWORD(size - 1));
  if (!doc) return 0;
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  EasySetParts* parts = EasySetParts_New();
  parts->oemdev = &block;
  DevOptionLoadBuiltInDefaults(parts->devOption);
  for (int i = 0; i < 8; ++i) parts->header.restoreItems[i] = BYTE(pick >> i & 1);
  SettingFile_XchgAll(kSettingXchgRead, doc, nullptr, parts);
  SettingFile_XchgEasySetParts(parts, kSettingXchgRead, doc);
  if (parts->devOption.OptionCount > DEVOPTION_MAX_OPTIONS || parts->customPapers.count < 0 ||
      parts->customPapers.count > kCustomPaperMaxEntries || parts->userWatermarkCount > kMaxUserWatermarks ||
      parts->sharedWatermarkCount > kMaxSharedWatermarks || parts->orderCount > kMaxWatermarkOrder ||
      parts->formCount > kMaxOverlayForms)
    abort();
  SettingFile* out = SettingFile_Create();
  SettingFile_XchgAll(kSettingXchgWrite, out, nullptr, parts);
  SettingFile_Free(out);
  EasySetParts_Free(parts);
  SettingFile_Free(doc);
  return 0;
}
