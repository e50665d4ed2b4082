#include "url_opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

bool IsWebAddress(const char* url) {
  if (!url) return false;
  size_t scheme = 0;
  if (strncasecmp(url, "http://", 7) == 0) scheme = 7;
  else if (strncasecmp(url, "https://", 8) == 0) scheme = 8;
  else return false;
  if (url[scheme] == 0 || url[scheme] == '/') return false;  // no host
  for (const char* p = url; *p; ++p)
    if (static_cast<unsigned char>(*p) <= 0x20 || *p == 0x7F) return false;
  return true;
}

BOOL OpenWebAddress(const char* url, void* program) {
  const char* name = static_cast<const char*>(program);
  if (!name || !IsWebAddress(url)) return FALSE;
  // The started program is not waited for: a middle process starts it and
  // ends at once, so it never stays behind as a zombie of this one. A pipe
  // closed on exec tells whether it started.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return FALSE;
  const pid_t middle = fork();
  if (middle < 0) {
    close(report[0]), close(report[1]);
    return FALSE;
  }
  if (middle == 0) {
    close(report[0]);
    if (fork() == 0) {
      char* const argv[] = {const_cast<char*>(name), const_cast<char*>(url), nullptr};
      execvp(name, argv);
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
}
