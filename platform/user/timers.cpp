// Timers on the virtual clock. Nothing waits on real time: the host moves
// the clock, and each timer due on the way fires in time order, as a
// message loop that ran all along would have seen it.
#include <vlmplat/useract.h>

#include <algorithm>
#include <vector>

#include "user/window.h"

using namespace vlmplat::user;

namespace vlmplat::user {
namespace {

// Keeps the timers and the virtual time in a single Clock. SetTimer and KillTimer edit the list;
// time moves only in VlmAdvanceClock, which fires due timers one by one and drains messages after
// each.
constexpr UINT kMinimumElapse = 10;  // USER_TIMER_MINIMUM

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  DWORD64 due;
  TIMERPROC proc;
  // Breaks ties: of timers due at the same moment, the one created first fires first.
  uint64_t order;
};

struct Clock {
  DWORD64 now = 0;
  std::vector<Timer> timers;
  uint64_t order = 0;
  UINT_PTR nextThreadTimer = 0x7FF0;
};

Clock& C() {
  static Clock* c = new Clock;
  return *c;
}

}  // namespace

DWORD ClockNow() { return DWORD(C().now); }

void DestroyTimers(HWND window) {
  auto& t = C().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == window; }), t.end());
}

}  // namespace vlmplat::user

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (window != nullptr && !Find(window)) return 0;
  Clock& c = C();
  // A timer without a window always gets a fresh id, whatever the caller passed.
  if (window == nullptr) id = ++c.nextThreadTimer;
  elapse = std::max(elapse, kMinimumElapse);
  for (Timer& t : c.timers) {
    if (t.window == window && t.id == id) {
      // Setting an existing timer again restarts its period but keeps its place in the order.
      t.elapse = elapse;
      t.due = c.now + elapse;
      t.proc = proc;
      return window ? 1 : id;
    }
  }
  c.timers.push_back(Timer{window, id, elapse, c.now + elapse, proc, c.order++});
  return window ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& t = C().timers;
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (it->window == window && it->id == id) {
      t.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

DWORD VlmClockNow() { return ClockNow(); }

void VlmAdvanceClock(DWORD milliseconds) {
  Clock& c = C();
  const DWORD64 target = c.now + milliseconds;
  VlmDrainMessages(0);
  for (;;) {
    Timer* next = nullptr;
    for (Timer& t : c.timers) {
      if (t.due <= target && (next == nullptr || t.due < next->due || (t.due == next->due && t.order < next->order)))
        next = &t;
    }
    if (next == nullptr) break;
    c.now = next->due;
    // Rearmed before firing, so the callback can kill or reset it. Period 10, advanced by 35 from
    // 0: fires at 10, 20 and 30, next due at 40.
    next->due += next->elapse;
    // A copy, because the callback may change the list and leave `next` dangling.
    const Timer fire = *next;
    if (fire.proc) fire.proc(fire.window, WM_TIMER, fire.id, DWORD(c.now));
    else if (fire.window) SendMessageW(fire.window, WM_TIMER, fire.id, 0);
    VlmDrainMessages(0);
  }
  c.now = target;
}
