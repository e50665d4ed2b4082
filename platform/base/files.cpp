// Files: handles over host file descriptors with Windows' dispositions, access
// checks, sharing between handles of this process and delete-on-close.
#include "base/internal.h"

#include <vlmplat/tempfile.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlmplat {
namespace {

// A write past the process's file size limit (ulimit -f) fails with its
// cause, as every other failed write does, instead of ending the process
// with SIGXFSZ before it can say why it stopped. A host that handles the
// signal itself keeps its handler.
const struct WritesPastTheSizeLimitFail {
  WritesPastTheSizeLimitFail() {
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
  }
} g_writesPastTheSizeLimitFail;

#define ERROR_DIRECTORY_ 267L
#define ERROR_BUFFER_OVERFLOW_ 111L
#define FILE_READ_DATA_ 0x0001
#define FILE_WRITE_DATA_ 0x0002
#define FILE_APPEND_DATA_ 0x0004
#define DELETE_ 0x00010000
#define ERROR_NOT_SAME_DEVICE_ 17L

struct FileKey {
  dev_t dev;
  ino_t ino;
  bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

struct OpenFile {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool canDelete = false;
  DWORD share = 0;
  bool deleteOnClose = false;
  FileKey key{};
  std::string host;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Every open of one file, for the sharing rules and delayed deletion.
struct FileNode {
  std::vector<OpenFile*> opens;
  bool deletePending = false;
};

struct FileState {
  std::mutex mu;  // guards nodes; held across open-check-register and close
  std::map<FileKey, FileNode> nodes;
  HandleTable<OpenFile> handles{HandleKind::File};
};

FileState& Files() {
  static auto* s = new FileState;
  return *s;
}

bool WantsRead(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA_); }
bool WantsWrite(DWORD access) {
  return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA_ | FILE_APPEND_DATA_);
}

// A handle without read, write or delete access (attributes only) takes no
// part in sharing, either way.
bool SharingConflict(const FileNode& node, bool read, bool write, bool del, DWORD share) {
  if (!read && !write && !del) return false;
  for (const OpenFile* o : node.opens) {
    if (!o->canRead && !o->canWrite && !o->canDelete) continue;
    if ((read && !(o->share & FILE_SHARE_READ)) || (write && !(o->share & FILE_SHARE_WRITE)) ||
        (del && !(o->share & FILE_SHARE_DELETE)))
      return true;
    if ((o->canRead && !(share & FILE_SHARE_READ)) || (o->canWrite && !(share & FILE_SHARE_WRITE)) ||
        (o->canDelete && !(share & FILE_SHARE_DELETE)))
      return true;
  }
  return false;
}

bool SameFile(const std::string& host, const FileKey& key) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && st.st_dev == key.dev && st.st_ino == key.ino;
}

bool InFolder(const std::string& host, const std::string& folder) {
  return host.size() > folder.size() && host.compare(0, folder.size(), folder) == 0;
}

// ENOENT names the file when its folder exists and the path otherwise.
DWORD MissingError(const std::string& host) {
  size_t slash = host.find_last_of('/');
  std::string folder = slash == 0 ? "/" : host.substr(0, slash);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD OpenError(int err, const std::string& host) {
  return err == ENOENT ? MissingError(host) : ErrorFromErrno(err);
}

// Whether an open handle forbids deleting or renaming the file.
bool DeleteBlocked(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  FileState& fs = Files();
  auto it = fs.nodes.find(FileKey{st.st_dev, st.st_ino});
  if (it == fs.nodes.end()) return false;
  for (const OpenFile* o : it->second.opens)
    if (!(o->share & FILE_SHARE_DELETE)) return true;
  return false;
}

// A folder that nobody may write to (a share or folder given read access
// only) takes no new file, whoever asks: a process with every right on this
// machine would otherwise create one where Windows refuses it.
bool ReadOnlyFolder(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  struct stat folder;
  return slash != std::string::npos && stat(host.substr(0, slash ? slash : 1).c_str(), &folder) == 0 &&
         S_ISDIR(folder.st_mode) && (folder.st_mode & 0222) == 0;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

HANDLE OpenHost(const std::string& host, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  bool read = WantsRead(access), write = WantsWrite(access);
  bool delOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
  bool del = delOnClose || (access & DELETE_);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  if (disposition == TRUNCATE_EXISTING && !write) return Fail(ERROR_INVALID_PARAMETER);

  // O_NONBLOCK, so that opening a FIFO never waits for its other end (as
  // opening a pipe on Windows never does); it is cleared again once open. A
  // handle without read or write access only tells what the file is, which
  // needs neither an open of the file itself nor permission on it.
  const bool attributesOnly = !read && !write && disposition == OPEN_EXISTING;
  int oflags = O_CLOEXEC | O_NONBLOCK | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
  if (attributesOnly) oflags = O_CLOEXEC | O_PATH;
  if (disposition == CREATE_NEW) oflags |= O_CREAT | O_EXCL;
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) oflags |= O_CREAT;
  // A file made under the system root (which holds every user's settings),
  // or marked temporary, is for this user only.
  const bool inRoot = InFolder(host, SystemRoot() + "/");
  // Nothing is read or written in a root another user could reach.
  if (inRoot && !SystemRootUsable()) return Fail(ERROR_ACCESS_DENIED);
  bool privateFile = (flags & FILE_ATTRIBUTE_TEMPORARY) || inRoot;
  mode_t mode = privateFile ? 0600 : 0644;
  if (flags & FILE_ATTRIBUTE_READONLY) mode &= ~mode_t(0222);

  auto file = std::make_shared<OpenFile>();
  FileState& fs = Files();
  std::lock_guard<std::mutex> lock(fs.mu);
  struct stat before;
  bool existed = stat(host.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (existed && disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
  if (!existed && (oflags & O_CREAT) && ReadOnlyFolder(host)) return Fail(ERROR_ACCESS_DENIED);
  int fd = ::open(host.c_str(), oflags, mode);
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST) return Fail(ERROR_FILE_EXISTS);
    return Fail(OpenError(err, host));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (!attributesOnly) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file->fd = fd;
  bool created = !existed;
  // The system deletes such a file when its last handle closes, also when
  // its process is killed: here the next sweep of dead processes' files
  // (VlmRemoveDeadFiles) does, passing over every file a live handle holds
  // locked. A file made just now that a sweep holds already is going: its
  // name counts as taken.
  if (delOnClose && flock(fd, LOCK_EX | LOCK_NB) != 0 && created)
    return Fail(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
  FileKey key{st.st_dev, st.st_ino};
  auto nodeIt = fs.nodes.find(key);
  if (nodeIt != fs.nodes.end() &&
      (nodeIt->second.deletePending || SharingConflict(nodeIt->second, read, write, del, share))) {
    return Fail(nodeIt->second.deletePending ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
  }
  // Truncation waits until the sharing check has passed.
  if (!created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  file->canRead = read;
  file->canWrite = write;
  file->canDelete = del;
  file->share = share;
  file->deleteOnClose = delOnClose;
  file->key = key;
  file->host = host;
  HANDLE h = nullptr;
  try {
    h = fs.handles.Add(file);
    if (h) fs.nodes[key].opens.push_back(file.get());
  } catch (const std::bad_alloc&) {
    if (h) fs.handles.Remove(h);
    if (created) unlink(host.c_str());
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!h) {
    if (created) unlink(host.c_str());
    return Fail(ERROR_TOO_MANY_OPEN_FILES);
  }
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                      : ERROR_SUCCESS);
  return h;
}

bool CloseFile(HANDLE h) {
  FileState& fs = Files();
  std::lock_guard<std::mutex> lock(fs.mu);
  auto file = fs.handles.Remove(h);
  if (!file) return false;
  auto it = fs.nodes.find(file->key);
  if (it != fs.nodes.end()) {
    auto& opens = it->second.opens;
    std::erase(opens, file.get());
    if (file->deleteOnClose) it->second.deletePending = true;
    if (opens.empty()) {
      if (it->second.deletePending && SameFile(file->host, file->key)) unlink(file->host.c_str());
      fs.nodes.erase(it);
    }
  }
  return true;
}

std::shared_ptr<OpenFile> GetFile(HANDLE h) {
  auto f = Files().handles.Get(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

bool ResolveOrFail(LPCWSTR path, std::string* host) {
  DWORD error;
  if (ResolvePath(path, host, &error)) return true;
  SetLastError(error);
  return false;
}

std::u16string JoinWindows(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'\\' || folder.back() == u'/') return folder + name;
  return folder + u"\\" + name;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD flags,
                   HANDLE) try {
  std::string host;
  HANDLE h = ResolveOrFail(path, &host) ? OpenHost(host, access, share, disposition, flags) : INVALID_HANDLE_VALUE;
  VlmTraceCall("OpenFile", path, h != INVALID_HANDLE_VALUE);
  return h;
} catch (...) {
  return CallFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* sa, DWORD disposition, DWORD flags,
                   HANDLE templ) try {
  if (!path) return Fail(ERROR_PATH_NOT_FOUND);
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (n <= 0) return Fail(ERROR_INVALID_NAME);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
  return CreateFileW(wide.c_str(), access, share, sa, disposition, flags, templ);
} catch (...) {
  return CallFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID) {
  if (read) *read = 0;
  auto f = GetFile(file);
  if (!f) return FALSE;
  if (!read || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *read = done;
      SetLastError(ErrorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with what was read
    done += static_cast<DWORD>(n);
  }
  *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID) {
  if (written) *written = 0;
  auto f = GetFile(file);
  if (!f) return FALSE;
  if (!written || (!buffer && toWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A test rig's fault stands in front of a write to a file that outlives
  // the process.
  struct stat st;
  if (WriteFaultArmed() && fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (int err = PersistentWriteFault()) {
      SetLastError(ErrorFromErrno(err));
      return FALSE;
    }
  }
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *written = done;
      SetLastError(n < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
  auto f = GetFile(file);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) {
    if (f) SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

namespace {
FILETIME ToFileTime(const timespec& t) {
  const uint64_t units = (static_cast<uint64_t>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                         static_cast<uint64_t>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}
}  // namespace

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto f = GetFile(file);
  struct stat st;
  if (!f) return FALSE;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (creation) *creation = ToFileTime(st.st_ctim);
  if (lastAccess) *lastAccess = ToFileTime(st.st_atim);
  if (lastWrite) *lastWrite = ToFileTime(st.st_mtim);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const uint64_t a = (uint64_t(first->dwHighDateTime) << 32) | first->dwLowDateTime;
  const uint64_t b = (uint64_t(second->dwHighDateTime) << 32) | second->dwLowDateTime;
  return a < b ? -1 : a > b ? 1 : 0;
}

DWORD GetFileType(HANDLE file) {
  auto f = GetFile(file);
  struct stat st;
  if (!f) return FILE_TYPE_UNKNOWN;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(NO_ERROR);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  // A block device is a device too: never a file the driver reads or replaces.
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_CHAR;
  return FILE_TYPE_UNKNOWN;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
  auto f = GetFile(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  int64_t move = high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                             static_cast<uint32_t>(distance))
                      : static_cast<int64_t>(distance);
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t target = base + move;
  if (!high && target > 0xFFFFFFFE) {
    // Without a high part the position must be representable in 32 bits.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, target, SEEK_SET) < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (high) *high = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(target);
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = GetFile(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = GetFile(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(f->fd) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (HandleHasKind(handle, HandleKind::File) && CloseFile(handle)) return TRUE;
  if (HandleHasKind(handle, HandleKind::Token) && CloseTokenHandle(handle)) return TRUE;
  if (HandleHasKind(handle, HandleKind::Mutex) && CloseMutexHandle(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL DeleteFileW(LPCWSTR path) try {
  std::string host;
  if (!ResolveOrFail(path, &host)) return FALSE;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    SetLastError(OpenError(errno, host));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  FileState& fs = Files();
  std::lock_guard<std::mutex> lock(fs.mu);
  if (DeleteBlocked(host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(host.c_str()) != 0) {
    SetLastError(OpenError(errno, host));
    return FALSE;
  }
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) try {
  std::vector<char> buf(1 << 16);
  HANDLE src = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (src == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE dst = CreateFileW(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (dst == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    CloseHandle(src);
    SetLastError(error);
    return FALSE;
  }
  bool ok = true;
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(src, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
      ok = false;
      error = GetLastError();
      break;
    }
    if (got == 0) break;
    if (!WriteFile(dst, buf.data(), got, &put, nullptr)) {
      ok = false;
      error = GetLastError();
      break;
    }
  }
  auto s = Files().handles.Get(src);
  auto d = Files().handles.Get(dst);
  struct stat st;
  if (ok && s && d && fstat(s->fd, &st) == 0) {
    // A copy under the system root stays this user's own, as every file made
    // there; only the source's read-only state goes with it.
    const bool privateCopy = InFolder(d->host, SystemRoot() + "/");
    fchmod(d->fd, privateCopy ? ((st.st_mode & S_IWUSR) ? 0600 : 0400) : st.st_mode & 0777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(d->fd, times);
  }
  std::string dstHost = d ? d->host : std::string();
  CloseHandle(src);
  CloseHandle(dst);
  if (!ok) {
    // A half-copied file is worse than none.
    if (!dstHost.empty()) unlink(dstHost.c_str());
    SetLastError(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

// Both host paths of a move, and the source's status; false with the last
// error when a path cannot be resolved or the source does not exist.
static bool ResolveMove(LPCWSTR from, LPCWSTR to, std::string* src, std::string* dst, struct stat* st) {
  if (!ResolveOrFail(from, src) || !ResolveOrFail(to, dst)) return false;
  if (lstat(src->c_str(), st) != 0) {
    SetLastError(OpenError(errno, *src));
    return false;
  }
  return true;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) try {
  std::string src, dst;
  struct stat st;
  if (!ResolveMove(from, to, &src, &dst, &st)) return FALSE;
  {
    FileState& fs = Files();
    std::lock_guard<std::mutex> lock(fs.mu);
    if (DeleteBlocked(src)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    // MoveFile never replaces; renameat2 makes the check and the move one step.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
    if (errno != EXDEV) {
      int err = errno;
      SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : OpenError(err, err == ENOENT ? dst : src));
      return FALSE;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_NOT_SAME_DEVICE_);
    return FALSE;
  }
  if (!CopyFileW(from, to, TRUE)) return FALSE;
  return DeleteFileW(from);
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) try {
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) return MoveFileW(from, to);
  std::string src, dst;
  struct stat st;
  if (!ResolveMove(from, to, &src, &dst, &st)) return FALSE;
  // Windows replaces neither a folder nor a read-only file. The mode bits
  // decide, as GetFileAttributesW reads them, so root is refused too.
  struct stat target;
  if (stat(dst.c_str(), &target) == 0 && (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  FileState& fs = Files();
  std::lock_guard<std::mutex> lock(fs.mu);
  if (DeleteBlocked(src) || DeleteBlocked(dst)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  int err = errno;
  SetLastError(err == EXDEV ? ERROR_NOT_SAME_DEVICE_ : OpenError(err, err == ENOENT ? dst : src));
  return FALSE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES*) try {
  std::string host;
  if (!ResolveOrFail(path, &host)) return FALSE;
  mode_t mode = InFolder(host, SystemRoot() + "/") ? 0700 : 0755;
  if (mkdir(host.c_str(), mode) != 0) {
    int err = errno;
    SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
    return FALSE;
  }
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

BOOL RemoveDirectoryW(LPCWSTR path) try {
  std::string host;
  if (!ResolveOrFail(path, &host)) return FALSE;
  if (rmdir(host.c_str()) != 0) {
    int err = errno;
    SetLastError(err == ENOTDIR ? ERROR_DIRECTORY_ : OpenError(err, host));
    return FALSE;
  }
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

DWORD GetFileAttributesW(LPCWSTR path) try {
  std::string host;
  if (!ResolveOrFail(path, &host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    SetLastError(OpenError(errno, host));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attrs = 0;
  if (S_ISLNK(st.st_mode)) {
    attrs = FILE_ATTRIBUTE_REPARSE_POINT;
    // A link to a folder is a folder's link; a dangling one a file's.
    if (stat(host.c_str(), &st) != 0) return attrs | FILE_ATTRIBUTE_ARCHIVE;
  }
  attrs |= S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs;
} catch (...) {
  return CallFailed<DWORD>(INVALID_FILE_ATTRIBUTES);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) { return CopyOutOrNeed(WindowsPath(HostTempFolder()), buffer, size); }

namespace vlmplat {
namespace {

// A temporary file's name: up to three characters of the prefix, the number
// in hexadecimal, ".tmp".
std::u16string TempName(const std::u16string& folder, LPCWSTR prefix, UINT n) {
  const std::u16string pre = prefix ? std::u16string(prefix).substr(0, 3) : std::u16string();
  char hex[8];
  snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
  return JoinWindows(folder, pre + FromUtf8(hex) + u".tmp");
}

bool EmitName(const std::u16string& name, LPWSTR out) {
  if (name.size() + 1 > MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW_);
    return false;
  }
  name.copy(out, name.size());
  out[name.size()] = 0;
  return true;
}

// Creates a new file under the first free name from a number that differs
// between processes; CREATE_NEW never opens an existing file nor follows a
// link. The open file and its name (in `out`), its number in `number`.
HANDLE CreateFreshFile(const std::u16string& folder, LPCWSTR prefix, DWORD access, LPWSTR out, UINT* number) {
  UINT start = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
  if (start == 0) start = 1;
  UINT n = start;
  do {
    const std::u16string name = TempName(folder, prefix, n);
    if (!EmitName(name, out)) return INVALID_HANDLE_VALUE;
    HANDLE h = CreateFileW(name.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *number = n;
      return h;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
      return INVALID_HANDLE_VALUE;
    // Denied a name no file holds: the folder takes no new file, whatever
    // the name.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    n = n == 0xFFFF ? 1 : n + 1;
  } while (n != start);
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace vlmplat

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out) try {
  if (!folder || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string host;
  if (!ResolveOrFail(folder, &host)) return 0;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY_);
    return 0;
  }
  // With a caller's number the name is only composed, never created.
  if (unique != 0) return EmitName(TempName(folder, prefix, unique), out) ? unique : 0;
  UINT n = 0;
  HANDLE h = CreateFreshFile(folder, prefix, GENERIC_WRITE, out, &n);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  SetLastError(ERROR_SUCCESS);
  return n;
} catch (...) {
  return CallFailed<UINT>(0);
}

HANDLE VlmCreateTempFileBesideW(LPCWSTR target, LPCWSTR prefix, LPWSTR name) try {
  if (!target || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string host;
  if (!ResolveOrFail(target, &host)) return INVALID_HANDLE_VALUE;
  std::string folder = host.substr(0, host.find_last_of('/'));
  if (folder.empty()) folder.push_back('/');  // the root itself
  const std::string lead = ToUtf8(prefix ? std::u16string(prefix).substr(0, 3) : std::u16string());
  RemoveStaleTempFilesOnce(folder, lead);
  const std::u16string windowsFolder = WindowsPath(folder);
  // A random name is taken only by a file planted there by chance: a few
  // tries are plenty.
  for (int tries = 0; tries < 100; ++tries) {
    const std::u16string path = JoinWindows(windowsFolder, FromUtf8(TempFileName(lead)));
    if (!EmitName(path, name)) return INVALID_HANDLE_VALUE;
    // CREATE_NEW never opens an existing file nor follows a link.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // Held while it is written, so that no other process takes it for one
      // a killed writer left.
      if (auto file = Files().handles.Get(h)) flock(file->fd, LOCK_EX | LOCK_NB);
      SetLastError(ERROR_SUCCESS);
      return h;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
      return INVALID_HANDLE_VALUE;
    // Denied a name no file holds: the folder takes no new file, whatever
    // the name.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
} catch (...) {
  return CallFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

namespace vlmplat {

bool WriteTempFileBeside(const std::u16string& target, LPCWSTR prefix, const std::string& bytes, LPWSTR temp) {
  HANDLE file = VlmCreateTempFileBesideW(target.c_str(), prefix, temp);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t at = 0;
  while (ok && at < bytes.size()) {
    DWORD wrote = 0;
    ok = WriteFile(file, bytes.data() + at, DWORD(bytes.size() - at), &wrote, nullptr) && wrote > 0;
    at += wrote;
  }
  DWORD err = ok ? 0 : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    err = GetLastError();
  }
  if (ok) return true;
  DeleteFileW(temp);
  SetLastError(err ? err : ERROR_WRITE_FAULT);
  return false;
}

}  // namespace vlmplat

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  std::u16string w = WindowsPath(cwd);
  free(cwd);
  return CopyOutOrNeed(w, buffer, size);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  std::string folder = SystemRoot() + "/Windows";
  MakeFolders(folder, 0700);
  return CopyOutOrNeed(WindowsPath(folder), buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  std::string folder = SystemRoot() + "/Windows/System32";
  MakeFolders(folder, 0700);
  return CopyOutOrNeed(WindowsPath(folder), buffer, size);
}
