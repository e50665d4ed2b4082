// Starting programs on a machine where the system root's programs cannot run:
// the start is checked and recorded, and the caller gets handles as for a
// program that is running.
#include <vlmplat/trace.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
// Hands out the shared list without locking it, so a caller holds Lock() for as long as it uses
// the reference; a push_back may move the records.
std::vector<VLM_PROCESS_RECORD>& Started() {
  static std::vector<VLM_PROCESS_RECORD> started;
  return started;
}

// `capacity` counts the terminator and must be at least 1, since out[n] is written even for a null
// text, which gives an empty string.
void CopyCut(WCHAR* out, size_t capacity, LPCWSTR text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < capacity; ++n) out[n] = text[n];
  out[n] = 0;
}

// The program a command line names: its first token, quoted or up to the
// first blank.
std::u16string FirstToken(LPCWSTR line) {
  std::u16string s(line);
  size_t start = s.find_first_not_of(u" \t");
  if (start == std::u16string::npos) return {};
  if (s[start] == u'"') {
    // For "C:\a b.exe" /q the quotes are at 0 and 11, so the ten characters between them are the
    // program, blank included. Without a closing quote the rest of the line is taken.
    const size_t end = s.find(u'"', start + 1);
    return s.substr(start + 1, end == std::u16string::npos ? std::u16string::npos : end - start - 1);
  }
  const size_t end = s.find_first_of(u" \t", start);
  return s.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

}  // namespace

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                    BOOL inheritHandles, DWORD creationFlags, void* environment, LPCWSTR currentDirectory,
                    STARTUPINFOW* startup, PROCESS_INFORMATION* info) {
  if ((!application || !*application) && (!commandLine || !*commandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!startup || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A given application wins and the command line is then not parsed. Otherwise the first check
  // has made sure that commandLine is not null.
  const std::u16string program = application && *application ? std::u16string(application) : FirstToken(commandLine);
  // A command line of blanks gives an empty program. Wildcards are refused here because
  // FindFirstFileW would take them as a pattern and accept some other file.
  if (program.empty() || program.find_first_of(u"*?") != std::u16string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(program.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The error is read before FindClose and set again after it, so that closing the search cannot
    // replace it.
    const DWORD error = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_ACCESS_DENIED;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    SetLastError(error);
    return FALSE;
  }
  FindClose(search);
  VLM_PROCESS_RECORD record{};
  CopyCut(record.application, MAX_PATH, application);
  CopyCut(record.commandLine, 1024, commandLine);
  record.inheritHandles = inheritHandles ? TRUE : FALSE;
  record.creationFlags = creationFlags;
  record.ownEnvironment = environment != nullptr;
  record.ownDirectory = currentDirectory != nullptr;
  DWORD id = 0;
  {
    std::lock_guard<std::mutex> lock(Lock());
    Started().push_back(record);
    // Counted after the push and under the same lock, so concurrent starts get different ids:
    // 0x1004, then 0x1008. The thread id, 2 higher, falls between them.
    id = 0x1000 + 4 * DWORD(Started().size());
  }
  std::string event = "CreateProcessW ";
  for (char16_t c : program) event += c < 0x80 ? char(c) : '?';
  VlmTraceAdd(event.c_str());
  // The running program's handles: objects of their own that CloseHandle
  // releases, never waited on by the driver.
  info->hProcess = CreateMutexW(nullptr, FALSE, nullptr);
  info->hThread = CreateMutexW(nullptr, FALSE, nullptr);
  info->dwProcessId = id;
  info->dwThreadId = id + 2;
  return TRUE;
}

DWORD VlmStartedProcessCount() {
  std::lock_guard<std::mutex> lock(Lock());
  return DWORD(Started().size());
}

BOOL VlmGetStartedProcess(DWORD index, VLM_PROCESS_RECORD* record) {
  std::lock_guard<std::mutex> lock(Lock());
  if (!record || index >= Started().size()) return FALSE;
  *record = Started()[index];
  return TRUE;
}

// The ids follow the list's size, so the next start gets 0x1004 again.
void VlmResetStartedProcesses() {
  std::lock_guard<std::mutex> lock(Lock());
  Started().clear();
}
