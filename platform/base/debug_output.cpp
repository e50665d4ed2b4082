// Debugger output and the process's window station: what a driver sends to
// a debugger is kept for the host (and traced), and whether a user can see
// the process's windows is the host's choice.
#include "base/internal.h"

#include <vlmplat/trace.h>

#include <deque>
#include <mutex>
#include <string>

namespace {

struct DebugState {
  std::mutex lock;
  // Deques keep the texts handed out in place while texts are added.
  std::deque<std::u16string> lines;
  std::deque<std::string> utf8;
  bool interactive = true;
};

DebugState& D() {
  static DebugState* d = new DebugState;
  return *d;
}

std::string Utf8(LPCWSTR text) {
  if (!text) return {};
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();
  return out;
}

// The one window station of the process; its value only has to be a handle.
HWINSTA const kWindowStation = reinterpret_cast<HWINSTA>(static_cast<uintptr_t>(0x7A10));

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  std::string utf8 = Utf8(text);
  {
    std::lock_guard<std::mutex> g(D().lock);
    D().lines.emplace_back(text ? text : u"");
    D().utf8.push_back(utf8);
  }
  VlmTraceAdd(("OutputDebugString " + utf8).c_str());
}

DWORD VlmDebugOutputCount() {
  std::lock_guard<std::mutex> g(D().lock);
  return static_cast<DWORD>(D().lines.size());
}

const char* VlmDebugOutput(DWORD index) {
  std::lock_guard<std::mutex> g(D().lock);
  return index < D().utf8.size() ? D().utf8[index].c_str() : nullptr;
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
  D().utf8.clear();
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
