// The registry: keys and values kept in the system root's database. Every
// write is one transaction, so a crash or a full disk never leaves half a value.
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
