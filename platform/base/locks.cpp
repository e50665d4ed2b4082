// Critical sections, interlocked counters and thread facts.
#include "base/internal.h"

#include <atomic>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A critical section left zero-filled is set up on first use instead of
// crashing; two threads racing there agree on one lock.
std::recursive_mutex* LockOf(LPCRITICAL_SECTION cs) {
  // The plain pointer field is accessed as an atomic in place, which relies on both having the
  // same size, as asserted below.
  auto* slot = reinterpret_cast<std::atomic<std::recursive_mutex*>*>(&cs->lock);
  std::recursive_mutex* m = slot->load(std::memory_order_acquire);
  if (m) return m;
  auto* fresh = new std::recursive_mutex;
  // On failure the exchange stores the winner's pointer in m, so the losing thread deletes its own
  // mutex and returns the shared one.
  if (slot->compare_exchange_strong(m, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return m;
}

}  // namespace

static_assert(sizeof(std::atomic<std::recursive_mutex*>) == sizeof(void*));

// Overwrites the pointer without freeing it, so the section must not already own a lock or be in
// use.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  cs->lock = new std::recursive_mutex;
  for (auto& r : cs->reserved) r = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitializeCriticalSection(cs);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) LockOf(cs)->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs && LockOf(cs)->try_lock() ? TRUE : FALSE; }

// A section whose lock was never created is left alone; otherwise the calling thread must own it.
void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->lock) static_cast<std::recursive_mutex*>(cs->lock)->unlock();
}

// No thread may hold or wait for the lock here. The null pointer left behind lets a later enter
// create a new one.
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete static_cast<std::recursive_mutex*>(cs->lock);
  cs->lock = nullptr;
}

LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD milliseconds) {
  // 1500 ms becomes 1 s and 500,000,000 ns.
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep writes the remaining time back to ts, so the
  // loop sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
