// Finding an option item and one of its parameters by what the host names them.
#include "uikit/optitem/optitem_find.h"

POPTITEM FindOptItemByPubId(POPTITEM items, DWORD count, BYTE pubId) {
  // A null list fails the loop condition at once and gives null, whatever `count` says.
  for (DWORD i = 0; items && i < count; ++i)
    if (items[i].DMPubID == pubId) return &items[i];
  return nullptr;
}

POPTITEM FindOptItemByName(POPTITEM items, DWORD count, ULONG_PTR name) {
  if (!items) return nullptr;
  for (DWORD i = 0; i < count; ++i) {
    ULONG_PTR itemName = reinterpret_cast<ULONG_PTR>(items[i].pName);
    // The two kinds of name are kept apart because an id below 0x10000 is no address and must not
    // reach lstrcmpW.
    if (IsResourceName(name)) {
      if (itemName == name) return &items[i];
    } else if (!IsResourceName(itemName) && lstrcmpW(items[i].pName, reinterpret_cast<LPCWSTR>(name)) == 0) {
      return &items[i];
    }
  }
  return nullptr;
}

void SelectOptParamByName(POPTITEM item, ULONG_PTR data) {
  if (!item) return;
  // Set before the checks, so an item without a type or parameters, or without a match, ends at 0.
  item->Sel = 0;
  const POPTTYPE type = item->pOptType;
  if (!type || !type->pOptParam) return;
  for (WORD i = 0; i < type->Count; ++i) {
    const ULONG_PTR p = reinterpret_cast<ULONG_PTR>(type->pOptParam[i].pData);
    // The range test on `data` keeps a text address from matching an id by its low 16 bits:
    // 0x20009 does not select id 9.
    const bool match = IsResourceName(p) ? data <= 0xFFFF && (p & 0xFFFF) == (data & 0xFFFF)
                                       : data >= 0x10000 && lstrcmpW(reinterpret_cast<LPCWSTR>(p),
                                                                     reinterpret_cast<LPCWSTR>(data)) == 0;
    if (match) {
      item->Sel = i;
      return;
    }
  }
}
