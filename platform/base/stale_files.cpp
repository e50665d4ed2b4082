// Temporary files a killed process left behind: a file is written under a
// temporary name beside its target and renamed onto it when whole, so a
// process killed in between leaves the temporary file. The next process that
// writes there removes such files of its own kind once they are old and no
// writer holds them.
#include "base/internal.h"

#include <vlmplat/tempfile.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlmplat {
namespace {

// Every write under a temporary name is done within seconds, and a writer
// that takes longer (a long job written as it prints) holds its file locked.
constexpr time_t kStaleSeconds = 3600;

bool Matches(const char* name, const std::string& prefix, const std::string& suffix, size_t minMiddle,
             size_t maxMiddle) {
  const std::string n = name;
  if (n.size() < prefix.size() + suffix.size() + minMiddle || n.size() > prefix.size() + suffix.size() + maxMiddle)
    return false;
  if (n.compare(0, prefix.size(), prefix) != 0 || n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (size_t i = prefix.size(); i < n.size() - suffix.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

// Removes the entry when it is still a stale file of this user that nobody
// holds: a regular file (never a link, a folder or a device), owned by the
// process's user, last written long ago, and not locked by a live writer.
bool RemoveIfStale(int folder, const char* name, time_t now) {
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      now - st.st_mtime < kStaleSeconds)
    return false;
  const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat opened;
  const bool removed = fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(folder, name, 0) == 0;
  close(fd);
  return removed;
}

}  // namespace

DWORD RemoveStaleFiles(const std::string& folder, const std::string& prefix, const std::string& suffix,
                       size_t minMiddle, size_t maxMiddle) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return 0;
  }
  const time_t now = time(nullptr);
  DWORD removed = 0;
  while (const dirent* e = readdir(dir))
    if (Matches(e->d_name, prefix, suffix, minMiddle, maxMiddle) && RemoveIfStale(fd, e->d_name, now)) ++removed;
  closedir(dir);
  return removed;
}

void RemoveStaleFilesOnce(const std::string& folder, const std::string& prefix, const std::string& suffix,
                          size_t minMiddle, size_t maxMiddle) {
  static std::mutex mu;
  static auto* swept = new std::set<std::string>;  // never destroyed: writes may run from other statics' destructors
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!swept->insert(folder + '\0' + prefix + '\0' + suffix).second) return;
  }
  RemoveStaleFiles(folder, prefix, suffix, minMiddle, maxMiddle);
}

}  // namespace vlmplat

using namespace vlmplat;

DWORD VlmRemoveStaleFiles(const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                          DWORD maxMiddle) try {
  if (!folder || minMiddle > maxMiddle) return 0;
  return RemoveStaleFiles(folder, prefix ? prefix : "", suffix ? suffix : "", minMiddle, maxMiddle);
} catch (...) {
  return CallFailed<DWORD>(0);
}
