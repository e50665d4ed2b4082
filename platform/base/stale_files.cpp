// Temporary files a killed process left behind: a file is written under a
// temporary name beside its target and renamed onto it when whole, so a
// process killed in between leaves the temporary file. The next process that
// writes there removes such files of its own kind once they are old and no
// writer holds them. Only names of the one shape the platform gives its
// temporary files are taken ("<lead>~<16 hex digits>.tmp"): a user names no
// file so, while "vsf1.tmp" or ".out.prn.backup" may well be the user's.
#include "base/internal.h"

#include <vlmplat/tempfile.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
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

constexpr char kTempMark = '~';
constexpr char kTempSuffix[] = ".tmp";

// Whether `name` is "<lead>~<kTempDigits lowercase hex digits>.tmp".
bool IsTempName(const char* name, const std::string& lead) {
  const std::string n = name;
  const size_t suffix = sizeof kTempSuffix - 1;
  if (n.size() != lead.size() + 1 + kTempDigits + suffix || n.compare(0, lead.size(), lead) != 0 ||
      n[lead.size()] != kTempMark || n.compare(n.size() - suffix, suffix, kTempSuffix) != 0)
    return false;
  for (size_t i = lead.size() + 1; i < lead.size() + 1 + kTempDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(n[i])) || std::isupper(static_cast<unsigned char>(n[i])))
      return false;
  return true;
}

}  // namespace

bool RemoveIfUnheld(int folder, const char* name, time_t notSince) {
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_mtime > notSince)
    return false;
  const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat opened;
  const bool removed = fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(folder, name, 0) == 0;
  close(fd);
  return removed;
}

namespace {

// Removes the entry when it is still a stale file of this user that nobody
// holds: last written long ago, and not locked by a live writer.
bool RemoveIfStale(int folder, const char* name, time_t now) {
  return RemoveIfUnheld(folder, name, now - kStaleSeconds);
}

}  // namespace

std::string TempFileName(const std::string& lead) {
  // Unpredictable, so that nobody can plant a link at the name beforehand.
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static std::mutex mu;
    static std::mt19937_64 fallback(std::random_device{}() ^ (uint64_t(getpid()) << 32) ^ uint64_t(time(nullptr)));
    std::lock_guard<std::mutex> lock(mu);
    bits = fallback();
  }
  char digits[kTempDigits + 1];
  snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
  return lead + kTempMark + digits + kTempSuffix;
}

// Removes the files of `folder` whose names `wanted` takes and that `remove`
// finds stale; how many.
template <typename Wanted, typename Remove>
DWORD SweepFolder(const std::string& folder, Wanted wanted, Remove remove) {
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
    if (wanted(e->d_name) && remove(fd, e->d_name, now)) ++removed;
  closedir(dir);
  return removed;
}

DWORD RemoveStaleTempFiles(const std::string& folder, const std::string& lead) {
  return SweepFolder(folder, [&lead](const char* name) { return IsTempName(name, lead); }, RemoveIfStale);
}

void RemoveStaleTempFilesOnce(const std::string& folder, const std::string& lead) {
  static std::mutex mu;
  static auto* swept = new std::set<std::string>;  // never destroyed: writes may run from other statics' destructors
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!swept->insert(folder + '\0' + lead).second) return;
  }
  RemoveStaleTempFiles(folder, lead);
}

DWORD RemoveStaleFiles(const std::string& folder, const std::string& prefix, const std::string& suffix,
                       size_t minMiddle, size_t maxMiddle) {
  return SweepFolder(folder, [&](const char* name) { return Matches(name, prefix, suffix, minMiddle, maxMiddle); },
                     RemoveIfStale);
}

DWORD RemoveDeadFiles(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      size_t minMiddle, size_t maxMiddle) {
  return SweepFolder(folder, [&](const char* name) { return Matches(name, prefix, suffix, minMiddle, maxMiddle); },
                     [](int at, const char* name, time_t) { return RemoveIfUnheld(at, name, kAnyAge); });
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

namespace {

using ShapeSweep = DWORD (*)(const std::string&, const std::string&, const std::string&, size_t, size_t);

// A sweep of the files of one name shape for a caller: its arguments
// checked, nothing thrown out.
DWORD SweepForCaller(ShapeSweep sweep, const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                     DWORD maxMiddle) try {
  if (!folder || minMiddle > maxMiddle) return 0;
  return sweep(folder, prefix ? prefix : "", suffix ? suffix : "", minMiddle, maxMiddle);
} catch (...) {
  return CallFailed<DWORD>(0);
}

}  // namespace

DWORD VlmRemoveStaleFiles(const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                          DWORD maxMiddle) {
  return SweepForCaller(RemoveStaleFiles, folder, prefix, suffix, minMiddle, maxMiddle);
}

DWORD VlmRemoveDeadFiles(const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                         DWORD maxMiddle) {
  return SweepForCaller(RemoveDeadFiles, folder, prefix, suffix, minMiddle, maxMiddle);
}

DWORD VlmRemoveStaleTempFiles(const char* folder, const char* lead) try {
  if (!folder || !lead) return 0;
  return RemoveStaleTempFiles(folder, lead);
} catch (...) {
  return CallFailed<DWORD>(0);
}

int VlmCreateTempFileIn(const char* folder, const char* lead, char* path, DWORD size) try {
  if (!folder || !lead || !path || size == 0) {
    errno = EINVAL;
    return -1;
  }
  RemoveStaleTempFiles(folder, lead);
  const std::string base = std::string(*folder ? folder : ".") + "/";
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = base + TempFileName(lead);
    if (name.size() + 1 > size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // O_EXCL: never an existing file, never through a link planted there.
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // Held while it is written, however long that takes, so that no other
    // process takes it for a leftover.
    flock(fd, LOCK_EX | LOCK_NB);
    memcpy(path, name.c_str(), name.size() + 1);
    return fd;
  }
  errno = EEXIST;
  return -1;
} catch (...) {
  errno = ENOMEM;
  return -1;
}
