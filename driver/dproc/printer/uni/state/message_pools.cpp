// The six message pools: moveable blocks of 999 slots of 350 UTF-16 units
// each, filled by the localisation pass (at once, or when first read) and
// read by slot number.
#include <mutex>

#include "state/state.h"

namespace {

const char* const kPoolSections[MESSAGE_POOL_COUNT] = {
    "MessageStr", "ChgMessageStr", "CstMessageStr", "ToolChipStr", "ViewTipsStr", "HintStr",
};

HGLOBAL g_pools[MESSAGE_POOL_COUNT] = {};

// The fill still to run. Held while it runs, so a reader on another thread
// waits for the texts instead of reading a half-filled pool.
std::recursive_mutex g_fillLock;
void (*g_pendingFill)() = nullptr;

HGLOBAL Ready(int i) {
  std::lock_guard<std::recursive_mutex> lock(g_fillLock);
  if (auto fill = g_pendingFill) {
    g_pendingFill = nullptr;
    fill();
  }
  return g_pools[i];
}

// What every slot past the pool and every read of a missing pool gives.
const WCHAR kEmptyText[1] = {0};

int Index(MessagePool pool) {
  int i = static_cast<int>(pool);
  return i >= 0 && i < MESSAGE_POOL_COUNT ? i : -1;
}

}  // namespace

LPCSTR MessagePoolSection(MessagePool pool) {
  int i = Index(pool);
  return i < 0 ? "" : kPoolSections[i];
}

HGLOBAL GetMessagePool(MessagePool pool) {
  int i = Index(pool);
  return i < 0 ? nullptr : Ready(i);
}

HGLOBAL GetMessageStrPool() { return Ready(static_cast<int>(MessagePool::MessageStr)); }
HGLOBAL GetChgMessageStrPool() { return Ready(static_cast<int>(MessagePool::ChgMessageStr)); }
HGLOBAL GetCstMessageStrPool() { return Ready(static_cast<int>(MessagePool::CstMessageStr)); }
HGLOBAL GetToolChipStrPool() { return Ready(static_cast<int>(MessagePool::ToolChipStr)); }
HGLOBAL GetViewTipsStrPool() { return Ready(static_cast<int>(MessagePool::ViewTipsStr)); }
HGLOBAL GetHintStrPool() { return Ready(static_cast<int>(MessagePool::HintStr)); }

void FillMessagePoolsOnFirstUse(void (*fill)()) {
  std::lock_guard<std::recursive_mutex> lock(g_fillLock);
  g_pendingFill = fill;
}

BOOL AllocMessagePool(MessagePool pool) {
  int i = Index(pool);
  if (i < 0) return FALSE;
  if (!g_pools[i]) g_pools[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MESSAGE_POOL_BYTES);
  return g_pools[i] != nullptr;
}

void FreeMessagePool(MessagePool pool) {
  int i = Index(pool);
  if (i < 0 || !g_pools[i]) return;
  std::lock_guard<std::recursive_mutex> lock(g_fillLock);
  GlobalFree(g_pools[i]);
  g_pools[i] = nullptr;
  // A fill still pending fills the pools that remain; with none left there
  // is nothing to fill.
  for (HGLOBAL pool : g_pools)
    if (pool) return;
  g_pendingFill = nullptr;
}

LPCWSTR GetPoolStringAddress(LPCWSTR lockedPool, DWORD slot) {
  if (!lockedPool || slot >= MESSAGE_POOL_SLOTS) return kEmptyText;
  return lockedPool + static_cast<size_t>(slot) * MESSAGE_POOL_SLOT_UNITS;
}

DWORD GetPoolStringLength(LPCWSTR lockedPool, DWORD slot) {
  LPCWSTR text = GetPoolStringAddress(lockedPool, slot);
  // The fill keeps a terminator in every slot; the bound holds even if a
  // writer broke that rule.
  DWORD length = 0;
  while (length < MESSAGE_POOL_SLOT_UNITS - 1 && text[length]) ++length;
  return length;
}
