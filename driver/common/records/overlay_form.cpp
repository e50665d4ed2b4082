#include "records/overlay_form.h"

#include <cstring>

BOOL Form_CheckHeader(const void* header) {
  if (header == nullptr) return FALSE;
  const auto* h = static_cast<const BYTE*>(header);
  if (std::memcmp(h, "VFO1", 4) != 0) return FALSE;
  WORD version = static_cast<WORD>(h[4] | h[5] << 8);
  WORD size = static_cast<WORD>(h[6] | h[7] << 8);
  return (version == kOverlayFormVersion1 && size == kOverlayFormHeaderSize1) ||
         (version == kOverlayFormVersion2 && size == kOverlayFormHeaderSize2);
}

namespace {

BOOL ReadExactly(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

// The header from the start of an open file; the file is left behind it.
BOOL ReadHeaderFrom(HANDLE file, OverlayFormHeader* out) {
  std::memset(out, 0, sizeof *out);
  auto* bytes = reinterpret_cast<BYTE*>(out);
  BOOL ok = ReadExactly(file, bytes, 8) && Form_CheckHeader(bytes) &&
            ReadExactly(file, bytes + 8, static_cast<DWORD>(out->headerSize) - 8);
  if (!ok) std::memset(out, 0, sizeof *out);
  return ok;
}

HANDLE OpenForm(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL ReadFromFile(void* context, BYTE* buffer, DWORD want, DWORD* got) {
  return ReadFile(*static_cast<HANDLE*>(context), buffer, want, got, nullptr);
}

}  // namespace

BOOL Form_ReadHeader(LPCWSTR path, OverlayFormHeader* out) {
  if (path == nullptr || out == nullptr) return FALSE;
  std::memset(out, 0, sizeof *out);
  HANDLE file = OpenForm(path);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = ReadHeaderFrom(file, out);
  CloseHandle(file);
  return ok;
}

BOOL Form_CheckFile(LPCWSTR path, OverlayFormHeader* header, FormDataCheck* result) {
  OverlayFormHeader read;
  OverlayFormHeader* out = header ? header : &read;
  FormDataCheck check{FormDataFault::Unreadable, 0, 0, nullptr};
  std::memset(out, 0, sizeof *out);
  HANDLE file = path ? OpenForm(path) : INVALID_HANDLE_VALUE;
  BOOL ok = FALSE;
  if (file != INVALID_HANDLE_VALUE) {
    // The data is read from the handle the header came from: the check is
    // of one file, whatever happens to the name meanwhile.
    if (ReadHeaderFrom(file, out)) {
      ok = Form_CheckData(ReadFromFile, &file, &check);
    } else {
      check.fault = FormDataFault::Header;
    }
    CloseHandle(file);
  }
  if (!ok) std::memset(out, 0, sizeof *out);
  if (result) *result = check;
  return ok;
}

BOOL Form_ListIniFile(LPWSTR path, DWORD capacity) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!path || capacity == 0 || !GetVersionExW(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT ||
      v.dwMajorVersion != 4)
    return FALSE;
  static constexpr WCHAR kName[] = u"ZURERU.INI";
  WCHAR windows[MAX_PATH] = {};
  DWORD n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  const bool separator = windows[n - 1] == u'\\' || windows[n - 1] == u'/';
  if (n + (separator ? 0 : 1) + (sizeof kName / sizeof kName[0]) > capacity) return FALSE;
  std::memcpy(path, windows, n * sizeof(WCHAR));
  if (!separator) path[n++] = u'\\';
  std::memcpy(path + n, kName, sizeof kName);
  return TRUE;
}

BOOL Form_LiesInFolder(LPCWSTR path, LPCWSTR folder) {
  if (!path || !folder || !folder[0]) return FALSE;
  auto separator = [](WCHAR c) { return c == u'\\' || c == u'/'; };
  auto upper = [](WCHAR c) {
    CharUpperBuffW(&c, 1);
    return c;
  };
  size_t n = 0;
  while (folder[n]) ++n;
  while (n > 0 && separator(folder[n - 1])) --n;
  if (n == 0) return FALSE;
  for (size_t i = 0; i < n; ++i) {
    if (!path[i]) return FALSE;
    if (separator(folder[i]) ? !separator(path[i]) : upper(folder[i]) != upper(path[i])) return FALSE;
  }
  if (!separator(path[n])) return FALSE;
  LPCWSTR name = path + n + 1;
  if (!name[0]) return FALSE;
  for (LPCWSTR c = name; *c; ++c)
    if (separator(*c)) return FALSE;
  return !(name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)));
}
