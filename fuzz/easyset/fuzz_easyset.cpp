// Arbitrary bytes as a favourite blob from the printer's data or the user's
// key. The walk may take any prefix of whole entries; building the blob again
// from what it took must give exactly that prefix.
//
// The same bytes as the UTF-16 text of a favourite file to import: the
// check of its header against a fixed printer, the check of its settings,
// and, for a file both accept, the entry made of it applied to a document
// block. What the checks let through never puts a control character into a
// text of the block, nor a quote into one the job header carries.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sheetui/favfiles/favfiles.h"
#include "stores/easyset/easyset.h"
#include "stores/setfile/easyset_parts.h"

namespace {

template <size_t N>
bool HasControl(const WCHAR (&text)[N], bool quote) {
  for (size_t i = 0; i < N && text[i]; ++i)
    if (text[i] < 0x20 || text[i] == 0x7F || (quote && text[i] == u'"')) return true;
  return false;
}

void ImportAndApply(const uint8_t* data, size_t size) {
  SettingFile* doc = SettingFile_ParseBytes(data, static_cast<DWORD>(size));
  if (!doc) return;
  EasySetHeader header = {};
  const bool read = SettingFile_ReadHeader(doc, nullptr, &header, nullptr) != FALSE;
  EasySetImportFacts facts = {};
  lstrcpynW(facts.driverName, u"QX380-2 Series Mono", 261);
  lstrcpynW(facts.system, u"Windows NT x86 Version-3", 32);
  lstrcpynW(facts.language, u"EN-US", 9);
  WCHAR name[32] = {};
  if (read) std::memcpy(name, header.name, sizeof header.name - sizeof(WCHAR));
  const LONG verdict = EasySet_ImportVerdict(read ? &header : nullptr, name, FALSE, &facts);
  WCHAR message[400];
  EasySet_ImportMessageText(verdict, read ? &header : nullptr, &facts, message, 400);
  const bool accepted = (verdict == 0 || verdict == kEasyFileMsgVersion) && !EasySet_FindRefusedSetting(doc, nullptr, 0);
  EasySetRecord* entry = accepted ? EasySet_CreateFromSettings(doc) : nullptr;
  SettingFile_Free(doc);
  if (!entry) return;
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  EasySetParts* parts = LoadSettingRecordFromText(nullptr, &entry->header, entry->text, &block);
  if (parts) {
    EasySet_ClampPositions(parts->formCount, parts->sharedWatermarkCount, parts->userWatermarkCount, &block);
    if (HasControl(block.szChapterPage, true) || HasControl(block.WmkInfo.szWmkStr, false) ||
        HasControl(block.WmkInfo.szWmkTitle, false) || HasControl(block.szCPText, false))
      std::abort();
    EasySetParts_Free(parts);
  }
  EasySet_FreeRecord(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kEasySetChunkSize * 8) return 0;
  EasySetList* list = EasySet_NewList();
  if (!list) return 0;
  const LONG taken = EasySet_ParseBlob(list, data, static_cast<DWORD>(size), 0);
  if (taken != EasySet_Count(list)) std::abort();
  // Every entry whose stored name ends inside its 32 units is found by it.
  for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r)) {
    bool terminated = false;
    for (WCHAR c : r->header.name) terminated |= c == 0;
    if (terminated && EasySet_Find(list, r->header.name, 0) == nullptr) std::abort();
  }
  DWORD built = 0;
  BYTE* blob = EasySet_BuildBlob(list, 0, &built);
  if (built > size || (built && std::memcmp(blob, data, built) != 0)) std::abort();
  if (blob) LocalFree(blob);
  EasySetOrderTable order = {};
  order.count = 1;
  order.rows[0].perUser = 0;
  if (list->last) lstrcpynW(order.rows[0].name, list->last->header.name, 32);
  EasySet_ApplyOrder(&order, list);
  EasySet_FreeList(list);
  ImportAndApply(data, size);
  return 0;
}
