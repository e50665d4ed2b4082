// Debugger output and the process's window station: what a driver sends to
// a debugger is kept for the host, and whether a user can see the process's
// windows is the host's choice.
#include "base/internal.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

struct DebugState {
  std::mutex lock;
  std::vector<std::u16string> lines;
  bool interactive = true;
};

DebugState& D() {
  static DebugState* d = new DebugState;
  return *d;
}

// The one window station of the process; its value only has to be a handle.
HWINSTA const kWindowStation = reinterpret_cast<HWINSTA>(static_cast<uintptr_t>(0x7A10));

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  std::lock_guard<std::mutex> g(D().lock);
  D().lines.emplace_back(text ? text : u"");
}

DWORD VlmDebugOutputCount() {
  std::lock_guard<std::mutex> g(D().lock);
  return static_cast<DWORD>(D().lines.size());
}

DWORD VlmGetDebugOutput(DWORD index, LPWSTR buffer, DWORD size) {
  std::lock_guard<std::mutex> g(D().lock);
  if (index >= D().lines.size()) return 0;
  const std::u16string& line = D().lines[index];
  if (buffer && size > 0) {
    size_t n = line.size() < size - 1 ? line.size() : size - 1;
    line.copy(buffer, n);
    buffer[n] = 0;
  }
  return static_cast<DWORD>(line.size());
}

void VlmResetDebugOutput() {
  std::lock_guard<std::mutex> g(D().lock);
  D().lines.clear();
}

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
  flags.dwFlags = D().interactive ? WSF_VISIBLE : 0;
  *static_cast<USEROBJECTFLAGS*>(info) = flags;
  return TRUE;
}

void VlmSetInteractiveHost(BOOL interactive) { D().interactive = interactive != FALSE; }
