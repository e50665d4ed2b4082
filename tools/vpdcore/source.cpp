#include "vpdcore/source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpdcore {

bool ReadSourceFile(const std::string& path, std::string& text, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "cannot read " + path + ": " + why;
    return false;
  };
  // Non-blocking, so a FIFO or device is refused below instead of waiting for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail("not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxSourceSize) {
    close(fd);
    return fail("larger than 16 MiB");
  }
  // An empty source would compile into a file that holds nothing.
  if (st.st_size == 0) {
    close(fd);
    return fail("the file is empty");
  }
  std::string buffer(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      close(fd);
      return fail(strerror(code));
    }
    if (n == 0) break;  // the file shrank while we read it
    done += static_cast<size_t>(n);
  }
  close(fd);
  buffer.resize(done);
  text = std::move(buffer);
  return true;
}

std::vector<std::string> SplitSourceLines(const std::string& text) {
  static const char kBom[] = "\xEF\xBB\xBF";
  size_t start = text.compare(0, 3, kBom) == 0 ? 3 : 0;
  std::vector<std::string> lines;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace vpdcore
