#include "spool/store_transaction.h"

#include <algorithm>

std::u16string StoreFaultCause(DWORD error) {
  SetLastError(error);
  char detail[512] = {};
  VlmGetLastErrorDetail(detail, sizeof detail);
  WCHAR cause[512] = {};
  if (!detail[0] || MultiByteToWideChar(CP_UTF8, 0, detail, -1, cause, 512) <= 0)
    VlmFormatW(cause, 512, u"error %lu", error);
  return cause;
}

std::u16string StoreFaultText(DWORD error) {
  return u"The settings could not be stored: " + StoreFaultCause(error) + u".\nNothing of them was changed.";
}

// Named after the printer as the spooler matches printer names (leading
// backslashes dropped, as in the user's key, and case ignored), so every
// spelling of one printer takes one lock.
HANDLE LockFavouriteStores(LPCWSTR printerName, DWORD milliseconds) {
  if (!printerName || !printerName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name(printerName);
  name.erase(0, std::min(name.find_first_not_of(u'\\'), name.size()));
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (u"VlmFavouriteStores-" + name).c_str());
  if (!mutex) return nullptr;
  const DWORD wait = WaitForSingleObject(mutex, milliseconds);
  // An owner that died mid-write left its store as the pending value makes
  // it, the old list or the new one: the lock is sound to take over.
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return mutex;
  const DWORD error = wait == WAIT_TIMEOUT ? ERROR_BUSY : GetLastError();
  CloseHandle(mutex);
  SetLastError(error);
  return nullptr;
}

void UnlockFavouriteStores(HANDLE lock) {
  if (!lock) return;
  const DWORD error = GetLastError();
  ReleaseMutex(lock);
  CloseHandle(lock);
  SetLastError(error);
}
