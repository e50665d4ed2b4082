// The per-user registry root: a process that acts for another user (the
// spooler for its client) keeps per-user settings in that user's hive.
#include "spool/spool.h"

#include "exports/bind_export.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string Widen(const char* s) {
  std::u16string w;
  for (; *s; ++s) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return w;
}

}  // namespace

BOOL FormatSidText(PSID sid, LPWSTR buffer, DWORD capacity) {
  if (!IsValidSid(sid) || !buffer) return FALSE;
  char part[40];
  std::snprintf(part, sizeof part, "S-%u-", 1u);
  std::string text = part;
  const BYTE* a = GetSidIdentifierAuthority(sid)->Value;
  if (a[0] != 0 || a[1] != 0) {
    std::snprintf(part, sizeof part, "0x%02hx%02hx%02hx%02hx%02hx%02hx", (unsigned short)a[0], (unsigned short)a[1],
                  (unsigned short)a[2], (unsigned short)a[3], (unsigned short)a[4], (unsigned short)a[5]);
  } else {
    // The low four bytes, big-endian.
    unsigned long low = (unsigned long)a[5] | ((unsigned long)a[4] << 8) | ((unsigned long)a[3] << 16) |
                        ((unsigned long)a[2] << 24);
    std::snprintf(part, sizeof part, "%lu", low);
  }
  text += part;
  const BYTE count = *GetSidSubAuthorityCount(sid);
  for (DWORD i = 0; i < count; ++i) {
    std::snprintf(part, sizeof part, "-%lu", (unsigned long)*GetSidSubAuthority(sid, i));
    text += part;
  }
  std::u16string w = Widen(text.c_str());
  if (w.size() + 1 > capacity) return FALSE;
  std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL SidToStringSid(PSID sid, LPWSTR* text) {
  WCHAR sysdir[MAX_PATH];
  UINT n = GetSystemDirectoryW(sysdir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH - 14) return FALSE;
  std::u16string path = std::u16string(sysdir, n) + u"\\ADVAPI32.DLL";
  HMODULE lib = LoadLibraryW(path.c_str());
  if (!lib) return FALSE;
  auto convert = BindExport<BOOL (*)(PSID, LPWSTR*)>(lib, "ConvertSidToStringSidW");
  BOOL ok = FALSE;
  DWORD error = ERROR_PROC_NOT_FOUND;
  if (convert) {
    ok = convert(sid, text);
    error = GetLastError();
  }
  FreeLibrary(lib);
  if (!ok) SetLastError(error);
  return ok;
}

DWORD UdcGetTokenSidText(HANDLE token, LPWSTR buffer, DWORD* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  if (needed == 0) return GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER;
  std::vector<BYTE> info(needed);
  if (!GetTokenInformation(token, TokenUser, info.data(), needed, &needed)) return GetLastError();
  PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  if (!IsValidSid(sid)) return ERROR_INVALID_SID;
  std::u16string text;
  LPWSTR converted = nullptr;
  if (SidToStringSid(sid, &converted) && converted) {
    text = converted;
    LocalFree(converted);
  } else {
    WCHAR made[256];
    if (!FormatSidText(sid, made, 256)) return ERROR_INVALID_SID;
    text = made;
  }
  const DWORD capacity = *size;
  *size = static_cast<DWORD>(text.size() + 1);
  if (!buffer || capacity < text.size() + 1) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return ERROR_SUCCESS;
}

LONG OpenThreadUserRegKey(BOOL create, LPCWSTR subPath, HKEY* out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  const std::u16string sub = subPath ? subPath : u"";
  HKEY root = HKEY_CURRENT_USER;
  std::u16string path = sub;
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) {
    WCHAR small[64];
    DWORD size = 64;
    DWORD rc = UdcGetTokenSidText(token, small, &size);
    std::u16string sid;
    if (rc == ERROR_SUCCESS) {
      sid = small;
    } else if (rc == ERROR_INSUFFICIENT_BUFFER) {
      std::vector<WCHAR> big(size);
      if (UdcGetTokenSidText(token, big.data(), &size) == ERROR_SUCCESS) sid = big.data();
    }
    CloseHandle(token);
    if (!sid.empty()) {
      root = HKEY_USERS;
      path = sub.empty() ? sid : sid + u"\\" + sub;
    }
  }
  if (create) {
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, out,
                           nullptr);
  }
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, out);
}

BOOL UdcGetUserPrinterKeyPath(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, LPWSTR out, DWORD capacity) {
  if (!maker || !driverName || !printerName || !out || capacity == 0) return FALSE;
  while (*printerName == u'\\') ++printerName;
  const LPCWSTR texts[3] = {maker, driverName, printerName};
  return VlmSubstituteW(out, capacity, u"Software\\%s\\%s\\%s", texts, 3) >= 0;
}
