#include "spool/store_transaction.h"

#include "records/sheet_context.h"

#include <algorithm>
#include <mutex>

namespace {

// The threads that hold favourites locks, how many each holds and how long
// it waited for the first of them: the operation's wait spent. (A fixed
// table: the library may be unloaded with it, and few threads write stores.)
struct LockWait {
  DWORD thread;
  DWORD held;
  DWORD waitedMs;
};
std::mutex g_lockWaitsMutex;
LockWait g_lockWaits[16];

// The calling thread's row; with `add`, a free row when it has none (null
// when the table is full: its wait is then not counted).
LockWait* LockWaitOfThread(bool add) {
  const DWORD me = GetCurrentThreadId();
  LockWait* free = nullptr;
  for (LockWait& w : g_lockWaits) {
    if (w.held && w.thread == me) return &w;
    if (!w.held && !free) free = &w;
  }
  if (!add || !free) return nullptr;
  *free = LockWait{me, 0, 0};
  return free;
}

}  // namespace

DWORD StoreTransactionWaitMs() {
  std::lock_guard<std::mutex> guard(g_lockWaitsMutex);
  const LockWait* w = LockWaitOfThread(false);
  if (!w) return kStoreTransactionWaitMs;
  return w->waitedMs < kStoreTransactionWaitMs ? kStoreTransactionWaitMs - w->waitedMs : 0;
}

std::u16string StoreFaultText(DWORD error) {
  SetLastError(error);
  char detail[512] = {};
  VlmGetLastErrorDetail(detail, sizeof detail);
  WCHAR cause[512] = {};
  if (!detail[0] || MultiByteToWideChar(CP_UTF8, 0, detail, -1, cause, 512) <= 0)
    VlmFormatW(cause, 512, u"error %lu", error);
  std::u16string text = u"The settings could not be stored: ";
  text += cause;
  text += u".\nNothing of them was changed.";
  return text;
}

bool KeepStoreFaultForTheOk(UIWorkAreaNative* work, DWORD error) {
  if (!work || !work->bApplyHoldsStores) return false;
  // The first failure is the one the user is told of.
  if (!work->applyStoreFault[0]) lstrcpynW(work->applyStoreFault, StoreFaultText(error).c_str(), 512);
  return true;
}

// Named after the printer as the spooler matches printer names (leading
// backslashes dropped, as in the user's key, and case ignored), so every
// spelling of one printer takes one lock.
HANDLE LockFavouriteStores(LPCWSTR printerName, DWORD milliseconds) {
  if (!printerName || !printerName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name(printerName);
  name.erase(0, std::min(name.find_first_not_of(u'\\'), name.size()));
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (u"VlmFavouriteStores-" + name).c_str());
  if (!mutex) return nullptr;
  const DWORD began = GetTickCount();
  const DWORD wait = WaitForSingleObject(mutex, milliseconds);
  // An owner that died mid-write left its store as the pending value makes
  // it, the old list or the new one: the lock is sound to take over.
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
    std::lock_guard<std::mutex> guard(g_lockWaitsMutex);
    if (LockWait* w = LockWaitOfThread(true); w && w->held++ == 0) w->waitedMs = GetTickCount() - began;
    return mutex;
  }
  const DWORD error = wait == WAIT_TIMEOUT ? ERROR_BUSY : GetLastError();
  CloseHandle(mutex);
  SetLastError(error);
  return nullptr;
}

void UnlockFavouriteStores(HANDLE lock) {
  if (!lock) return;
  const DWORD error = GetLastError();
  ReleaseMutex(lock);
  CloseHandle(lock);
  {
    std::lock_guard<std::mutex> guard(g_lockWaitsMutex);
    if (LockWait* w = LockWaitOfThread(false)) --w->held;
  }
  SetLastError(error);
}
