// The version of the simulated system: Windows 10 (NT 10.0) unless a test or
// host chooses another one.
#include "base/internal.h"

#include <mutex>

namespace {

struct Version {
  DWORD major, minor, build, platform;
};
constexpr Version kDefault{10, 0, 19045, VER_PLATFORM_WIN32_NT};
std::mutex g_lock;
Version g_version = kDefault;

Version Current() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_version;
}

void Store(const Version& v) {
  std::lock_guard<std::mutex> g(g_lock);
  g_version = v;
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

void VlmResetSystemVersion() { Store(kDefault); }
