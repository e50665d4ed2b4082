// Reading the MessageStr and HintStr pools by slot.
#include <cstring>

#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "state/state.h"

namespace {

// Shared by both pools. The buffer is cleared before the pool and slot are checked, so a bad slot
// or an unloaded pool still leaves an empty text.
void CopySlot(HGLOBAL pool, LONG slot, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return;
  std::memset(buffer, 0, capacity * sizeof(WCHAR));
  if (!pool || slot < 0 || slot >= MESSAGE_POOL_SLOTS) return;
  auto* locked = static_cast<LPCWSTR>(GlobalLock(pool));
  if (!locked) return;
  // The copy stays inside the slot: a wide buffer never reaches the next text.
  const DWORD units = capacity - 1 < MESSAGE_POOL_SLOT_UNITS - 1 ? capacity - 1 : MESSAGE_POOL_SLOT_UNITS - 1;
  // At most capacity - 1 units are copied, and the cleared last unit ends the text: a capacity of
  // 4 turns "first" into "fir".
  std::memcpy(buffer, GetPoolStringAddress(locked, static_cast<DWORD>(slot)), units * sizeof(WCHAR));
  GlobalUnlock(pool);
  UnescapeNewlines(buffer);
}

}  // namespace

void GetPoolString(LONG slot, LPWSTR buffer, DWORD capacity) { CopySlot(GetMessageStrPool(), slot, buffer, capacity); }

void GetHintPoolString(LONG slot, LPWSTR buffer, DWORD capacity) { CopySlot(GetHintStrPool(), slot, buffer, capacity); }

BOOL HasPoolString(LONG slot) {
  WCHAR text[MESSAGE_POOL_SLOT_UNITS];
  GetPoolString(slot, text, MESSAGE_POOL_SLOT_UNITS);
  return text[0] != 0;
}

BOOL PoolStringHasNumberArg(LONG slot) {
  WCHAR text[MESSAGE_POOL_SLOT_UNITS];
  GetPoolString(slot, text, MESSAGE_POOL_SLOT_UNITS);
  // Stops one unit before the end of the array, so looking at the character after a "%" stays
  // inside it.
  for (DWORD i = 0; i + 1 < MESSAGE_POOL_SLOT_UNITS && text[i]; ++i)
    if (text[i] == u'%' && text[i + 1] == u'd') return TRUE;
  return FALSE;
}
