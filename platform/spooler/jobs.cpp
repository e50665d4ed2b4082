// Print jobs: StartDocPrinterW opens a job on a printer handle, WritePrinter
// appends to its spool file under the system root, EndDocPrinter completes it
// and AbortPrinter discards its bytes. A host program standing in for the
// printer's port prints a completed job (VlmPrintJob), which deletes its spool
// file. Job ids come from a counter in the system root's database, so that
// the spool files other jobs left behind are never searched.
//
// A job lives as long as the process that spools it: that process holds its
// spool file locked (flock) until the file goes. What a killed process left
// (its spool files, which hold the job's header and document, and its row in
// the database) is removed by the first job of a later process, inside the
// transaction that numbers that job, so that no live job is mistaken for a
// dead one. The database row of a job tells other processes its printer and
// owner while it lives (GetJobW of another process's job); its document's
// name stays in its process.
#include "spooler/spooler_internal.h"
#include "spooler/job_table.h"

#include <vlmplat/security.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlmplat {
namespace {

struct Job {
  DWORD id = 0;
  DWORD state = VLM_JOB_SPOOLING;
  DWORD pages = 0;
  DWORD bytes = 0;
  int fd = -1;
  int hold = -1;            // keeps the spool file locked until it goes
  std::string host;
  DWORD writeError = 0;     // the first failed write's error, and its cause
  std::string writeDetail;
  bool printing = false;    // a port is reading the spool file
  bool cancelled = false;   // SetJobW cancelled it while it was spooling
  // What GetJobW reports.
  int64_t printerId = 0;
  std::u16string owner, machine, document, datatype;
  SYSTEMTIME submitted{};
};

// The machine of the client the calling thread serves; empty: this one.
thread_local std::u16string t_clientMachine;

std::u16string ClientMachine() {
  if (!t_clientMachine.empty()) return t_clientMachine;
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) name[0] = 0;
  return u"\\\\" + std::u16string(name);
}

struct JobState {
  std::mutex mu;
  uint64_t generation = 0;
  DWORD nextId = 1;
  std::map<DWORD, Job> jobs;             // every job of this system root
  std::map<const void*, DWORD> active;   // printer handle -> its open job
  std::map<const void*, DWORD> joined;   // handles of them that only take part (JoinJob)
  VlmWritePrinterFault fault{};
  DWORD goodCallsSeen = 0;
};

JobState& Jobs() {
  static auto* s = new JobState;
  return *s;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Drops the jobs of an earlier system root; called with the lock held.
void SyncGeneration(JobState& js) {
  uint64_t g = RootGeneration();
  if (g == js.generation) return;
  for (auto& [id, job] : js.jobs) {
    if (job.fd >= 0) ::close(job.fd);
    if (job.hold >= 0) ::close(job.hold);
  }
  js.jobs.clear();
  js.active.clear();
  js.joined.clear();
  js.nextId = 1;
  js.generation = g;
}

// The open job of a handle, or null with ERROR_SPL_NO_STARTDOC set.
Job* ActiveJob(JobState& js, HANDLE printer) {
  SyncGeneration(js);
  auto it = js.active.find(printer);
  if (it == js.active.end()) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  return &js.jobs[it->second];
}

// Removes a job's spool file and lets go of it.
void RemoveSpoolFile(Job& job) {
  ::unlink(job.host.c_str());
  if (job.hold >= 0) ::close(job.hold);
  job.hold = -1;
}

// Cancels a job that is spooling: its bytes go; the handles that write it
// find out at their next call.
void CancelJob(Job& job) {
  if (job.fd >= 0) ::close(job.fd);
  job.fd = -1;
  RemoveSpoolFile(job);
  job.cancelled = true;
  job.state = VLM_JOB_ABORTED;
}

void CloseJob(JobState& js, HANDLE printer, Job* job, DWORD state) {
  if (job->fd >= 0) ::close(job->fd);
  job->fd = -1;
  job->state = state;
  js.active.erase(printer);
}

BOOL FailWithCause(const std::string& what, int cause) {
  SetLastErrorDetail(what + " under the system root " + SystemRoot() + " failed: " + FaultCause(cause));
  return Fail(ErrorFromErrno(cause));
}

// Whether `name` is a spool file's: a job id of five to ten digits and ".SPL".
bool IsSpoolName(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 5 + 4 || n > 10 + 4 || std::strcmp(name + n - 4, ".SPL") != 0) return false;
  for (size_t i = 0; i < n - 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// What killed jobs left: the spool files no live job holds, once per process
// and folder, and the rows of jobs whose spool file is gone. Runs inside the
// transaction that numbers a new job: a job's file is made and locked, and
// its row written, inside such a transaction too, so none is taken while it
// is being made.
bool RemoveDeadJobs(DbSession& s, const std::string& folder) {
  static std::mutex mu;
  static auto* swept = new std::set<std::string>;  // never destroyed: jobs may start from other statics' destructors
  bool sweep = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    sweep = swept->insert(folder).second;
  }
  if (sweep) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr) {
      while (const dirent* e = readdir(dir))
        if (IsSpoolName(e->d_name)) RemoveIfUnheld(fd, e->d_name, kAnyAge);
      closedir(dir);
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  std::vector<int64_t> gone;
  {
    Stmt rows(s.db(), "SELECT id FROM spool_jobs");
    while (rows.Row()) {
      char name[32];
      std::snprintf(name, sizeof name, "/%05u.SPL", static_cast<unsigned>(rows.Int(0)));
      struct stat st;
      if (lstat((folder + name).c_str(), &st) != 0 && errno == ENOENT) gone.push_back(rows.Int(0));
    }
  }
  for (int64_t id : gone) {
    Stmt drop(s.db(), "DELETE FROM spool_jobs WHERE id = ?");
    if (!drop.Bind(1, id).Run()) return false;
  }
  return true;
}

// Takes the next job id of the system root and creates its spool file, in one
// transaction of the database so that processes printing on the same root
// never take the same id. A file already there under a new id (left by an
// earlier system that numbered jobs otherwise) is skipped once, and the
// counter moves past it. The file is held locked for the job's life and the
// job's row (from `job`) written in the same transaction. 0 with the error
// set on failure.
DWORD NewSpoolFile(const std::string& folder, const Job& job, int* fd, std::string* host) {
  DbSession s;
  if (!s.db() || !s.Begin()) return Fail(s.FailureCode(ERROR_CANTWRITE));
  Stmt table(s.db(),
             "CREATE TABLE IF NOT EXISTS spool_counter (id INTEGER PRIMARY KEY CHECK (id = 1), next INTEGER NOT NULL)");
  Stmt jobs(s.db(),
            "CREATE TABLE IF NOT EXISTS spool_jobs (id INTEGER PRIMARY KEY, printer INTEGER NOT NULL, owner TEXT, "
            "machine TEXT, datatype TEXT, submitted BLOB)");
  if (!table.Run() || !jobs.Run() || !RemoveDeadJobs(s, folder)) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  Stmt read(s.db(), "SELECT next FROM spool_counter WHERE id = 1");
  DWORD id = read.Row() ? static_cast<DWORD>(read.Int(0)) : 1;
  for (int tries = 0; tries < 1000000; ++tries, ++id) {
    if (id == 0) id = 1;  // ids wrap past 0xFFFFFFFF; 0 is no job
    char name[32];
    std::snprintf(name, sizeof name, "/%05u.SPL", id);
    *host = folder + name;
    *fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (*fd >= 0) break;
    if (errno != EEXIST) {
      const int cause = errno;
      s.Rollback();
      return FailWithCause("creating the spool file " + *host, cause);
    }
  }
  if (*fd < 0) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  flock(*fd, LOCK_EX | LOCK_NB);
  Stmt write(s.db(), "INSERT OR REPLACE INTO spool_counter (id, next) VALUES (1, ?)");
  Stmt row(s.db(),
           "INSERT OR REPLACE INTO spool_jobs (id, printer, owner, machine, datatype, submitted) "
           "VALUES (?, ?, ?, ?, ?, ?)");
  if (!write.Bind(1, int64_t(id) + 1 > 0xFFFFFFFFll ? 1 : int64_t(id) + 1).Run() ||
      !row.Bind(1, int64_t(id))
           .Bind(2, job.printerId)
           .Bind(3, job.owner)
           .Bind(4, job.machine)
           .Bind(5, job.datatype)
           .BindBlob(6, &job.submitted, sizeof job.submitted)
           .Run() ||
      !s.Commit()) {
    ::close(*fd);
    ::unlink(host->c_str());
    *fd = -1;
    return Fail(ERROR_CANTWRITE);
  }
  return id;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
  PrinterRow row;
  {
    DbSession s;
    DWORD err = ResolvePrinter(s, printer, &row, nullptr);
    if (err != ERROR_SUCCESS) return Fail(err);
  }
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!docInfo) return Fail(ERROR_INVALID_PARAMETER);
  // The job belongs to the user the starting thread acts for.
  WCHAR owner[257] = {};
  DWORD ownerSize = 257;
  if (!GetUserNameW(owner, &ownerSize)) owner[0] = 0;
  const std::u16string machine = ClientMachine();
  const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
  SYSTEMTIME submitted{};
  GetSystemTime(&submitted);
  std::string folder = SystemRoot() + "/Spool";
  if (!MakeFolders(folder, 0700)) {
    SetLastErrorDetail("creating the spool folder " + folder + " of the system root failed: " + FaultCause(errno));
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  JobState& js = Jobs();
  {
    std::lock_guard<std::mutex> lock(js.mu);
    SyncGeneration(js);
    if (js.active.count(printer)) return Fail(ERROR_INVALID_PRINTER_STATE);
  }
  Job job;
  job.printerId = row.id;
  job.owner = owner;
  job.machine = machine;
  if (doc->pDocName) job.document = doc->pDocName;
  job.datatype = doc->pDatatype ? doc->pDatatype : u"RAW";
  job.submitted = submitted;
  int fd = -1;
  std::string host;
  const DWORD id = NewSpoolFile(folder, job, &fd, &host);
  if (id == 0) return 0;
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  // Another thread may have started a job on the same handle meanwhile.
  if (js.active.count(printer)) {
    ::close(fd);
    ::unlink(host.c_str());
    return Fail(ERROR_INVALID_PRINTER_STATE);
  }
  job.id = id;
  job.fd = fd;
  // The lock is the open file's: it stays while this copy is open, after
  // the job's writing end is closed.
  job.hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  job.host = host;
  js.jobs[id] = job;
  js.active[printer] = id;
  SetLastError(ERROR_SUCCESS);
  return id;
}

BOOL StartPagePrinter(HANDLE printer) {
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  Job* job = ActiveJob(js, printer);
  if (!job) return FALSE;
  ++job->pages;
  return TRUE;
}

BOOL EndPagePrinter(HANDLE printer) {
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  return ActiveJob(js, printer) ? TRUE : FALSE;
}

BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  if (!written || (!buffer && count)) return Fail(ERROR_INVALID_PARAMETER);
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  Job* job = ActiveJob(js, printer);
  if (!job) return FALSE;
  if (job->cancelled) return Fail(ERROR_PRINT_CANCELLED);
  // A handle that took part in a job its starting handle has ended.
  if (job->fd < 0) return Fail(ERROR_SPL_NO_STARTDOC);
  DWORD take = count;
  const VlmWritePrinterFault& f = js.fault;
  if (f.maxPerCall && take > f.maxPerCall) take = f.maxPerCall;
  if (f.fault != VLM_WP_NONE) {
    if (js.goodCallsSeen >= f.goodCalls) {
      if (f.fault == VLM_WP_ZERO) return TRUE;
      return Fail(f.error ? f.error : ERROR_PRINT_CANCELLED);
    }
    ++js.goodCallsSeen;
  }
  const BYTE* p = static_cast<const BYTE*>(buffer);
  DWORD done = 0;
  while (done < take) {
    ssize_t n = ::write(job->fd, p + done, take - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int cause = errno;
      const DWORD err = ErrorFromErrno(cause);
      const std::string detail = "writing the spool file " + job->host + " under the system root " + SystemRoot() +
                                 " failed: " + FaultCause(cause);
      if (!job->writeError) {
        job->writeError = err;
        job->writeDetail = detail;
      }
      SetLastErrorDetail(detail);
      job->bytes += done;
      *written = done;
      return Fail(err);
    }
    done += static_cast<DWORD>(n);
  }
  job->bytes += done;
  *written = done;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  Job* job = ActiveJob(js, printer);
  if (!job) return FALSE;
  if (js.joined.erase(printer)) {
    js.active.erase(printer);
    return job->cancelled ? Fail(ERROR_PRINT_CANCELLED) : TRUE;
  }
  if (job->cancelled) {
    js.active.erase(printer);
    return Fail(ERROR_PRINT_CANCELLED);
  }
  CloseJob(js, printer, job, VLM_JOB_COMPLETE);
  return TRUE;
}

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command) {
  PrinterRow row;
  {
    DbSession s;
    DWORD err = ResolvePrinter(s, printer, &row, nullptr);
    if (err != ERROR_SUCCESS) return Fail(err);
  }
  if (level != 0 || info) return Fail(ERROR_INVALID_LEVEL);
  if (command != JOB_CONTROL_CANCEL) return Fail(ERROR_INVALID_PARAMETER);
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  auto it = js.jobs.find(jobId);
  if (it == js.jobs.end() || it->second.printerId != row.id || it->second.state == VLM_JOB_ABORTED ||
      it->second.state == VLM_JOB_PRINTED)
    return Fail(ERROR_INVALID_PARAMETER);
  // The starting handle keeps its job open until its EndDocPrinter or
  // AbortPrinter, which then see the cancel.
  CancelJob(it->second);
  return TRUE;
}

BOOL AbortPrinter(HANDLE printer) {
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  Job* job = ActiveJob(js, printer);
  if (!job) return FALSE;
  if (js.joined.erase(printer)) {
    // The job's output cannot be whole any more.
    js.active.erase(printer);
    if (job->state == VLM_JOB_SPOOLING) CancelJob(*job);
    return TRUE;
  }
  CloseJob(js, printer, job, VLM_JOB_ABORTED);
  RemoveSpoolFile(*job);
  return TRUE;
}

BOOL VlmGetJobInfo(DWORD jobId, VlmJobInfo* info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  auto it = js.jobs.find(jobId);
  if (it == js.jobs.end()) return Fail(ERROR_INVALID_PARAMETER);
  const Job& j = it->second;
  *info = VlmJobInfo{j.id, j.state, j.pages, j.bytes, j.writeError};
  if (j.writeError) SetLastErrorDetail(j.writeDetail);
  return TRUE;
}

BOOL VlmGetJobSpoolFile(DWORD jobId, char* hostPath, DWORD size) {
  if (!hostPath || !size) return Fail(ERROR_INVALID_PARAMETER);
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  auto it = js.jobs.find(jobId);
  if (it == js.jobs.end() || it->second.state == VLM_JOB_ABORTED || it->second.state == VLM_JOB_PRINTED)
    return Fail(ERROR_INVALID_PARAMETER);
  const std::string& host = it->second.host;
  if (host.size() + 1 > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(hostPath, host.c_str(), host.size() + 1);
  return TRUE;
}

BOOL VlmPrintJob(DWORD jobId, VlmPortWrite port, void* context) {
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  JobState& js = Jobs();
  std::string host;
  {
    std::lock_guard<std::mutex> lock(js.mu);
    SyncGeneration(js);
    auto it = js.jobs.find(jobId);
    if (it == js.jobs.end() || it->second.state != VLM_JOB_COMPLETE || it->second.printing)
      return Fail(ERROR_INVALID_PARAMETER);
    it->second.printing = true;
    host = it->second.host;
  }
  // The bytes go to the port without the job table's lock: other jobs go on spooling.
  BOOL ok = TRUE;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ok = FailWithCause("opening the spool file " + host, errno);
  // Pieces of at most 256 KB, and no larger than the file: a small job's
  // bytes need no more memory touched (nor zeroed) than they take, and a
  // large job's pass through the same few pages, which a piece as large as
  // a megabyte has to fault in, every one of them, for a job's one pass.
  size_t pieceSize = size_t(256) << 10;
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= 0 && size_t(st.st_size) < pieceSize)
    pieceSize = st.st_size > 0 ? size_t(st.st_size) : 1;
  std::unique_ptr<BYTE[]> piece(new BYTE[pieceSize]);
  while (ok) {
    ssize_t n = ::read(fd, piece.get(), pieceSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = FailWithCause("reading the spool file " + host, errno);
    if (n <= 0) break;
    if (!port(context, piece.get(), static_cast<DWORD>(n))) ok = Fail(ERROR_PRINT_CANCELLED);
  }
  if (fd >= 0) ::close(fd);
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  auto it = js.jobs.find(jobId);
  if (it == js.jobs.end()) return ok;
  it->second.printing = false;
  if (ok) {
    // A printed job leaves the queue and its spool file goes, as the spooler's do.
    it->second.state = VLM_JOB_PRINTED;
    RemoveSpoolFile(it->second);
  }
  return ok;
}

void VlmSetWritePrinterFault(const VlmWritePrinterFault* fault) {
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  js.fault = fault ? *fault : VlmWritePrinterFault{};
  js.goodCallsSeen = 0;
}

namespace vlmplat {

bool JoinJob(HANDLE printer, DWORD id) {
  PrinterRow row;
  {
    DbSession s;
    DWORD err = ResolvePrinter(s, printer, &row, nullptr);
    if (err != ERROR_SUCCESS) return Fail(err);
  }
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  if (js.active.count(printer)) return Fail(ERROR_INVALID_PRINTER_STATE);
  auto it = js.jobs.find(id);
  if (it == js.jobs.end() || it->second.printerId != row.id || it->second.state != VLM_JOB_SPOOLING ||
      it->second.fd < 0)
    return Fail(ERROR_INVALID_PARAMETER);
  js.active[printer] = id;
  js.joined[printer] = id;
  return true;
}

bool SnapshotJob(DWORD id, JobSnapshot* out) {
  JobState& js = Jobs();
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  auto it = js.jobs.find(id);
  if (it == js.jobs.end()) return false;
  const Job& j = it->second;
  out->id = j.id;
  out->printerId = j.printerId;
  out->state = j.state;
  out->pages = j.pages;
  out->bytes = j.bytes;
  out->owner = j.owner;
  out->machine = j.machine;
  out->document = j.document;
  out->datatype = j.datatype;
  out->submitted = j.submitted;
  return true;
}

bool SnapshotJobElsewhere(DWORD id, JobSnapshot* out) {
  {
    JobState& js = Jobs();
    std::lock_guard<std::mutex> lock(js.mu);
    SyncGeneration(js);
    if (js.jobs.count(id)) return false;  // this process's own: SnapshotJob knows it
  }
  DbSession s;
  if (!s.db()) return false;
  {
    Stmt exists(s.db(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'spool_jobs'");
    if (!exists.Row()) return false;
  }
  Stmt row(s.db(), "SELECT printer, owner, machine, datatype, submitted FROM spool_jobs WHERE id = ?");
  if (!row.Bind(1, int64_t(id)).Row()) return false;
  // Alive while its process holds its spool file.
  char name[32];
  std::snprintf(name, sizeof name, "/%05u.SPL", id);
  const int fd = ::open((SystemRoot() + "/Spool" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const bool sized = fstat(fd, &st) == 0;
  ::close(fd);
  if (!held || !sized) return false;
  out->id = id;
  out->printerId = row.Int(0);
  out->state = VLM_JOB_SPOOLING;
  out->pages = 0;
  out->bytes = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(st.st_size);
  out->owner = row.Text(1);
  out->machine = row.Text(2);
  out->document.clear();  // the document's name stays with its process
  out->datatype = row.Text(3);
  const std::string submitted = row.Blob(4);
  out->submitted = {};
  if (submitted.size() == sizeof out->submitted) std::memcpy(&out->submitted, submitted.data(), submitted.size());
  return true;
}

}  // namespace vlmplat

void VlmSetThreadClientMachine(LPCWSTR machine) { vlmplat::t_clientMachine = machine ? machine : u""; }
