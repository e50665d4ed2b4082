/*
 * Reads whole files or standard input into a caller's buffer up to a limit, and writes output so
 * that the target changes only at the end. One template reads paths and another standard input,
 * each for both byte vectors and strings. An AtomicOutput goes through Open, then Write as often
 * as needed, then Commit: the bytes collect in a temporary file behind fd_, which Commit renames
 * onto path_ or, for "-", copies to standard output. Discard drops whatever is unfinished; the
 * destructor and Open call it too, so an object can be used again.
 */
#include "file_io.h"

#include <vlmplat/base.h>
#include <vlmplat/tempfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolio {
namespace {

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x". The root needs its own case because cutting
// at slash 0 would leave an empty name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename Buffer>
bool ReadInto(const std::string& path, size_t maxBytes, Buffer* out, std::string* error, int* cause) {
  out->clear();
  if (cause) *cause = 0;
  auto failed = [&](int err) {
    *error = "cannot read " + path + ": " + ErrnoText(err);
    if (cause) *cause = err;
    return false;
  };
  // Non-blocking, so that a FIFO given by mistake cannot stall the open; the
  // type check below refuses it anyway.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed(errno);
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + (S_ISDIR(st.st_mode) ? " is a folder, not a file" : " is not a regular file");
    ::close(fd);
    return false;
  }
  // Checked before the buffer is sized, so that an oversized file costs no memory.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    *error = path + " is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return false;
  }
  // A file within the limit that the memory cannot hold is the machine's
  // failure, not the file's.
  auto grow = [&](size_t size) {
    try {
      ResizeLarge(out, size);
      return true;
    } catch (const std::bad_alloc&) {
      ::close(fd);
      out->clear();
      return failed(ENOMEM);
    }
  };
  if (!grow(static_cast<size_t>(st.st_size))) return false;
  size_t done = 0;
  // The file may grow while it is read: at most one byte past the limit is
  // taken, which is enough to refuse it. The buffer has the size the file
  // had; one byte read past it tells whether the file turned out longer, and
  // only then does the buffer grow.
  for (;;) {
    // A 10-byte file fills its buffer in one read; the next read asks for one byte, gets 0 and
    // ends the loop without growing. A file that reports size 0 but has content, as many under
    // /proc do, starts out full and is read through this probe.
    const bool full = done == out->size();
    if (full && out->size() > maxBytes) break;
    char more = 0;
    ssize_t n = full ? ::read(fd, &more, 1)
                     : ::read(fd, reinterpret_cast<char*>(out->data()) + done, out->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may change errno.
      const int err = errno;
      ::close(fd);
      return failed(err);
    }
    if (n == 0) break;
    if (full) {
      // Grows by 64 KiB, or by half once the buffer has that size: 1000000 bytes become 1500000.
      // The cap of maxBytes + 1 leaves room for just the one byte that proves the file too long.
      if (!grow(std::min<size_t>(out->size() + (out->size() < 65536 ? 65536 : out->size() / 2), maxBytes + 1)))
        return false;
      (*out)[done] = static_cast<typename Buffer::value_type>(more);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off what was not filled, either spare room from growing or the rest of a file that shrank
  // while it was read.
  out->resize(done);
  if (done > maxBytes) {
    *error = path + " is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  return true;
}

// All of standard input, bounded as a file is.
template <typename Buffer>
bool ReadStandardInput(size_t maxBytes, Buffer* out, std::string* error, int* cause) {
  out->clear();
  if (cause) *cause = 0;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (cause) *cause = errno;
      *error = "cannot read standard input: " + ErrnoText(errno);
      return false;
    }
    if (n == 0) return true;
    // Checked before appending, so the buffer never holds more than maxBytes. `cause` stays 0, as
    // for a file refused for its size.
    if (out->size() + static_cast<size_t>(n) > maxBytes) {
      *error = "standard input is larger than the limit of " + std::to_string(maxBytes) + " bytes";
      out->clear();
      return false;
    }
    try {
      out->insert(out->end(), chunk, chunk + n);
    } catch (const std::bad_alloc&) {
      if (cause) *cause = ENOMEM;
      *error = "cannot read standard input: " + ErrnoText(ENOMEM);
      out->clear();
      return false;
    }
  }
}

// A file with no name in the temporary folder, gone once closed.
int AnonymousFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only errors that can mean O_TMPFILE is not supported lead to the named file below; others,
  // such as a missing folder, go back to the caller in errno.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/.vlm-output.XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  // Unlinked at once: the data lives on until the descriptor is closed, even if the process is
  // killed.
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// umask tells the mask only by replacing it, so the old one is put back at once. A mask of 022
// gives 0644.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void AdviseHugePages(const void* data, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto at = reinterpret_cast<uintptr_t>(data);
  // The start is rounded up and the end down to 2 MiB, so that only pages wholly inside the buffer
  // are advised. For 6 MiB at address 3 MiB that is 4 to 8 MiB; a range without a whole huge page
  // gives end <= first and no call.
  const uintptr_t first = (at + kHuge - 1) & ~(kHuge - 1), end = (at + size) & ~(kHuge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

std::string ErrnoText(int err) {
  if (err == ENOSPC || err == EDQUOT) return "disk full";
  if (err == EFBIG) return "file too large";
  if (err == EMFILE || err == ENFILE) return "too many open files";
  return err == ENOMEM ? "not enough memory" : std::strerror(err);
}

bool IsShortage(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

bool ReadInputFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, std::string* error,
                   int* cause) {
  return ReadInto(path, maxBytes, out, error, cause);
}

bool ReadInputFile(const std::string& path, size_t maxBytes, std::string* out, std::string* error, int* cause) {
  return ReadInto(path, maxBytes, out, error, cause);
}

bool ReadInput(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, std::string* error, int* cause) {
  return path == "-" ? ReadStandardInput(maxBytes, out, error, cause) : ReadInto(path, maxBytes, out, error, cause);
}

bool ReadInput(const std::string& path, size_t maxBytes, std::string* out, std::string* error, int* cause) {
  return path == "-" ? ReadStandardInput(maxBytes, out, error, cause) : ReadInto(path, maxBytes, out, error, cause);
}

AtomicOutput::~AtomicOutput() { Discard(); }

std::string AtomicOutput::Shown() const { return path_ == "-" ? "standard output" : path_; }

bool AtomicOutput::Open(const std::string& path, std::string* error) {
  Discard();
  if (path == "-") {
    path_ = path;
    fd_ = AnonymousFile();
    if (fd_ < 0) *error = "cannot write standard output: " + ErrnoText(errno);
    return fd_ >= 0;
  }
  struct stat st;
  // A target that does not exist yet passes. A device or FIFO is refused because the rename in
  // Commit would put a plain file in its place.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *error = "cannot write " + path + ": not a regular file";
    return false;
  }
  // Named after the target; the platform removes what an earlier run killed
  // while it wrote this output left behind, and holds the new one locked.
  char temp[4096];
  // For "out/a.png" the folder is "out" and the lead ".a.png.". The temporary file has to be in
  // the target's folder because rename cannot cross file systems.
  std::string lead(1, '.');
  lead += NameOf(path);
  lead.push_back('.');
  const int fd = VlmCreateTempFileIn(FolderOf(path).c_str(), lead.c_str(), temp, sizeof temp);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + ErrnoText(errno);
    return false;
  }
  fd_ = fd;
  path_ = path;
  temp_ = temp;
  return true;
}

bool AtomicOutput::Write(const void* data, size_t size, std::string* error) {
  if (fd_ < 0) {
    *error = "cannot write " + Shown() + ": the file is not open";
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot write " + Shown() + ": " + ErrnoText(errno);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicOutput::CopyToStandardOutput(std::string* error) {
  // Text still buffered in stdio must go out first, since the bytes below bypass it and would
  // overtake it.
  std::fflush(stdout);
  char chunk[65536];
  // The writes left the file position at the end.
  bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
  for (ssize_t n = 0; ok;) {
    n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (const char* p = chunk; ok && n > 0;) {
      const ssize_t w = ::write(STDOUT_FILENO, p, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      // A write that takes nothing counts as a failure, or this loop could spin forever.
      ok = w > 0;
      if (ok) p += w, n -= w;
    }
  }
  if (!ok) *error = "cannot write standard output: " + ErrnoText(errno);
  Discard();
  return ok;
}

bool AtomicOutput::Commit(std::string* error) {
  if (fd_ < 0) {
    *error = "cannot write " + Shown() + ": the file is not open";
    return false;
  }
  if (path_ == "-") return CopyToStandardOutput(error);
  struct stat st;
  // An existing target passes on its permission, set-id and sticky bits; the mask drops the file
  // type.
  mode_t mode = stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  // fsync before the rename: a file that appears under its name is whole.
  if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
    *error = "cannot write " + path_ + ": " + ErrnoText(errno);
    return false;
  }
  // fd_ is cleared before close, so that Discard cannot close the same number twice when close
  // fails. temp_ is still set then, and Discard deletes the file.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    *error = "cannot write " + path_ + ": " + ErrnoText(errno);
    Discard();
    return false;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = "cannot write " + path_ + ": " + ErrnoText(errno);
    Discard();
    return false;
  }
  // The temporary name is gone after the rename; clearing it keeps the destructor from unlinking
  // it.
  temp_.clear();
  return true;
}

// Can be called in any state and repeatedly, since both members are reset. path_ stays, so later
// messages can still name the target.
void AtomicOutput::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
  AtomicOutput out;
  // The chain stops at the first failure, and the destructor of `out` then removes the temporary
  // file.
  return out.Open(path, error) && out.Write(data, size, error) && out.Commit(error);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  // Normalising works on the text alone, without following links: in /w, "a/../b" becomes "/w/b".
  return ec ? path : full.lexically_normal().string();
}

size_t ByteOrderMarkLength(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

std::string SystemErrorText(uint32_t code) {
  // This leaves `code` as the thread's last error. When no detail is found, the general text for
  // the code is used.
  SetLastError(code);
  char text[1024];
  if (code != ERROR_SUCCESS && VlmGetLastErrorDetail(text, sizeof text) > 0) return text;
  VlmGetErrorText(code, text, sizeof text);
  return text;
}

}  // namespace toolio
