// Arbitrary bytes as VLMDRVXD.VPD: the rendering core's colour-setting
// command table and separator-page texts must neither fault nor hang, and
// what they build must be well formed.
#include "datafile/datafile.h"
#include "coremodel/model.h"

#include <cstdint>
#include <cstring>

#include "../common/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_core_tables", ".vpd");
  if (!input.Write(data, size)) return 0;
  DataFile* file = DataFile_OpenW(input.wide());
  if (file == nullptr) return 0;
  ColorSettingCmd* table = Model_BuildColorSettingCmds(file);
  for (const ColorSettingCmd* c = table; c != nullptr && c->name[0]; ++c) {
    if (strnlen(c->name, sizeof c->name) == sizeof c->name) __builtin_trap();
    for (const ColorSettingPair* p = c->pairs; p != nullptr && p->key[0]; ++p)
      if (strnlen(p->key, sizeof p->key) == sizeof p->key || strnlen(p->value, sizeof p->value) == sizeof p->value)
        __builtin_trap();
  }
  Model_FreeColorSettingCmds(table);
  SeparatorTextRecord rows[kSepTextCount];
  Model_DefaultSeparatorTexts(rows);
  Model_ApplySeparatorSection(file, rows);
  for (const SeparatorTextRecord& r : rows)
    if (r.text[31] != 0 || r.key[31] != 0) __builtin_trap();
  DataFile_Close(file);
  return 0;
}
