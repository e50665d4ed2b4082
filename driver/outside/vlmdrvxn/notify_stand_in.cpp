// Stand-in of the maker's notification library VLMDRVXN.DLL. Its one export
// the driver binds, BdcSetNotifyPrint, is told of every document that starts;
// the stand-in records the call under the system root's machine key
// (Software\Velmora\NotifyPrint: "Calls" counts them, "JobId" and
// "PrinterName" hold the last call's texts) and answers success.
#include <vlmplat/windows.h>

#include <cstring>
#include <type_traits>

#include "outside/vlmdrvxn.h"

namespace {

// Written only when it differs from what the key holds: every job of a
// printer names the same printer, and each write of the system root costs
// its log a commit.
void PutText(HKEY key, LPCWSTR name, LPCSTR text) {
  WCHAR wide[300] = {}, held[300] = {};
  if (text) MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 299);
  const DWORD size = DWORD((lstrlenW(wide) + 1) * sizeof(WCHAR));
  DWORD type = 0, heldSize = sizeof held;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(held), &heldSize) == ERROR_SUCCESS &&
      type == REG_SZ && heldSize == size && std::memcmp(held, wide, size) == 0)
    return;
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide), size);
}

}  // namespace

VLM_EXPORT BOOL BdcSetNotifyPrint(PRINTER_INFO_1A* printer, LPCSTR jobId, LPCSTR printerName) {
  if (!printer || !jobId) return FALSE;
  // The call's record is written as one commit of the system root.
  if (!VlmBeginStoreTransaction(VLM_STORE_WAIT_MS)) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\NotifyPrint", 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    VlmRollbackStoreTransaction();
    return FALSE;
  }
  DWORD calls = 0, type = 0, size = sizeof calls;
  RegQueryValueExW(key, u"Calls", nullptr, &type, reinterpret_cast<BYTE*>(&calls), &size);
  ++calls;
  RegSetValueExW(key, u"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
  PutText(key, u"JobId", jobId);
  PutText(key, u"PrinterName", printerName);
  RegCloseKey(key);
  return VlmCommitStoreTransaction();
}

static_assert(std::is_same_v<decltype(&BdcSetNotifyPrint), PFN_BdcSetNotifyPrint>);
