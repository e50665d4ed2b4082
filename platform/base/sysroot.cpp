// The system root: the folder that holds the simulated machine's persistent
// state. Switching it closes the database and retires every registry and
// printer handle of the old root.
#include <vlmplat/tempfile.h>
#include "base/internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vlmplat {
namespace {

struct RootState {
  std::mutex mu;
  // Every root ever chosen stays here, so a pointer from VlmGetSystemRoot
  // stays readable after a switch.
  std::deque<std::string> names;
  const std::string* current = nullptr;
  uint64_t generation = 1;
  uint64_t installedGeneration = 0;  // the root whose system folder has the system modules
  uint64_t checkedGeneration = 0;    // the root whose way and folder were checked
  std::string refused;               // why the current root cannot be used; empty when it can
};

RootState& State() {
  static RootState* s = new RootState;  // never destroyed: used from other statics' destructors
  return *s;
}

std::string DefaultRoot() {
  if (const char* env = std::getenv("VLM_SYSROOT"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/vlm-sysroot";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/vlm-sysroot";
}

std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folder of the system-library stand-ins of this build: a fixed place
// relative to the platform library's own file.
std::string SystemModuleSource() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&VlmGetSystemRoot), &info) || !info.dli_fname) return {};
  std::string self = info.dli_fname;
  size_t slash = self.find_last_of('/');
  if (slash == std::string::npos) return {};
  return self.substr(0, slash + 1) + VLMPLAT_SYSTEM_MODULE_RELDIR;
}

// Copies a file through a temporary name, so that another process sharing the
// root never loads a half-written library; the copy keeps the source's time.
bool InstallFile(const std::string& from, const struct stat& st, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char temp[4096];
  const size_t slash = to.find_last_of('/');
  int out = VlmCreateTempFileIn(to.substr(0, slash).c_str(), "dll", temp, sizeof temp);
  bool ok = out >= 0;
  char buf[65536];
  while (ok) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    ok = n > 0 && write(out, buf, static_cast<size_t>(n)) == n;
  }
  close(in);
  if (out >= 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = futimens(out, times) == 0 && close(out) == 0 && ok;
  }
  ok = ok && rename(temp, to.c_str()) == 0;
  if (!ok && out >= 0) unlink(temp);
  // The temporary name earlier builds gave the copy, which a killed copy left.
  if (ok) unlink((to + ".installing").c_str());
  return ok;
}

// The system folder of a new root holds the system libraries, as a Windows
// installation does: each stand-in is copied in when missing or out of date.
void InstallSystemModules(const std::string& root) {
  const std::string source = SystemModuleSource();
  DIR* dir = source.empty() ? nullptr : opendir(source.c_str());
  if (!dir) return;
  const std::string system = root + "/Windows/System32";
  if (MakeFolders(system, 0700)) {
    while (dirent* e = readdir(dir)) {
      const std::string from = source + "/" + e->d_name, to = system + "/" + e->d_name;
      struct stat src, dst;
      if (stat(from.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) continue;
      if (stat(to.c_str(), &dst) == 0 && dst.st_size == src.st_size && dst.st_mtim.tv_sec == src.st_mtim.tv_sec &&
          dst.st_mtim.tv_nsec == src.st_mtim.tv_nsec)
        continue;
      InstallFile(from, src, to);
    }
  }
  closedir(dir);
}

// Whether another user can put something in place of an entry of `folder`:
// the folder is theirs, or others may write it (a sticky folder lets them
// replace only their own entries, so there it is `entry` that must be ours).
bool OthersCanReplace(const struct stat& folder, const struct stat& entry) {
  const uid_t me = geteuid();
  if (folder.st_uid != me && folder.st_uid != 0) return true;
  if ((folder.st_mode & 022) == 0) return false;
  return !(folder.st_mode & S_ISVTX) || (entry.st_uid != me && entry.st_uid != 0);
}

// The path to a root is followed as the kernel follows it, a component at a
// time: a link on the way that another user could plant or point elsewhere
// (one in a folder they can write) would hand them the choice of the folder
// that is made private and filled with this user's settings. Returns why the
// root is refused, or nothing. Only what exists is looked at: what is missing
// is made later as a private folder.
std::string UntrustedLinkOnTheWay(const std::string& root) {
  std::deque<std::string> rest;
  auto push = [&rest](const std::string& path, bool front) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
      const size_t j = std::min(path.find('/', i), path.size());
      if (j > i) parts.push_back(path.substr(i, j - i));
      i = j + 1;
    }
    if (front) rest.insert(rest.begin(), parts.begin(), parts.end());
    else rest.insert(rest.end(), parts.begin(), parts.end());
  };
  push(root, false);
  std::string resolved;  // "" is the file system's root
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      const size_t slash = resolved.find_last_of('/');
      resolved.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    const std::string next = resolved + "/" + part;
    struct stat entry, folder;
    if (lstat(next.c_str(), &entry) != 0) return {};
    if (!S_ISLNK(entry.st_mode)) {
      resolved = next;
      continue;
    }
    if (lstat(resolved.empty() ? "/" : resolved.c_str(), &folder) != 0) return {};
    if (OthersCanReplace(folder, entry))
      return "the system root " + root + ": permission denied (it is reached through the link " + next +
             ", which another user can plant or change)";
    char target[4096];
    const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
    if (n <= 0 || ++links > 40) return {};  // the later use names the fault
    target[n] = 0;
    if (target[0] == '/') resolved.clear();
    push(target, true);
  }
  return {};
}

// The first entry below `folder` (itself included) that belongs to another
// user, searched without following links; empty when there is none.
std::string ForeignEntry(const std::string& folder, int depth = 0) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return {};
  if (st.st_uid != geteuid()) return folder;
  if (!S_ISDIR(st.st_mode) || depth > 16) return {};
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    found = ForeignEntry(folder + "/" + name, depth + 1);
    if (!found.empty()) break;
  }
  closedir(dir);
  return found;
}

// A root holds every user's settings and stored passwords of one account:
// only that account may reach into it. A root of this user that others may
// enter is made private (0700) before anything in it is read, as long as
// nothing in it, at any depth, belongs to anyone else (a folder inside that
// others could write may have taken their files meanwhile); a root of
// another user, one that holds another user's files, or one that cannot be
// made private is refused. Returns why it is refused, or nothing.
std::string CheckRootFolder(const std::string& root) {
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};  // the later use names what is missing
  if (st.st_uid != geteuid())
    return "the system root " + root + ": permission denied (it belongs to another user, uid " +
           std::to_string(st.st_uid) + ")";
  if ((st.st_mode & 077) == 0) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
  if (const std::string foreign = ForeignEntry(root); !foreign.empty())
    return "the system root " + root + ": permission denied (its mode " + mode + " let another user put " + foreign +
           " in it)";
  if (chmod(root.c_str(), st.st_mode & 07700) != 0)
    return "the system root " + root + ": permission denied (its mode " + mode +
           " lets other users in, and it cannot be made private: " + FaultCause(errno) + ")";
  return {};
}

const std::string& CurrentLocked(RootState& s) {
  if (!s.current) {
    s.names.push_back(StripTrailingSlashes(DefaultRoot()));
    s.current = &s.names.back();
  }
  // Made on use, so that choosing the default root creates nothing by
  // itself; never through a link another user controls.
  if (s.checkedGeneration != s.generation) {
    s.checkedGeneration = s.generation;
    s.refused = UntrustedLinkOnTheWay(*s.current);
    if (s.refused.empty()) {
      MakeFolders(*s.current, 0700);
      s.refused = CheckRootFolder(*s.current);
    }
  } else if (s.refused.empty()) {
    MakeFolders(*s.current, 0700);
  }
  if (s.installedGeneration != s.generation && s.refused.empty()) {
    s.installedGeneration = s.generation;
    InstallSystemModules(*s.current);
  }
  return *s.current;
}

}  // namespace

std::string SystemRoot() {
  RootState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return CurrentLocked(s);
}

bool SystemRootUsable() {
  RootState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  CurrentLocked(s);
  if (s.refused.empty()) return true;
  SetLastErrorDetail(s.refused);
  return false;
}

uint64_t RootGeneration() {
  RootState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.generation;
}

std::string HostTempFolder() {
  std::string temp = SystemRoot() + "/Temp";
  MakeFolders(temp, 0700);
  return temp + "/";
}

}  // namespace vlmplat

using namespace vlmplat;

BOOL VlmSetSystemRoot(const char* folder) {
  std::string next = folder && *folder ? StripTrailingSlashes(folder) : StripTrailingSlashes(DefaultRoot());
  if (next.empty() || next[0] != '/') {
    // A relative root would move with the current folder.
    char* abs = realpath(".", nullptr);
    if (!abs) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    next = std::string(abs) + "/" + next;
    free(abs);
  }
  if (folder && *folder) {
    if (const std::string refused = UntrustedLinkOnTheWay(next); !refused.empty()) {
      SetLastErrorDetail(refused);
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (folder && *folder && !MakeFolders(next, 0700)) {
    SetLastErrorDetail("the system root " + next + " cannot be created: " + FaultCause(errno));
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (folder && *folder) {
    if (const std::string refused = CheckRootFolder(next); !refused.empty()) {
      SetLastErrorDetail(refused);
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  {
    RootState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.names.push_back(next);
    s.current = &s.names.back();
    ++s.generation;
  }
  // The database also notices the new generation on its next use; closing it
  // here releases the old root's files at once.
  CloseDatabaseForRootSwitch();
  return TRUE;
}

const char* VlmGetSystemRoot() {
  RootState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return CurrentLocked(s).c_str();
}
