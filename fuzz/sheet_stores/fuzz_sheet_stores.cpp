// Arbitrary bytes as the per-user values a sheet loads its lists from. The
// input is cut into values: a count (u32), then values of a length byte and
// four times that many bytes, stored as the list's page rows and form
// texts; on Windows NT 4.0 the bytes are the host form list's INI section.
// Every list must load within its bounds and free cleanly.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stores/overlay/form_lists.h"
#include "records/intersheet.h"
#include "records/overlay_form.h"
#include "stores/uiquery/ui_query.h"

namespace {

const char16_t kBase[] = u"Software\\Velmora\\QX380-2 Series\\Fuzz";

void Put(const char16_t* subKey, const char16_t* name, DWORD type, const uint8_t* data, DWORD size) {
  std::u16string path = kBase;
  if (subKey) path += subKey;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, type, data, size);
  RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    char folder[] = "/tmp/fuzz_sheet_stores_XXXXXX";
    return mkdtemp(folder) && VlmSetSystemRoot(folder);
  }();
  if (!ready || size < 4 || size > 8192) return 0;
  RegDeleteKeyW(HKEY_CURRENT_USER, (std::u16string(kBase) + u"\\InterSheetList1").c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, kBase);
  Put(u"\\InterSheetList1", u"ISPageListNum", REG_DWORD, data, 4);
  Put(nullptr, u"FormCount", REG_DWORD, data, 4);
  size_t at = 4;
  for (DWORD i = 1; at < size && i <= 8; ++i) {
    const size_t n = data[at++] * 4u;
    const DWORD take = static_cast<DWORD>(n < size - at ? n : size - at);
    WCHAR name[32];
    wsprintfW(name, u"ISPageListData%u", i);
    Put(u"\\InterSheetList1", name, REG_BINARY, data + at, take);
    wsprintfW(name, u"Form%u", i);
    Put(nullptr, name, REG_SZ, data + at, take & ~1u);
    Put(u"\\InterSheetList1", u"InterSheetListName", REG_SZ, data + at, take & ~1u);
    at += take;
  }
  InterSheetList* list = LoadCurrentUserInterSheetList(u"Velmora", u"Fuzz", u"QX380-2 Series", 1, data[0] & 1);
  if (list) {
    if (list->count > kInterSheetListMaxRows || (list->count && !list->pages)) std::abort();
    if (lstrlenW(list->name) > 16) std::abort();
    FreeInterSheetList(list);
  }
  DevFormList* forms = DevFormList_Load(u"Velmora", u"Fuzz", u"QX380-2 Series");
  for (DevFormNode* node = DevFormList_GetFirst(forms); node; node = node->next)
    if (std::memchr(node->name, 0, sizeof node->name) == nullptr) std::abort();
  DevFormList_Free(forms);
  FormList_Free(FormList_Load(u"Velmora", u"Fuzz", u"QX380-2 Series"));
  // Windows NT 4.0 keeps the host list in ZURERU.INI: the input as the
  // printer's section of that file, loaded and saved back.
  VlmSetSystemVersion(4, 0, VER_PLATFORM_WIN32_NT);
  WCHAR ini[MAX_PATH];
  char host[1024];
  if (Form_ListIniFile(ini, MAX_PATH) && VlmHostPath(ini, host, sizeof host)) {
    if (FILE* f = std::fopen(host, "wb")) {
      std::fputs("[Fuzz]\r\n", f);
      std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
    FormFileList* hostForms = FormList_Load(u"Velmora", u"Fuzz", u"QX380-2 Series");
    FormList_Save(hostForms);
    FormList_Free(hostForms);
  }
  VlmResetSystemVersion();
  return 0;
}
