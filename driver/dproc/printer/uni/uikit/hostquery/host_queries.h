// Two questions about the process that runs the library, which pages,
// dialogs and the stores share: whether it is the 32-bit printing host, and
// which installed TrueType font answers a face name.
#pragma once

#include <vlmplat/windows.h>

// The full path of the process's executable, and its file name and extension
// (after the last separator); 0 when the path does not fit (the path in 520
// units, the name cut to `size`).
BOOL GetHostExePath(WCHAR* path, DWORD size);
BOOL GetHostExeName(WCHAR* name, DWORD size);
// 1 when the process's executable is SPLWOW64.EXE, the 32-bit printing host
// of 64-bit Windows. (Whether it is the spreadsheet: IsHostExcel, dmode.h.)
BOOL IsHostSplwow64();
// 1 when the process's executable is the shell's, explorer.exe in any case
// (the printers folder): the per-user spreadsheet job control is the user's
// own there, whatever the sheet lets them change.
BOOL IsHostExplorer();
// 1 when `exeName` (a file name without folder) is SPLWOW64.EXE, in any case.
BOOL IsSplwow64ExeName(LPCWSTR exeName);
// 1 and the LOGFONTW of an installed TrueType font of that face (the wanted
// italic preferred), with lfWidth and lfWeight 0; else 0.
BOOL FindFontFace(HDC dc, LPVOID ignored, LPCWSTR face, BYTE italic, LOGFONTW* out);
