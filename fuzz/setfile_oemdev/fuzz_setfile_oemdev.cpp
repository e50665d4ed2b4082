// Arbitrary UTF-16 text read as the [OEMDEV] section into a default block, in
// the mode and with the restore items the first byte picks, then written
// back. The block's head and the fields no key names must stay as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stores/setfile/oemdev_section.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const BYTE pick = data[0];
  SettingFile* doc = SettingFile_ParseBytes(data + 1, DWORD(size - 1));
  if (!doc) return 0;
  static OEMDEV defaults;
  static const bool ready = (OemDevLoadBuiltInDefaults(defaults), true);
  (void)ready;
  OEMDEV block = defaults;
  BYTE items[kRestoreItemCount];
  for (int i = 0; i < kRestoreItemCount; ++i) items[i] = BYTE(pick >> i & 1);
  FixSettingRecord fix{};
  fix.count = 1;
  memcpy(fix.rows[0].key, "SelectColor", 12);
  SettingFile_XchgOEMDEV(doc, &block, kSettingXchgRead, pick & 1 ? kSettingModeInstaller : kSettingModeEasySet, items,
                         pick & 2 ? &fix : nullptr);
  if (memcmp(&block, &defaults, 52) != 0 || memcmp(block.szVLUserKey, defaults.szVLUserKey, 73) != 0 ||
      block.dwCheckSum != defaults.dwCheckSum)
    abort();
  SettingFile* out = SettingFile_Create();
  SettingFile_XchgOEMDEV(out, &block, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr);
  SettingFile_Free(out);
  SettingFile_Free(doc);
  return 0;
}
