// A test rig's failed and interrupted writes of the stores, at two points:
// the writes to files (below) and the printer-data calls (VlmSetPrinterDataFault,
// at the end), so that one place decides which write of a store fails.
//
// Every write the platform makes
// to a file that outlives the process (WriteFile on a disk file, the system
// root's database writing its file and its log) is counted, and the chosen
// one either fails as a full disk or a failing device fails it, or the
// process is killed just before it, as a crash leaves the files. A rig arms
// it for a whole tool through the environment, read when the process first
// writes:
//   VLM_WRITE_FAULT=N:ACTION       the N-th write (1 the first): ACTION "kill",
//                                  or an errno name ("ENOSPC", "EIO", "EDQUOT")
//   VLM_WRITE_FAULT=count          no fault: the writes are only counted
//   VLM_WRITE_FAULT_REPORT=FILE    "write N ACTION" appended to FILE when the
//                                  fault fires; when counting, "commit FIRST
//                                  LAST" for the writes of each store
//                                  transaction's commit and "writes C" at exit,
//                                  so that a rig can aim at one operation
// or a test inside its process with VlmSetWriteFault.
#include "base/internal.h"

#include <vlmplat/spooler.h>

#include <sqlite3.h>

#include <atomic>
#include <type_traits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vlmplat {
namespace {

struct ErrnoName {
  const char* name;
  int value;
};
constexpr ErrnoName kErrnoNames[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}};

struct FaultState {
  std::mutex mu;
  VlmWriteFault fault{};
  bool counting = false;  // the rig only counts
  uint64_t seen = 0;      // writes counted since it was armed
  bool fired = false;
  std::string report;  // the rig's report file, when it names one
};

FaultState& State() {
  static auto* s = new FaultState;
  return *s;
}

// Read without the lock on every write: most processes never arm it.
std::atomic<bool> g_armed{false};

const char* ActionName(const VlmWriteFault& f) {
  if (f.action == VLM_WRITE_FAULT_KILL) return "kill";
  for (const ErrnoName& e : kErrnoNames)
    if (e.value == f.error) return e.name;
  return "error";
}

// "N:ACTION"; false for anything else.
bool Parse(const char* text, VlmWriteFault* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != ':' || n == 0 || n > 0xFFFFFFFFull) return false;
  const char* action = end + 1;
  if (std::strcmp(action, "kill") == 0) {
    *out = VlmWriteFault{static_cast<DWORD>(n), VLM_WRITE_FAULT_KILL, 0};
    return true;
  }
  for (const ErrnoName& e : kErrnoNames) {
    if (std::strcmp(action, e.name) != 0) continue;
    *out = VlmWriteFault{static_cast<DWORD>(n), VLM_WRITE_FAULT_FAIL, e.value};
    return true;
  }
  return false;
}

// SQLite's own system calls for writing, kept to be called when no fault
// stands in their way.
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
PwriteCall g_pwrite = nullptr;
PwriteCall g_pwrite64 = nullptr;
WriteCall g_write = nullptr;

// Why the thread's last database write failed (0 when it did not): SQLite
// hands its caller the system's cause of some failed writes only (a write
// past the file size limit comes back as a bare I/O error).
thread_local int t_lastWriteErrno = 0;

ssize_t Noted(ssize_t result) {
  t_lastWriteErrno = result < 0 ? errno : 0;
  return result;
}

// The fault to meet before a database write: 0, or its errno value. The
// shared-memory index ("-shm") is rebuilt from the log by the next process
// that opens the database: it holds nothing that outlives the process.
int DatabaseWriteFault(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n > 4 && std::memcmp(target + n - 4, "-shm", 4) == 0) return 0;
  return PersistentWriteFault();
}

// The rig's fault, when one is armed, then the write itself.
ssize_t FaultyPwrite(int fd, const void* data, size_t size, off_t at) {
  if (int err = g_armed.load(std::memory_order_relaxed) ? DatabaseWriteFault(fd) : 0) {
    errno = err;
    return Noted(-1);
  }
  return Noted(g_pwrite(fd, data, size, at));
}
ssize_t FaultyPwrite64(int fd, const void* data, size_t size, off_t at) {
  if (int err = g_armed.load(std::memory_order_relaxed) ? DatabaseWriteFault(fd) : 0) {
    errno = err;
    return Noted(-1);
  }
  return Noted(g_pwrite64(fd, data, size, at));
}
ssize_t FaultyWrite(int fd, const void* data, size_t size) {
  if (int err = g_armed.load(std::memory_order_relaxed) ? DatabaseWriteFault(fd) : 0) {
    errno = err;
    return Noted(-1);
  }
  return Noted(g_write(fd, data, size));
}

// The database's writes pass the count too, and their failures' causes are
// kept, through the system-call table SQLite's file layer offers for this;
// done once, before the database first opens.
void HookDatabaseWrites() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
    auto take = [vfs](const char* name, auto* real, sqlite3_syscall_ptr faulty) {
      sqlite3_syscall_ptr current = vfs->xGetSystemCall(vfs, name);
      if (!current) return;
      *real = reinterpret_cast<std::remove_pointer_t<decltype(real)>>(current);
      vfs->xSetSystemCall(vfs, name, faulty);
    };
    take("pwrite", &g_pwrite, reinterpret_cast<sqlite3_syscall_ptr>(FaultyPwrite));
    take("pwrite64", &g_pwrite64, reinterpret_cast<sqlite3_syscall_ptr>(FaultyPwrite64));
    take("write", &g_write, reinterpret_cast<sqlite3_syscall_ptr>(FaultyWrite));
  });
}

void Arm(FaultState& s, const VlmWriteFault* fault) {
  s.fault = fault ? *fault : VlmWriteFault{};
  s.seen = 0;
  s.fired = false;
  const bool armed = s.counting || (s.fault.nth != 0 && (s.fault.action == VLM_WRITE_FAULT_KILL ||
                                                         (s.fault.action == VLM_WRITE_FAULT_FAIL && s.fault.error != 0)));
  HookDatabaseWrites();
  g_armed.store(armed);
}

void AppendReport(const FaultState& s, const std::string& line) {
  if (s.report.empty()) return;
  int fd = ::open(s.report.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // A report that cannot be written leaves the rig without its answer: it
  // fails on that, not here.
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

void ReportCount() {
  FaultState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  AppendReport(s, "writes " + std::to_string(s.seen) + "\n");
}

// The rig's choice, once per process. A value that cannot be read is said
// once on stderr: a mistyped rig never passes as a run without faults.
void ReadEnvironment() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* text = std::getenv("VLM_WRITE_FAULT");
    if (!text || !*text) return;
    FaultState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    VlmWriteFault f{};
    if (std::strcmp(text, "count") == 0) {
      s.counting = true;
      // Counted to the end, the database's last writes as it closes included.
      std::atexit(ReportCount);
    } else if (!Parse(text, &f)) {
      std::fprintf(stderr, "VLM_WRITE_FAULT=\"%s\" is not N:kill, N:ERRNO (ENOSPC, EIO, ...) or count; no write fails\n",
                   text);
      return;
    }
    if (const char* report = std::getenv("VLM_WRITE_FAULT_REPORT")) s.report = report;
    Arm(s, &f);
  });
}

}  // namespace

void PrepareWriteFault() {
  ReadEnvironment();
  HookDatabaseWrites();
}

int LastDatabaseWriteErrno() { return t_lastWriteErrno; }

bool WriteFaultArmed() {
  ReadEnvironment();
  return g_armed.load(std::memory_order_relaxed);
}

int PersistentWriteFault() {
  if (!WriteFaultArmed()) return 0;
  FaultState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.counting) {
    ++s.seen;
    return 0;
  }
  if (s.fired || ++s.seen != s.fault.nth) return 0;
  s.fired = true;
  AppendReport(s, "write " + std::to_string(s.seen) + " " + ActionName(s.fault) + "\n");
  if (s.fault.action == VLM_WRITE_FAULT_KILL) {
    // As a crash: nothing of the process runs after this point.
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
  }
  return s.fault.error;
}

uint64_t WritesCounted() {
  if (!WriteFaultArmed()) return 0;
  FaultState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.seen;
}

void NoteStoreCommitWrites(uint64_t before) {
  if (!WriteFaultArmed()) return;
  FaultState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.counting && s.seen > before)
    AppendReport(s, "commit " + std::to_string(before + 1) + " " + std::to_string(s.seen) + "\n");
}

}  // namespace vlmplat

using namespace vlmplat;

void VlmSetWriteFault(const VlmWriteFault* fault) {
  ReadEnvironment();
  FaultState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  Arm(s, fault);
}

namespace vlmplat {
namespace {

// Printer-data calls counted from when the rig armed them.
struct CallFaultState {
  std::mutex mu;
  bool armed = false;
  VlmPrinterDataFault fault = {};
  DWORD goodCallsSeen = 0;
};

CallFaultState& CallFault() {
  static auto* s = new CallFaultState;
  return *s;
}

}  // namespace

DWORD PrinterDataCallFault() {
  CallFaultState& f = CallFault();
  std::lock_guard<std::mutex> lock(f.mu);
  if (!f.armed) return ERROR_SUCCESS;
  if (f.goodCallsSeen < f.fault.goodCalls) {
    ++f.goodCallsSeen;
    return ERROR_SUCCESS;
  }
  return f.fault.error ? f.fault.error : ERROR_CANTWRITE;
}

}  // namespace vlmplat

void VlmSetPrinterDataFault(const VlmPrinterDataFault* fault) {
  CallFaultState& f = CallFault();
  std::lock_guard<std::mutex> lock(f.mu);
  f.armed = fault != nullptr;
  f.fault = fault ? *fault : VlmPrinterDataFault{};
  f.goodCallsSeen = 0;
}

BOOL VlmWriteFaultFired() {
  FaultState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.fired ? TRUE : FALSE;
}
