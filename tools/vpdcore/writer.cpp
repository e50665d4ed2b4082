/*
 * Creates a temporary file, writes and closes it, and then renames it onto the target. The order
 * matters: the rename is reached only after the write and the close have succeeded. The first
 * failure supplies the reason in the error text, and a temporary that was created is then removed.
 */
#include "vpdcore/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vpdcore {

namespace {

// Creates a temporary file beside `path` that no other writer uses.
int CreateTemporary(const std::string& path, std::string& temp) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(attempt);
    // O_EXCL makes a taken name fail with EEXIST, which leads to the next attempt number; another
    // error ends the search at once.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write is no error, as the loop goes on from `done`. A result of 0 sets no errno, so
    // EIO stands in for the reason.
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temp;
  int fd = CreateTemporary(path, temp);
  if (fd < 0) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  // Saved at once, because close and unlink may change errno before the message is built.
  int code = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    error = "cannot write " + path + ": " + strerror(code);
  }
  return ok;
}

}  // namespace vpdcore
