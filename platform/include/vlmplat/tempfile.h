// Temporary files beside a target, and what killed writers leave of them.
#pragma once

#include <vlmplat/base.h>

// A file written whole or not at all goes to a temporary file beside its
// target first, renamed onto the target (MoveFileExW) when complete.
// VlmCreateTempFileBesideW creates that file in the target's folder under a
// fresh name "<prefix>~<16 random lowercase hex digits>.tmp" (the first three
// characters of `prefix`), a shape no user gives a file, in one step: a name
// that exists (a file, or a link planted there) is passed over, never opened
// or followed. The file is
// returned open for reading and writing, shared with nobody and held locked
// until it is closed, its path in `name` (MAX_PATH characters). The first
// call in a process for a folder and prefix removes that folder's stale
// temporary files of the prefix (VlmRemoveStaleTempFiles). INVALID_HANDLE_VALUE
// and the last error on failure.
VLMPLAT_API HANDLE VlmCreateTempFileBesideW(LPCWSTR target, LPCWSTR prefix, LPWSTR name);
// The same for a program's own files, by host paths: removes the stale
// temporary files of `lead` in the host folder `folder` (UTF-8), then creates
// "<folder>/<lead>~<16 random lowercase hex digits>.tmp" (mode 0600), held
// locked (flock) while it is open. Its path goes to `path` (`size` bytes).
// The open descriptor (close-on-exec), or -1 with errno set.
VLMPLAT_API int VlmCreateTempFileIn(const char* folder, const char* lead, char* path, DWORD size);
// Removes what killed writers left of the temporary files of `lead` in the
// host folder `folder` (UTF-8): only the files of that exact shape,
// "<lead>~<16 lowercase hex digits>.tmp", each a regular file of the
// process's user last written an hour ago or earlier and held locked (flock)
// by no writer; a link is never followed. Returns how many were removed.
VLMPLAT_API DWORD VlmRemoveStaleTempFiles(const char* folder, const char* lead);
// Removes files of another shape a killed writer left in the host folder
// `folder` (UTF-8), for names only this program's writers give a file (an
// earlier build's exact name, say): the files named `prefix`, a middle of
// `minMiddle` to `maxMiddle` letters and digits, then `suffix`, each a regular file of the process's user last
// written an hour ago or earlier and held locked (flock) by no writer; a link
// is never followed. Returns how many were removed.
VLMPLAT_API DWORD VlmRemoveStaleFiles(const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                                      DWORD maxMiddle);
// The same for files whose writers hold them locked from the moment they
// are made (a file opened with FILE_FLAG_DELETE_ON_CLOSE is), whatever their
// age: each such file nobody holds is one a killed process left, and goes.
VLMPLAT_API DWORD VlmRemoveDeadFiles(const char* folder, const char* prefix, const char* suffix, DWORD minMiddle,
                                     DWORD maxMiddle);
