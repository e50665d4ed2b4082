/*
 * Finds files beside a loaded library by replacing the last part of the module's own path, and
 * opens them as data files.
 */
#include "localize/sibling.h"

#include "datafile/datafile.h"

bool BuildSiblingPath(HMODULE module, LPCWSTR fileName, WCHAR* out, DWORD capacity) {
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short.
  if (n == 0 || n >= MAX_PATH) return false;
  // Keep drive and folder: everything up to the last separator.
  DWORD folder = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'/' || path[i] == u'\\') folder = i + 1;
  DWORD length = 0;
  while (fileName[length]) ++length;
  // The extra 1 is the terminating zero, which the last loop copies too.
  if (folder + length + 1 > capacity) return false;
  for (DWORD i = 0; i < folder; ++i) out[i] = path[i];
  for (DWORD i = 0; i <= length; ++i) out[folder + i] = fileName[i];
  return true;
}

DataFile* OpenSiblingFile(HMODULE module, LPCWSTR fileName) {
  WCHAR path[MAX_PATH + 1];
  if (!BuildSiblingPath(module, fileName, path, MAX_PATH + 1)) return nullptr;
  return DataFile_OpenW(path);
}
