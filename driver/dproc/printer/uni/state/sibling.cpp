/*
 * Turns a bare file name into a full path by putting it in place of the last part of a module's
 * own path, and opens data files by such paths. A path that cannot be built ends the open with
 * null before any file is tried.
 */
#include "state/sibling.h"

#include "datafile/datafile.h"

bool BuildSiblingPath(HMODULE module, LPCWSTR fileName, WCHAR* out, DWORD capacity) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  if (!fileName) return false;
  WCHAR path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
  // A path cut to the buffer would name another folder.
  if (length == 0 || length > MAX_PATH) return false;
  DWORD folderEnd = 0;  // just past the last separator: drive and folder stay
  for (DWORD i = 0; i < length; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') folderEnd = i + 1;
  DWORD nameLength = static_cast<DWORD>(lstrlenW(fileName));
  DWORD total = folderEnd + nameLength;
  // The terminator needs one more unit: a folder part of 20 and a name of 12 give a total of 32,
  // so `capacity` must be at least 33.
  if (total > MAX_PATH || total + 1 > capacity) return false;
  for (DWORD i = 0; i < folderEnd; ++i) out[i] = path[i];
  for (DWORD i = 0; i < nameLength; ++i) out[folderEnd + i] = fileName[i];
  out[total] = 0;
  return true;
}

DataFile* OpenSiblingFile(HMODULE module, LPCWSTR fileName) {
  WCHAR path[MAX_PATH + 1];
  if (!BuildSiblingPath(module, fileName, path, MAX_PATH + 1)) return nullptr;
  return DataFile_OpenW(path);
}
