// Arbitrary bytes as a favourite blob from the printer's data or the user's
// key. The walk may take any prefix of whole entries; building the blob again
// from what it took must give exactly that prefix.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stores/easyset/easyset.h"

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
  return 0;
}
