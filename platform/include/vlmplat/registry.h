// The registry: keys and values kept in the system root's database. Every
// write is one transaction, so a crash or a full disk never leaves half a value;
// a store transaction makes several writes one.
#pragma once

#include "base.h"

VLMPLAT_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
VLMPLAT_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options,
                                    REGSAM access, SECURITY_ATTRIBUTES* sa, PHKEY result, LPDWORD disposition);
VLMPLAT_API LSTATUS RegCloseKey(HKEY key);
VLMPLAT_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD size);
VLMPLAT_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                   DWORD size);
VLMPLAT_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
VLMPLAT_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
VLMPLAT_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                                  LPWSTR cls, LPDWORD clsSize, FILETIME* lastWrite);
VLMPLAT_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                                  LPDWORD type, LPBYTE data, LPDWORD dataSize);

// ---- store transactions ---------------------------------------------------------
// The one wait of an operation on the stores: how long it waits for another
// process's store transaction to end before it fails as busy.
#define VLM_STORE_WAIT_MS 10000u

// The writes the calling thread makes between VlmBeginStoreTransaction and its
// commit (registry keys and values, printer data, the printers' settings, profile
// files) are one transaction of the system root, as Windows' transacted
// registry calls make theirs: other processes see all of them or none, and a
// process that ends before the commit, or a write that fails inside it,
// leaves none. Reads inside it see its writes. It holds the root's write lock
// from its beginning: writers of other processes wait for its end (up to their
// own wait), and so do the calls of the process's other threads.
// VlmBeginStoreTransaction waits up to `milliseconds` for another's to end:
// FALSE with ERROR_BUSY when it does not, or the cause of a root that cannot
// be opened (the detail names it, VlmGetLastErrorDetail). Inside a thread's
// transaction it begins a nested one, which its commit folds into the outer
// and its rollback undoes alone.
// VlmCommitStoreTransaction: FALSE when a write inside it failed or the commit
// itself fails (a full disk, an I/O error): then nothing of it stays, and the
// last error and its detail say why (ERROR_INVALID_FUNCTION without one).
// VlmRollbackStoreTransaction undoes it and keeps the thread's last error.
VLMPLAT_API BOOL VlmBeginStoreTransaction(DWORD milliseconds);
VLMPLAT_API BOOL VlmCommitStoreTransaction();
VLMPLAT_API void VlmRollbackStoreTransaction();
// A file written whole inside the calling thread's store transaction takes
// its name with the transaction: `temp`, written beside `target` (by
// VlmCreateTempFileBesideW) and closed, is renamed onto `target` when the
// transaction commits, replacing a file there, and removed when it rolls
// back or its commit fails, leaving `target` as it was. A process that ends
// after the commit and before the rename leaves it to the next process that
// opens the system root, which puts it in place before it reads anything
// else; one that ends before the commit leaves `temp` for the sweep of
// temporary files. FALSE outside a store transaction
// (ERROR_INVALID_FUNCTION) or when it cannot be recorded; `temp` is then
// the caller's to remove.
VLMPLAT_API BOOL VlmPlaceFileAtCommit(LPCWSTR temp, LPCWSTR target);
// Several reads of the calling thread in one snapshot of the stores: what
// another process commits meanwhile is not seen, so values written together
// (a list and its count) read together. Reading never waits for a writer;
// the process's other threads wait for its end. Inside the thread's store
// transaction (or snapshot) it adds nothing. No store transaction begins
// inside it (ERROR_INVALID_FUNCTION) and a write inside it fails. FALSE with
// the cause when the root cannot be read.
VLMPLAT_API BOOL VlmBeginStoreSnapshot();
VLMPLAT_API void VlmEndStoreSnapshot();
