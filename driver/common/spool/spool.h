// The per-user registry root (the user of the calling thread's token), the
// registry name of a printer, the operating-system class, the printer
// connection test and the thin spooler helpers that the printer-interface
// library, the UI procedure library and the rendering core share.
#pragma once

#include <vlmplat/windows.h>

#include <vector>

// ---- per-user registry root ------------------------------------------------------------
// Opens (or with `create` creates) `subPath` below the per-user root of the
// calling thread: HKEY_USERS\<SID of the thread token's user> when the thread
// acts for a user, else HKEY_CURRENT_USER. Win32 error code.
LONG OpenThreadUserRegKey(BOOL create, LPCWSTR subPath, HKEY* out);
// The SID text of a token's user into `buffer` (*size characters, terminator
// included). *size becomes length + 1 whenever the copy is reached;
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
DWORD UdcGetTokenSidText(HANDLE token, LPWSTR buffer, DWORD* size);
// ConvertSidToStringSidW of the system folder's ADVAPI32.DLL (loaded per
// call); the text is freed with LocalFree. The last error is the failing step's.
BOOL SidToStringSid(PSID sid, LPWSTR* text);
// The hand-made SID text used when the system's conversion is unavailable.
BOOL FormatSidText(PSID sid, LPWSTR buffer, DWORD capacity);
// "Software\<maker>\<driver>\<printer without leading backslashes>" into
// `out` (capacity in characters); false when it does not fit.
BOOL UdcGetUserPrinterKeyPath(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, LPWSTR out, DWORD capacity);

// ---- printers ---------------------------------------------------------------------------------
DWORD UdcGetCsrPrinterKey(LPCWSTR printerName, LPCWSTR prefix, LPWSTR out, DWORD capacity);
// 2, 3 (9x), 102 (NT 4.0), 103 (5.0), 104 (5.1 and other 5.x), 105 (5.2), -1 otherwise.
LONG UdcOsVersion();
BOOL UdcIsPrinterConnection(HANDLE printer);
// The spooler's record of `level` for the printer, or of its driver, in a
// buffer sized by the spooler's own answer; false on any failure.
bool UdcReadPrinterLevel(HANDLE printer, DWORD level, std::vector<BYTE>* out);
bool UdcReadDriverLevel(HANDLE printer, DWORD level, std::vector<BYTE>* out);

enum UdcPrinterInfoSelector : LONG {
  kInfoDriverName = 0,
  kInfoDriverDirVersioned = 1,
  kInfoDriverDir = 2,
  kInfoDriverDirVersioned3 = 3,
  kInfoPrintProcessor = 4,
  kInfoDevMode = 10,
  kInfoDriverName11 = 11,
  kInfoPortName = 12,
  kInfoAttributes2 = 13,
  kInfoPrinterName = 14,
  kInfoAttributes4 = 20,
  kInfoAttributes5 = 30,
  kInfoDriverDirVersioned100 = 100,
  kInfoHelpFile = 110,
  kInfoDataFile = 111,
};
// One fact of a printer into `out` (`size` bytes, zeroed first). The printer
// is `printer`, or when that is null the printer named `printerName`.
BOOL UdcGetPrinterInfo(HANDLE printer, LPCWSTR printerName, void* out, DWORD size, LONG selector);
// The printer-driver directory (`size` bytes), with "\2" (class 102) or "\3"
// (103, 104) appended.
BOOL UdcGetDriverDirectory(LPWSTR out, DWORD size, LONG osClass);
// Printer data by handle (or by name when the handle is null). *needed is always set.
BOOL UdcGetPrinterData(HANDLE printer, LPCWSTR printerName, LPCWSTR valueName, void* buffer, DWORD size,
                       DWORD* needed);
BOOL UdcSetPrinterData(HANDLE printer, LPCWSTR printerName, LPCWSTR valueName, DWORD type, const void* data,
                       DWORD size);
// Text of `length` bytes (-1: up to its NUL) in `codePage` ((UINT)-1: the ANSI
// code page) into `out` (`outBytes` bytes, zeroed first, always terminated in
// its last character). The number of characters converted.
int UdcMultiByteToWide(LPCSTR text, int length, LPWSTR out, DWORD outBytes, UINT codePage);
