// The library's own module, its two resource libraries and the paths of the
// files that lie beside it.
#include "startup/startup.h"

#include <vlmplat/text.h>

namespace {
HINSTANCE g_uiProcInst = nullptr;
HMODULE g_imgResInst = nullptr;
HMODULE g_dlgResInst = nullptr;
}  // namespace

HINSTANCE GetUiProcInst() { return g_uiProcInst; }
void SetUiProcInst(HINSTANCE instance) { g_uiProcInst = instance; }

DWORD_PTR GetImgResInst() { return reinterpret_cast<DWORD_PTR>(g_imgResInst); }
void SetImgResInst(HMODULE module) { g_imgResInst = module; }

HMODULE GetDlgResInst() { return g_dlgResInst; }
void SetDlgResInst(HMODULE module) { g_dlgResInst = module; }

BOOL BuildUiSiblingPath(HMODULE own, LPCWSTR fileName, LPWSTR out, DWORD outSize) {
  if (!out || outSize == 0) return FALSE;
  out[0] = 0;
  if (!fileName) return FALSE;
  if (!own) own = g_uiProcInst;
  // Without its own module the library has no folder: module 0 would be the
  // executable's, which is not where the driver files lie.
  if (!own) return FALSE;
  WCHAR path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameW(own, path, MAX_PATH + 1);
  // A path cut to the buffer would name another folder.
  if (length == 0 || length > MAX_PATH) return FALSE;
  DWORD folderEnd = 0;  // just past the last separator
  for (DWORD i = 0; i < length; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') folderEnd = i + 1;
  DWORD nameLength = static_cast<DWORD>(lstrlenW(fileName));
  DWORD total = folderEnd + nameLength;
  if (total > MAX_PATH || total + 1 > outSize) return FALSE;
  for (DWORD i = 0; i < folderEnd; ++i) out[i] = path[i];
  for (DWORD i = 0; i < nameLength; ++i) out[folderEnd + i] = fileName[i];
  out[total] = 0;
  return TRUE;
}
