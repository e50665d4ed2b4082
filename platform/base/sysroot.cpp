// The system root: the folder that holds the simulated machine's persistent
// state. Switching it closes the database and retires every registry and
// printer handle of the old root.
#include "base/internal.h"

#include <cstdlib>
#include <deque>
#include <sys/stat.h>

namespace vlmplat {
namespace {

struct RootState {
  std::mutex mu;
  // Every root ever chosen stays here, so a pointer from VlmGetSystemRoot
  // stays readable after a switch.
  std::deque<std::string> names;
  const std::string* current = nullptr;
  uint64_t generation = 1;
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

const std::string& CurrentLocked(RootState& s) {
  if (!s.current) {
    s.names.push_back(StripTrailingSlashes(DefaultRoot()));
    s.current = &s.names.back();
  }
  // Made on use, so that choosing the default root creates nothing by itself.
  MakeFolders(*s.current, 0700);
  return *s.current;
}

}  // namespace

std::string SystemRoot() {
  RootState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return CurrentLocked(s);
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
  if (folder && *folder && !MakeFolders(next, 0700)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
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
