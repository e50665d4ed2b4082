// Profile (INI) files over real files: the text is read whole, edited line by
// line and written back through a temporary file, so lines the caller does
// not touch keep their bytes.
//
// Each write is a store transaction (vlmplat/registry.h), or a part of the
// caller's: the new text is held with the transaction's other writes;
// before the commit it is written to a temporary file beside the file, which
// the commit puts in place of it. So writers in several processes take
// their turns (none rewrites the file from a text another has changed
// since), a caller's several writes are whole or absent together with its
// registry writes, a write of the file that fails (a full disk) fails the
// transaction with nothing changed, and a process ended between the commit
// and the rename leaves the new text in its temporary file: readers take it
// from there, and the next process to open the system root puts it in place.
#include <vlmplat/base.h>
#include <vlmplat/tempfile.h>
#include <vlmplat/registry.h>
#include <vlmplat/text.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/internal.h"
#include "registry/database.h"

namespace {

using vlmplat::CallFailed;
using vlmplat::EqualsNoCase;

enum class Encoding { Ansi, Utf8, Utf16 };

struct Line {
  std::u16string text;
  std::u16string end;  // the line's terminator as read ("\r\n", "\n", "\r" or none)
};

struct Profile {
  Encoding encoding = Encoding::Ansi;
  std::vector<Line> lines;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// What a line is: a header (name), an entry (key, value, raw text without
// '=' has no value) or nothing the lookups see (blank, comment).
struct Parsed {
  enum Kind { None, Header, Entry } kind = None;
  std::u16string name;   // header name or key
  std::u16string value;
};

Parsed ParseLine(const std::u16string& raw) {
  Parsed p;
  std::u16string t = Trim(raw);
  if (t.empty() || t[0] == u';') return p;
  if (t[0] == u'[') {
    size_t close = t.find(u']');
    if (close != std::u16string::npos) {
      p.kind = Parsed::Header;
      p.name = Trim(t.substr(1, close - 1));
      return p;
    }
  }
  p.kind = Parsed::Entry;
  size_t eq = t.find(u'=');
  if (eq == std::u16string::npos) {
    p.name = t;
  } else {
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
  }
  return p;
}

std::u16string PathOf(LPCWSTR file) {
  std::u16string name(file);
  if (name.find(u'\\') != std::u16string::npos || name.find(u'/') != std::u16string::npos) return name;
  WCHAR folder[MAX_PATH];
  UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return name;
  return std::u16string(folder, n) + u"\\" + name;
}

// The most a profile file may hold: far beyond any settings file, and a
// bound on what a device or a growing file can make the reader take.
constexpr size_t kProfileMaxBytes = 16 << 20;

// Reads the whole file; false with the last error when it cannot be opened,
// is no file (a FIFO or a device: ERROR_BAD_FILE_TYPE) or is larger than the
// bound (ERROR_FILE_TOO_LARGE).
bool ReadProfileBytes(const std::u16string& path, std::string* out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(ERROR_BAD_FILE_TYPE);
    return false;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      DWORD err = GetLastError();
      CloseHandle(file);
      SetLastError(err);
      return false;
    }
    if (got == 0) break;
    if (bytes.size() + got > kProfileMaxBytes) {
      CloseHandle(file);
      SetLastError(ERROR_FILE_TOO_LARGE);
      return false;
    }
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  *out = std::move(bytes);
  return true;
}

void ParseProfile(const std::string& bytes, Profile* out) {
  std::u16string text;
  if (bytes.size() >= 2 && BYTE(bytes[0]) == 0xFF && BYTE(bytes[1]) == 0xFE) {
    out->encoding = Encoding::Utf16;
    text.resize((bytes.size() - 2) / 2);
    memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  } else {
    UINT codePage = CP_ACP;
    size_t skip = 0;
    if (bytes.size() >= 3 && BYTE(bytes[0]) == 0xEF && BYTE(bytes[1]) == 0xBB && BYTE(bytes[2]) == 0xBF) {
      out->encoding = Encoding::Utf8;
      codePage = CP_UTF8;
      skip = 3;
    }
    int n = bytes.size() > skip ? MultiByteToWideChar(codePage, 0, bytes.data() + skip, int(bytes.size() - skip),
                                                      nullptr, 0)
                                : 0;
    text.resize(size_t(n > 0 ? n : 0));
    if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data() + skip, int(bytes.size() - skip), text.data(), n);
  }
  // A NUL ends the text, as it ends the system's reading.
  size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  size_t start = 0;
  while (start < text.size()) {
    size_t i = start;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') ++i;
    Line line{text.substr(start, i - start), u""};
    if (i < text.size()) {
      size_t endLength = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
      line.end = text.substr(i, endLength);
      i += endLength;
    }
    out->lines.push_back(std::move(line));
    start = i;
  }
}

// The file's bytes of the text; false when it cannot be converted.
bool EncodeProfile(const Profile& profile, std::string* out) {
  std::u16string text;
  for (const Line& l : profile.lines) text += l.text + l.end;
  std::string bytes;
  if (profile.encoding == Encoding::Utf16) {
    bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  } else {
    UINT codePage = profile.encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP;
    if (profile.encoding == Encoding::Utf8) bytes = "\xEF\xBB\xBF";
    if (!text.empty()) {
      int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
      if (n <= 0) return false;
      std::string converted(size_t(n), '\0');
      WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), converted.data(), n, nullptr, nullptr);
      bytes += converted;
    }
  }
  *out = std::move(bytes);
  return true;
}

// ---- texts not in place yet ---------------------------------------------------------

// A file's texts are kept under its host path, so that every way of naming
// the file (from any process's current folder) finds them.
bool HostFileName(const std::u16string& path, std::string* host) {
  DWORD error = 0;
  return vlmplat::ResolvePath(path.c_str(), host, &error);
}

// The text the calling thread's store transaction holds for the file, a
// text an earlier build committed staged in the database, or the text a
// committed transaction wrote for it that is not in place yet (its process
// ended before the rename): the latest of them.
bool ReadStaged(const std::u16string& path, std::string* bytes) {
  std::string host;
  if (!HostFileName(path, &host)) return false;
  if (vlmplat::StagedFileText(host, bytes)) return true;
  const DWORD error = GetLastError();
  bool found = false;
  std::u16string temp;
  {
    vlmplat::DbSession s;
    if (s.db()) {
      vlmplat::Stmt q(s.db(), "SELECT data FROM staged_files WHERE path = ?");
      found = q.Bind(1, vlmplat::FromUtf8(host)).Row();
      if (found) *bytes = q.Blob(0);
    }
    if (s.db() && !found) {
      vlmplat::Stmt q(s.db(), "SELECT temp FROM placed_files WHERE target = ? ORDER BY id DESC LIMIT 1");
      if (q.Bind(1, vlmplat::FromUtf8(host)).Row()) temp = q.Text(0);
    }
  }
  // Put in place meanwhile: then the file holds it.
  if (!found && !temp.empty()) found = ReadProfileBytes(temp, bytes);
  SetLastError(error);
  return found;
}

// The file's text as the last committed write left it.
bool LoadProfile(const std::u16string& path, Profile* out) {
  std::string bytes;
  if (!ReadStaged(path, &bytes) && !ReadProfileBytes(path, &bytes)) return false;
  ParseProfile(bytes, out);
  return true;
}

// The new text goes with the calling thread's store transaction: written
// beside the file at its commit and put in place with it. A text an earlier
// build left staged for the file is replaced by it.
bool StageProfile(const std::u16string& path, const Profile& profile) {
  std::string bytes, host;
  if (!EncodeProfile(profile, &bytes) || !HostFileName(path, &host)) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  {
    vlmplat::DbSession s;
    vlmplat::Stmt q(s.db(), "SELECT 1 FROM staged_files WHERE path = ?");
    if (q.Bind(1, vlmplat::FromUtf8(host)).Row()) {
      vlmplat::Stmt del(s.db(), "DELETE FROM staged_files WHERE path = ?");
      if (!s.Begin() || !del.Bind(1, vlmplat::FromUtf8(host)).Run() || !s.Commit()) {
        SetLastError(s.FailureCode(ERROR_CANTWRITE));
        return false;
      }
    }
  }
  return vlmplat::StageFileText(host, u"ini", "profile file", std::move(bytes));
}

// Runs one edit of a file as a store transaction: `edit` changes the text
// and says whether it changed anything.
template <typename Edit>
BOOL EditProfile(const std::u16string& path, Edit edit) {
  if (!VlmBeginStoreTransaction(VLM_STORE_WAIT_MS)) return FALSE;
  Profile p;
  if (!LoadProfile(path, &p) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    VlmRollbackStoreTransaction();
    return FALSE;
  }
  bool changed = false;
  if (!edit(p, &changed) || (changed && !StageProfile(path, p))) {
    VlmRollbackStoreTransaction();
    return FALSE;
  }
  return VlmCommitStoreTransaction();
}

// The line range [begin, end) of the first section of that name, the header
// included; begin == lines.size() when there is none.
void FindSection(const Profile& p, const std::u16string& app, size_t* begin, size_t* end) {
  *begin = *end = p.lines.size();
  for (size_t i = 0; i < p.lines.size(); ++i) {
    Parsed h = ParseLine(p.lines[i].text);
    if (h.kind != Parsed::Header || !EqualsNoCase(h.name, app)) continue;
    size_t j = i + 1;
    while (j < p.lines.size() && ParseLine(p.lines[j].text).kind != Parsed::Header) ++j;
    *begin = i;
    *end = j;
    return;
  }
}

// The first line of the section's key, or `end` when it has none.
size_t FindKey(const Profile& p, size_t begin, size_t end, const std::u16string& key) {
  for (size_t i = begin + 1; i < end; ++i) {
    Parsed e = ParseLine(p.lines[i].text);
    if (e.kind == Parsed::Entry && EqualsNoCase(e.name, key)) return i;
  }
  return end;
}

std::u16string Unquote(const std::u16string& v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// A list of NUL-terminated names closed by a second NUL, cut to the buffer.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  DWORD at = 0;
  for (const std::u16string& n : names) {
    for (char16_t c : n) {
      if (at >= size - 2) {
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
        return size - 2;
      }
      buffer[at++] = c;
    }
    if (at >= size - 2) {
      buffer[size - 2] = 0;
      buffer[size - 1] = 0;
      return size - 2;
    }
    buffer[at++] = 0;
  }
  buffer[at] = 0;
  if (at == 0 && size > 1) buffer[1] = 0;
  return at;
}

DWORD CopyValue(const std::u16string& value, LPWSTR buffer, DWORD size) {
  DWORD n = DWORD(value.size());
  if (n > size - 1) n = size - 1;
  memcpy(buffer, value.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size, LPCWSTR file) try {
  if (!buffer || size == 0) return 0;
  // The default loses its trailing spaces.
  std::u16string fallback = def ? def : u"";
  while (!fallback.empty() && fallback.back() == u' ') fallback.pop_back();
  if (!file) file = u"win.ini";
  Profile p;
  bool read = LoadProfile(PathOf(file), &p);
  if (!app) {
    std::vector<std::u16string> names;
    for (const Line& l : p.lines) {
      Parsed h = ParseLine(l.text);
      if (h.kind == Parsed::Header) names.push_back(h.name);
    }
    return CopyList(names, buffer, size);
  }
  size_t begin, end;
  FindSection(p, app, &begin, &end);
  if (!key) {
    std::vector<std::u16string> names;
    for (size_t i = begin + 1; begin < p.lines.size() && i < end; ++i) {
      Parsed e = ParseLine(p.lines[i].text);
      if (e.kind == Parsed::Entry) names.push_back(e.name);
    }
    // No key at all (or no section) gives the default.
    if (names.empty()) {
      DWORD n = CopyValue(fallback, buffer, size);
      if (n + 1 < size) buffer[n + 1] = 0;
      return n;
    }
    return CopyList(names, buffer, size);
  }
  if (begin < p.lines.size()) {
    size_t at = FindKey(p, begin, end, key);
    if (at < end) return CopyValue(Unquote(ParseLine(p.lines[at].text).value), buffer, size);
  }
  DWORD n = CopyValue(fallback, buffer, size);
  if (!read) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
} catch (...) {
  return CallFailed<DWORD>(0);
}

UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file) {
  WCHAR text[64];
  if (!app || !key) return UINT(def);
  if (GetPrivateProfileStringW(app, key, u"", text, 64, file) == 0) return UINT(def);
  const WCHAR* s = text;
  bool negative = false;
  if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
  long long value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    value = value * 10 + (*s - u'0');
    if (value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  }
  return UINT(negative ? -value : value);
}

DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buffer, DWORD size, LPCWSTR file) try {
  if (!buffer || size == 0) return 0;
  if (!app) {
    buffer[0] = 0;
    return 0;
  }
  if (!file) file = u"win.ini";
  Profile p;
  LoadProfile(PathOf(file), &p);
  size_t begin, end;
  FindSection(p, app, &begin, &end);
  std::vector<std::u16string> lines;
  for (size_t i = begin + 1; begin < p.lines.size() && i < end; ++i) {
    Parsed e = ParseLine(p.lines[i].text);
    if (e.kind != Parsed::Entry) continue;
    std::u16string t = Trim(p.lines[i].text);
    lines.push_back(t.find(u'=') == std::u16string::npos ? t : e.name + u"=" + e.value);
  }
  return CopyList(lines, buffer, size);
} catch (...) {
  return CallFailed<DWORD>(0);
}

BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) try {
  if (!app) {
    // All three NULL only flushes the cache there is none of here.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file) file = u"win.ini";
  return EditProfile(PathOf(file), [&](Profile& p, bool* changed) {
    size_t begin, end;
    FindSection(p, app, &begin, &end);
    const bool hasSection = begin < p.lines.size();
    if (!key) {
      if (!hasSection) return true;
      p.lines.erase(p.lines.begin() + std::ptrdiff_t(begin), p.lines.begin() + std::ptrdiff_t(end));
      return *changed = true;
    }
    size_t at = hasSection ? FindKey(p, begin, end, key) : end;
    if (!value) {
      if (!hasSection || at == end) return true;  // nothing to delete
      p.lines.erase(p.lines.begin() + std::ptrdiff_t(at));
      return *changed = true;
    }
    Line entry{std::u16string(key) + u"=" + value, u"\r\n"};
    if (!hasSection) {
      if (!p.lines.empty() && p.lines.back().end.empty()) p.lines.back().end = u"\r\n";
      p.lines.push_back({u"[" + std::u16string(app) + u"]", u"\r\n"});
      p.lines.push_back(entry);
    } else if (at < end) {
      entry.end = p.lines[at].end.empty() ? u"\r\n" : p.lines[at].end;
      p.lines[at] = entry;
    } else {
      // After the section's last line that is not blank.
      size_t insert = end;
      while (insert > begin + 1 && Trim(p.lines[insert - 1].text).empty()) --insert;
      if (p.lines[insert - 1].end.empty()) p.lines[insert - 1].end = u"\r\n";
      p.lines.insert(p.lines.begin() + std::ptrdiff_t(insert), entry);
    }
    return *changed = true;
  });
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}
