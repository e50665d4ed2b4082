// Print jobs: StartDocPrinterW opens a job on a printer handle, WritePrinter
// appends to its spool file under the system root, EndDocPrinter completes it
// and AbortPrinter discards its bytes. A host program standing in for the
// printer's port prints a completed job (VlmPrintJob), which deletes its spool
// file. Job ids come from a counter in the system root's database, so that
// the spool files other jobs left behind are never searched.
#include "spooler/spooler_internal.h"
#include "spooler/job_table.h"

#include <vlmplat/security.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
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
  for (auto& [id, job] : js.jobs)
    if (job.fd >= 0) ::close(job.fd);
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

// Cancels a job that is spooling: its bytes go; the handles that write it
// find out at their next call.
void CancelJob(Job& job) {
  if (job.fd >= 0) ::close(job.fd);
  job.fd = -1;
  ::unlink(job.host.c_str());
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

// Takes the next job id of the system root and creates its spool file, in one
// transaction of the database so that processes printing on the same root
// never take the same id. A file already there under a new id (left by an
// earlier system that numbered jobs otherwise) is skipped once, and the
// counter moves past it. 0 with the error set on failure.
DWORD NewSpoolFile(const std::string& folder, int* fd, std::string* host) {
  DbSession s;
  if (!s.db() || !s.Begin()) return Fail(ERROR_CANTWRITE);
  Stmt table(s.db(),
             "CREATE TABLE IF NOT EXISTS spool_counter (id INTEGER PRIMARY KEY CHECK (id = 1), next INTEGER NOT NULL)");
  if (!table.Run()) {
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
  Stmt write(s.db(), "INSERT OR REPLACE INTO spool_counter (id, next) VALUES (1, ?)");
  if (!write.Bind(1, int64_t(id) + 1 > 0xFFFFFFFFll ? 1 : int64_t(id) + 1).Run() || !s.Commit()) {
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
  int fd = -1;
  std::string host;
  const DWORD id = NewSpoolFile(folder, &fd, &host);
  if (id == 0) return 0;
  std::lock_guard<std::mutex> lock(js.mu);
  SyncGeneration(js);
  // Another thread may have started a job on the same handle meanwhile.
  if (js.active.count(printer)) {
    ::close(fd);
    ::unlink(host.c_str());
    return Fail(ERROR_INVALID_PRINTER_STATE);
  }
  Job job;
  job.id = id;
  job.fd = fd;
  job.host = host;
  job.printerId = row.id;
  job.owner = owner;
  job.machine = machine;
  if (doc->pDocName) job.document = doc->pDocName;
  job.datatype = doc->pDatatype ? doc->pDatatype : u"RAW";
  job.submitted = submitted;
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
      // A file size limit stops the spool file as a full disk would.
      DWORD err = cause == EFBIG ? ERROR_DISK_FULL : ErrorFromErrno(cause);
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
  ::unlink(job->host.c_str());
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
  // Pieces of at most 1 MB, and no larger than the file: a small job's bytes
  // need no megabyte of memory touched (nor zeroed) to pass through.
  size_t pieceSize = size_t(1) << 20;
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
    ::unlink(host.c_str());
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

}  // namespace vlmplat

void VlmSetThreadClientMachine(LPCWSTR machine) { vlmplat::t_clientMachine = machine ? machine : u""; }
