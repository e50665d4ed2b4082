// The version of the simulated system: Windows 10 (NT 10.0) unless a test or
// host chooses another one. A test rig runs a whole tool as another system
// through the environment variable VLM_SYSTEM_VERSION ("MAJOR.MINOR[.PLATFORM]",
// such as 4.0 for Windows NT 4.0), read once when the version is first asked
// for or set; VlmResetSystemVersion goes back to that start-up version.
#include "base/internal.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct Version {
  DWORD major, minor, build, platform;
};
constexpr Version kDefault{10, 0, 19045, VER_PLATFORM_WIN32_NT};
constexpr const char kVariable[] = "VLM_SYSTEM_VERSION";

// "MAJOR.MINOR[.PLATFORM]", decimal, nothing around it; PLATFORM 1 is the
// Windows 9x family, 2 (the default) NT.
bool Parse(const char* text, Version* out) {
  if (!text) return false;
  DWORD parts[3] = {0, 0, VER_PLATFORM_WIN32_NT};
  int count = 0;
  const char* p = text;
  while (count < 3) {
    DWORD value = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9' && p - start < 3) value = value * 10 + DWORD(*p++ - '0');
    if (p == start || (*p >= '0' && *p <= '9')) return false;
    parts[count++] = value;
    if (*p != '.' || count == 3) break;
    ++p;
  }
  if (*p != 0 || count < 2) return false;
  if (parts[2] != VER_PLATFORM_WIN32_WINDOWS && parts[2] != VER_PLATFORM_WIN32_NT) return false;
  *out = Version{parts[0], parts[1], 0, parts[2]};
  return true;
}

// The version a process starts as: the rig's choice when it names one, else
// the default. A value that cannot be read is said once on stderr, so a
// mistyped rig never passes silently as the default system.
Version StartVersion() {
  const char* text = std::getenv(kVariable);
  if (!text || !*text) return kDefault;
  Version v;
  if (Parse(text, &v)) return v;
  std::fprintf(stderr, "%s=\"%s\" is not MAJOR.MINOR[.PLATFORM]; running as Windows 10\n", kVariable, text);
  return kDefault;
}

struct State {
  std::mutex lock;
  Version start = StartVersion();
  Version current = start;
};

State& Shared() {
  static State* s = new State;  // never destroyed: asked from other statics' destructors
  return *s;
}

Version Current() {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.lock);
  return s.current;
}

void Store(const Version& v) {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.lock);
  s.current = v;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const Version v = Current();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform;
  for (auto& c : info->szCSDVersion) c = 0;
  return TRUE;
}

void VlmSetSystemVersion(DWORD major, DWORD minor, DWORD platformId) {
  Store(Version{major, minor, 0, platformId});
}

void VlmResetSystemVersion() {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.lock);
  s.current = s.start;
}
