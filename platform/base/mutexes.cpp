// Mutexes. A thread owns a mutex and may take it again; it is free again when
// the owner has released it as often as it took it. A named mutex is one
// object for every process on the same system root: inside a process its
// handles share one object, whose threads queue on a condition variable;
// between processes the owner holds an exclusive record lock on a file of the
// root's "Objects" folder (a process's own lock, which a forked child does
// not share). The file's first byte says whether an owner holds it, so
// the next owner can tell a mutex its owner's process left behind (the kernel
// drops the lock of a process that dies) and is told WAIT_ABANDONED.
#include "base/internal.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace vlmplat {
namespace {

#define ERROR_FILENAME_EXCED_RANGE_ 206L

struct MutexObject {
  std::mutex mu;
  std::condition_variable freed;
  DWORD owner = 0;  // the owning thread, 0 when free
  DWORD count = 0;  // how often the owner took it
  int fd = -1;      // the lock file of a named mutex

  ~MutexObject() {
    // Dropping the lock while an owner holds it leaves the file marked held:
    // the next owner is told the mutex was abandoned.
    if (fd >= 0) ::close(fd);
  }
};

struct MutexState {
  std::mutex mu;  // guards `named`
  // By system root and name: a switch of the root starts new objects.
  std::map<std::pair<std::string, std::u16string>, std::weak_ptr<MutexObject>> named;
  HandleTable<MutexObject> handles{HandleKind::Mutex};
};

MutexState& Mutexes() {
  static auto* s = new MutexState;
  return *s;
}

// The lock file of a name: a readable part and a hash of the whole name, so
// that any name (any length, any character) gives a valid file name.
std::string LockFileName(const std::u16string& name) {
  uint64_t hash = 14695981039346656037ull;
  for (char16_t c : name) hash = (hash ^ c) * 1099511628211ull;
  std::string readable;
  for (char16_t c : name) {
    if (readable.size() == 40) break;
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    readable.push_back(plain ? static_cast<char>(c) : '_');
  }
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return "mutex-" + readable + "-" + hex;
}

// The name without its namespace prefix, or false with the error Windows
// gives for a name it refuses.
bool ObjectName(LPCWSTR text, std::u16string* name, DWORD* error) {
  std::u16string n(text);
  if (n.size() > MAX_PATH) {
    *error = ERROR_FILENAME_EXCED_RANGE_;
    return false;
  }
  for (const char16_t* prefix : {u"Global\\", u"Local\\"}) {
    const std::u16string p(prefix);
    if (n.compare(0, p.size(), p) == 0) {
      n.erase(0, p.size());
      break;
    }
  }
  if (n.find(u'\\') != std::u16string::npos) {
    *error = ERROR_BAD_PATHNAME;
    return false;
  }
  *name = n;
  return true;
}

int OpenLockFile(const std::u16string& name, DWORD* error) {
  const std::string folder = SystemRoot() + "/Objects";
  if (!MakeFolders(folder, 0700)) {
    *error = ErrorFromErrno(errno);
    return -1;
  }
  const std::string path = folder + "/" + LockFileName(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) *error = ErrorFromErrno(errno);
  return fd;
}

using Clock = std::chrono::steady_clock;

// Sets (F_WRLCK) or drops (F_UNLCK) the lock on the file's first byte.
bool SetRecordLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

// Takes the lock file by the deadline (none for INFINITE): WAIT_OBJECT_0,
// WAIT_ABANDONED when its last owner never released it, WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set.
DWORD LockFile(int fd, bool forever, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  while (!SetRecordLock(fd, F_WRLCK)) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) {
      SetLastError(ErrorFromErrno(errno));
      return WAIT_FAILED;
    }
    const Clock::time_point now = Clock::now();
    if (!forever && now >= deadline) return WAIT_TIMEOUT;
    auto wait = pause;
    if (!forever && deadline - now < wait) wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(wait).count()) + 1);
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
  char held = 0;
  const bool abandoned = pread(fd, &held, 1, 0) == 1 && held == '1';
  if (pwrite(fd, "1", 1, 0) != 1) {
    SetLastError(ErrorFromErrno(errno));
    SetRecordLock(fd, F_UNLCK);
    return WAIT_FAILED;
  }
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

void UnlockFile(int fd) {
  if (pwrite(fd, "0", 1, 0) != 1) {
    // Left marked held: the next owner is told the mutex was abandoned, which
    // is the truth about what it guards.
  }
  SetRecordLock(fd, F_UNLCK);
}

DWORD Acquire(MutexObject& m, DWORD milliseconds) {
  const DWORD me = GetCurrentThreadId();
  const bool forever = milliseconds == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  std::unique_lock<std::mutex> lock(m.mu);
  if (m.owner == me) {
    ++m.count;
    return WAIT_OBJECT_0;
  }
  while (m.owner != 0) {
    if (forever) {
      m.freed.wait(lock);
    } else if (m.freed.wait_until(lock, deadline) == std::cv_status::timeout && m.owner != 0) {
      return WAIT_TIMEOUT;
    }
  }
  // Claimed within the process while the other processes are waited for.
  m.owner = me;
  lock.unlock();
  const DWORD result = m.fd < 0 ? WAIT_OBJECT_0 : LockFile(m.fd, forever, deadline);
  lock.lock();
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    m.owner = 0;
    m.freed.notify_one();
    return result;
  }
  m.count = 1;
  return result;
}

}  // namespace

bool CloseMutexHandle(HANDLE mutex) { return Mutexes().handles.Remove(mutex) != nullptr; }

}  // namespace vlmplat

using namespace vlmplat;

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCWSTR name) try {
  MutexState& state = Mutexes();
  std::shared_ptr<MutexObject> object;
  bool existed = false;
  if (name && name[0]) {
    std::u16string key;
    DWORD error = ERROR_SUCCESS;
    if (!ObjectName(name, &key, &error)) {
      SetLastError(error);
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(state.mu);
    const auto slot = std::make_pair(SystemRoot(), key);
    auto it = state.named.find(slot);
    object = it != state.named.end() ? it->second.lock() : nullptr;
    existed = object != nullptr;
    if (!object) {
      object = std::make_shared<MutexObject>();
      object->fd = OpenLockFile(key, &error);
      if (object->fd < 0) {
        SetLastError(error);
        return nullptr;
      }
      state.named[slot] = object;
    }
  } else {
    object = std::make_shared<MutexObject>();
  }
  HANDLE h = state.handles.Add(object);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  if (initialOwner && !existed) Acquire(*object, INFINITE);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
} catch (...) {
  return CallFailed<HANDLE>(nullptr);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto m = Mutexes().handles.Get(mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(m->mu);
  if (m->owner != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--m->count == 0) {
    if (m->fd >= 0) UnlockFile(m->fd);
    m->owner = 0;
    m->freed.notify_one();
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) try {
  auto m = Mutexes().handles.Get(object);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return Acquire(*m, milliseconds);
} catch (...) {
  return CallFailed<DWORD>(WAIT_FAILED);
}
