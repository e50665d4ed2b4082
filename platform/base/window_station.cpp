// The process's window station: whether a user can see the process's
// windows is the host's choice (a service's is not visible).
#include "base/internal.h"

#include <atomic>

namespace {

std::atomic<bool> g_interactive{true};

// The one window station of the process; its value only has to be a handle.
HWINSTA const kWindowStation = reinterpret_cast<HWINSTA>(static_cast<uintptr_t>(0x7A10));

}  // namespace

HWINSTA GetProcessWindowStation() { return kWindowStation; }

BOOL GetUserObjectInformationW(HANDLE object, int index, LPVOID info, DWORD length, LPDWORD needed) {
  if (object != kWindowStation) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (index != UOI_FLAGS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed) *needed = sizeof(USEROBJECTFLAGS);
  if (!info || length < sizeof(USEROBJECTFLAGS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  USEROBJECTFLAGS flags{};
  flags.dwFlags = g_interactive.load() ? WSF_VISIBLE : 0;
  *static_cast<USEROBJECTFLAGS*>(info) = flags;
  return TRUE;
}

void VlmSetInteractiveHost(BOOL interactive) { g_interactive.store(interactive != FALSE); }
