// Path translation between the Windows paths the driver uses and host paths.
// A Windows path may use "\" or "/", may start with a drive ("C:", dropped),
// and is matched component by component ignoring case, as NTFS matches it.
// A network path "\\server\share\..." names the share's folder of the
// simulated network, "<system root>/network/server/share", when that server
// and share exist there.
#include "base/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlmplat {

#define ERROR_BAD_NETPATH_ 53L
#define ERROR_BAD_NET_NAME_ 67L
#define ERROR_DIR_NOT_EMPTY_ 145L
#define ERROR_FILENAME_EXCED_RANGE_ 206L

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_IO_DEVICE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE_;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY_;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_ACCESS_DENIED;
  }
}

std::string FaultCause(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "disk full";
    case EFBIG: return "file too large";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "permission denied (read-only file system)";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENOMEM: return "not enough memory";
    case EIO: return "I/O error";  // as the error code's own text says it
    default: return std::strerror(err);
  }
}

namespace {

bool ValidComponent(const std::u16string& c) {
  for (char16_t ch : c) {
    if (ch < 0x20) return false;
    switch (ch) {
      case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*': return false;
      default: break;
    }
  }
  return true;
}

// The entry of `folder` whose name equals `name` ignoring case, if any.
bool FindNoCase(const std::string& folder, const std::u16string& name, std::string* found) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return false;
  std::u16string want = Fold(name);
  bool ok = false;
  while (dirent* e = readdir(dir)) {
    if (Fold(FromUtf8(e->d_name)) == want) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool ResolvePath(LPCWSTR path, std::string* host, DWORD* error) {
  if (!path || !*path) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::u16string p(path);
  for (auto& c : p)
    if (c == u'\\') c = u'/';
  if (p.rfind(u"//?/", 0) == 0) p.erase(0, 4);  // the long-path prefix changes nothing here
  // The share is the root of a network path: ".." never leaves it.
  std::string share;
  if (p.size() >= 2 && p[0] == u'/' && p[1] == u'/') {
    const size_t serverEnd = std::min(p.find(u'/', 2), p.size());
    const size_t shareEnd = std::min(p.find(u'/', serverEnd + 1), p.size());
    const std::u16string server = p.substr(2, serverEnd - 2);
    const std::u16string name = serverEnd < p.size() ? p.substr(serverEnd + 1, shareEnd - serverEnd - 1) : u"";
    auto plain = [](const std::u16string& part) {
      return !part.empty() && part != u"." && part != u".." && ValidComponent(part);
    };
    const std::string network = std::string(VlmGetSystemRoot()) + "/network";
    std::string found;
    if (!plain(server) || !FindNoCase(network, server, &found)) {
      *error = ERROR_BAD_NETPATH_;
      return false;
    }
    const std::string host = network + "/" + found;
    if (!plain(name) || !FindNoCase(host, name, &found)) {
      *error = ERROR_BAD_NET_NAME_;
      return false;
    }
    share = host + "/" + found;
    p = shareEnd < p.size() ? p.substr(shareEnd) : u"/";
  }
  if (share.empty() && p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'))) {
    // A drive names no folder here: "C:x" and "C:/x" are both "/x".
    const size_t rest = p.size() > 2 && p[2] == u'/' ? 3 : 2;
    p = u"/" + p.substr(rest);
  }
  if (p.empty() || p[0] != u'/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
      *error = ERROR_PATH_NOT_FOUND;
      return false;
    }
    p = FromUtf8(cwd) + u"/" + p;
    free(cwd);
  }
  // Split and normalise "." and ".." lexically, as Windows does.
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find(u'/', i);
    if (j == std::u16string::npos) j = p.size();
    std::u16string part = p.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (!ValidComponent(part)) {
      *error = ERROR_INVALID_NAME;
      return false;
    }
    parts.push_back(std::move(part));
  }
  std::string out = share;
  for (const auto& part : parts) {
    out += "/";
    out += ToUtf8(part);
  }
  // A path that is there as it is spelled (nearly every path a program
  // opens) is found with one look; any other is looked up component by
  // component, each one that is not there as spelled by its name in any
  // letter case.
  struct stat st;
  if (!parts.empty() && lstat(out.c_str(), &st) != 0) {
    out = share;
    bool missing = false;
    for (const auto& part : parts) {
      std::string name = ToUtf8(part);
      if (!missing && lstat((out + "/" + name).c_str(), &st) != 0) {
        std::string found;
        if (FindNoCase(out, part, &found)) name = found;
        else missing = true;  // nothing below a missing component can exist
      }
      out += "/";
      out += name;
    }
  }
  if (out.empty()) out.push_back('/');
  if (out.size() >= 4096) {
    *error = ERROR_FILENAME_EXCED_RANGE_;
    return false;
  }
  *host = std::move(out);
  return true;
}

std::u16string WindowsPath(const std::string& host) {
  std::u16string w = FromUtf8(host);
  for (auto& c : w)
    if (c == u'/') c = u'\\';
  return w;
}

bool MakeFolders(const std::string& host, unsigned mode) {
  if (host.empty()) return false;
  struct stat st;
  if (stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = host.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(host.substr(0, slash), mode)) return false;
  return mkdir(host.c_str(), mode) == 0 || errno == EEXIST;
}

}  // namespace vlmplat

using namespace vlmplat;

bool VlmHostPath(LPCWSTR path, char* out, size_t outSize) {
  std::string host;
  DWORD error;
  if (!out || outSize == 0 || !ResolvePath(path, &host, &error) || host.size() + 1 > outSize) return false;
  std::memcpy(out, host.c_str(), host.size() + 1);
  return true;
}
