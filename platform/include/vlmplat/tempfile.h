// Temporary files beside a target, and what killed writers leave of them.
#pragma once

#include <vlmplat/base.h>

// A file written whole or not at all goes to a temporary file beside its
// target first, renamed onto the target (MoveFileExW) when complete.
// VlmCreateTempFileBesideW creates that file in the target's folder under a
// fresh name "<prefix><hex>.tmp" (the first three characters of `prefix`), as
// GetTempFileNameW names one, but in one step: a name that exists (a file, or
// a link planted there) is passed over, never opened or followed. The file is
// returned open for reading and writing, shared with nobody and held locked
// until it is closed, its path in `name` (MAX_PATH characters). The first
// call in a process for a folder and prefix removes that folder's stale
// temporary files of the prefix (VlmRemoveStaleFiles). INVALID_HANDLE_VALUE
// and the last error on failure.
VLMPLAT_API HANDLE VlmCreateTempFileBesideW(LPCWSTR target, LPCWSTR prefix, LPWSTR name);
// Removes what killed writers left in the host folder `folder` (UTF-8): the
// files named `prefix`, a middle of `minMiddle` to `maxMiddle` letters and
// digits, then `suffix`, each a regular file of the process's user last
// written an hour ago or earlier and held locked (flock) by no writer; a link
// is never followed. Returns how many were removed.
VLMPLAT_API DWORD VlmRemoveStaleFiles(const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                                      DWORD maxMiddle);
