// ADVAPI32.DLL of the system folder: the SID-to-text conversion, loaded by
// path. The text is the system's form: "S-1-", the authority in decimal (or
// "0x" and 12 upper-case hexadecimal digits when it needs more than 32 bits),
// then each sub-authority; the block is freed with LocalFree.
#include <vlmplat/windows.h>

#include <cstdio>
#include <cstring>
#include <string>

VLM_EXPORT BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *text = nullptr;
  if (!IsValidSid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  const BYTE* a = GetSidIdentifierAuthority(sid)->Value;
  uint64_t authority = 0;
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | a[i];
  char buf[32];
  std::string out = "S-1-";
  if (authority >> 32)
    std::snprintf(buf, sizeof buf, "0x%012llX", static_cast<unsigned long long>(authority));
  else
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(authority));
  out += buf;
  const BYTE count = *GetSidSubAuthorityCount(sid);
  for (DWORD i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "-%u", static_cast<unsigned>(*GetSidSubAuthority(sid, i)));
    out += buf;
  }
  auto* w = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (out.size() + 1) * sizeof(WCHAR)));
  if (!w) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  for (size_t i = 0; i <= out.size(); ++i) w[i] = static_cast<WCHAR>(static_cast<unsigned char>(out.c_str()[i]));
  *text = w;
  return TRUE;
}
