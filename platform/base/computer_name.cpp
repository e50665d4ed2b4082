// The computer's name, kept in the system root's registry where Windows keeps
// it, so that every process sharing a root is the same machine.
#include "base/internal.h"

#include <vlmplat/registry.h>

namespace {

constexpr char16_t kKey[] = u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr char16_t kDefaultName[] = u"VLMHOST";

std::u16string StoredName() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kDefaultName;
  WCHAR name[256] = {};
  DWORD type = 0, bytes = sizeof name - sizeof(WCHAR);
  const LSTATUS rc = RegQueryValueExW(key, u"ComputerName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || !name[0]) return kDefaultName;
  std::u16string out(name);
  if (out.size() > MAX_COMPUTERNAME_LENGTH) out.resize(MAX_COMPUTERNAME_LENGTH);
  return out;
}

}  // namespace

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = StoredName();
  const DWORD room = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < room) {
    *size = room;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = name[i];
  buffer[name.size()] = 0;
  *size = room - 1;
  return TRUE;
}
