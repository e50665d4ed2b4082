// Directory searches: FindFirstFileW over a folder and a name pattern of the
// last path component, the matching names taken once when the search starts.
#include "base/internal.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace vlmplat {
namespace {

struct Search {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

HandleTable<Search>& Searches() {
  static auto* table = new HandleTable<Search>(HandleKind::FindFile);
  return *table;
}

// '*' any run, '?' one character; both sides folded.
bool Matches(const char16_t* p, const char16_t* n) {
  if (*p == 0) return *n == 0;
  if (*p == u'*') return Matches(p + 1, n) || (*n != 0 && Matches(p, n + 1));
  if (*n == 0) return false;
  return (*p == u'?' || *p == *n) && Matches(p + 1, n + 1);
}

void Fill(WIN32_FIND_DATAW& out, const std::u16string& name, const struct stat& st) {
  out = {};
  out.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  const unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
  out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(size);
  const size_t n = name.size() < 259 ? name.size() : 259;
  for (size_t i = 0; i < n; ++i) out.cFileName[i] = name[i];
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string full(pattern);
  const size_t cut = full.find_last_of(u"\\/");
  std::u16string folder = cut == std::u16string::npos ? u"." : full.substr(0, cut + 1);
  std::u16string mask = cut == std::u16string::npos ? full : full.substr(cut + 1);
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (mask == u"*.*") mask = u"*";
  std::string host;
  DWORD error = 0;
  if (!ResolvePath(folder.c_str(), &host, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(host.c_str());
  if (!dir) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A drive's root ("C:\") has no "." and ".." entries.
  const bool root = folder.size() <= 3 && folder.size() >= 2 && folder[1] == u':';
  const std::u16string foldedMask = Fold(mask);
  auto search = std::make_shared<Search>();
  while (dirent* e = readdir(dir)) {
    const std::string name8 = e->d_name;
    if (root && (name8 == "." || name8 == "..")) continue;
    const std::u16string name = FromUtf8(name8);
    if (!Matches(foldedMask.c_str(), Fold(name).c_str())) continue;
    struct stat st = {};
    if (stat((host + "/" + name8).c_str(), &st) != 0) continue;
    WIN32_FIND_DATAW entry;
    Fill(entry, name, st);
    search->entries.push_back(entry);
  }
  closedir(dir);
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->entries[0];
  search->next = 1;
  HANDLE h = Searches().Add(search);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
  auto search = Searches().Get(handle);
  if (!search || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!Searches().Remove(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
