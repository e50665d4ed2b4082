// Arbitrary bytes as a settings file: loaded, queried, written as text, and
// read again. A text the writer made must come back unchanged after one more
// read and write. Nothing may fault, hang or leak.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../common/fuzz_file.h"

#include "stores/setfile/ini_file.h"
#include "stores/setfile/setting_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_setfile", ".vsf");
  if (!input.Write(data, size)) return 0;
  IniFile ini;
  if (IniFile_Load(&ini, input.wide(), 1252)) {
    WCHAR value[260];
    IniFile_GetString(&ini, u"PersonalInfo", u"VLUserKey", u"", value, 260);
  }
  SettingFile* doc = SettingFile_Load(input.wide());
  if (!doc) return 0;
  WCHAR text[64];
  LONG number = 0;
  char ansi[33];
  for (const SettingSection* s = doc->first; s; s = s->next) {
    if (!s->name[0] || !s->first || s->first->kind != kSettingLineEntry) continue;
    SettingFile_ReadString(doc, s->name, s->first->key, text, 64);
    SettingFile_ReadInt(doc, s->name, s->first->key, &number);
    SettingFile_ReadAnsiString(doc, s->name, s->first->key, ansi, sizeof ansi);
  }
  SettingFile_SetValue(doc, u"Fuzz", u"key", u"1");
  DWORD bytes = 0;
  LPWSTR first = SettingFile_ToText(doc, &bytes);
  SettingFile_Free(doc);
  if (!first) return 0;
  if (bytes) {
    SettingFile* again = SettingFile_ParseBytes(first, bytes);
    DWORD bytes2 = 0;
    LPWSTR second = again ? SettingFile_ToText(again, &bytes2) : nullptr;
    if (!second || bytes2 != bytes || memcmp(first, second, bytes) != 0) abort();
    GlobalFree(second);
    SettingFile_Free(again);
  }
  GlobalFree(first);
  return 0;
}
