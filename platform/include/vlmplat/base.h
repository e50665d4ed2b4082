// Base services: last error, memory, modules, files, locks, time, locale,
// code pages and version information. Each behaves as its Windows namesake
// does for the calls the driver makes, failures included.
#pragma once

#include "wintypes.h"

#define VLMPLAT_API extern "C" __attribute__((visibility("default")))

// ---- last error (per thread) -----------------------------------------------
VLMPLAT_API DWORD GetLastError();
VLMPLAT_API void SetLastError(DWORD code);
// The error code for the C++ exception being handled (only inside a catch
// handler): ERROR_NOT_ENOUGH_MEMORY for memory that ran out, ERROR_INTERNAL_ERROR
// for anything else. For code that keeps exceptions from leaving its C calls.
VLMPLAT_API DWORD VlmErrorOfCurrentException();

// ---- memory -------------------------------------------------------------------
VLMPLAT_API HANDLE GetProcessHeap();
VLMPLAT_API HANDLE HeapCreate(DWORD options, SIZE_T initial, SIZE_T maximum);
VLMPLAT_API BOOL HeapDestroy(HANDLE heap);
VLMPLAT_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
VLMPLAT_API LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
VLMPLAT_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
VLMPLAT_API SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);
VLMPLAT_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
VLMPLAT_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
VLMPLAT_API LPVOID GlobalLock(HGLOBAL mem);
VLMPLAT_API BOOL GlobalUnlock(HGLOBAL mem);
VLMPLAT_API SIZE_T GlobalSize(HGLOBAL mem);
VLMPLAT_API HGLOBAL GlobalFree(HGLOBAL mem);
VLMPLAT_API HGLOBAL GlobalHandle(LPCVOID mem);
VLMPLAT_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
VLMPLAT_API LPVOID LocalLock(HLOCAL mem);
VLMPLAT_API BOOL LocalUnlock(HLOCAL mem);
VLMPLAT_API SIZE_T LocalSize(HLOCAL mem);
VLMPLAT_API HLOCAL LocalFree(HLOCAL mem);

// ---- modules --------------------------------------------------------------------
// A module is a shared object. LoadLibraryW opens it and, on its first load,
// calls its exported DllMain(hinst, DLL_PROCESS_ATTACH, 0); FreeLibrary of its
// last reference calls DllMain(hinst, DLL_PROCESS_DETACH, 0) before unloading.
typedef BOOL (*DLLMAIN_PROC)(HINSTANCE, DWORD, LPVOID);
VLMPLAT_API HMODULE LoadLibraryW(LPCWSTR path);
VLMPLAT_API HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
VLMPLAT_API BOOL FreeLibrary(HMODULE module);
VLMPLAT_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
VLMPLAT_API HMODULE GetModuleHandleW(LPCWSTR name);
// Module 0 is the executable.
VLMPLAT_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The executable's path as GetModuleFileNameW(0) reports it, for tests that
// play a host program ("C:\\Office\\EXCEL.EXE"); null restores the real one.
// The path need not exist; the version functions below read it when it does.
VLMPLAT_API void VlmSetProcessImageName(LPCWSTR path);
// The module that holds a code or data address (the platform's form of
// GetModuleHandleExW with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS); 0 when the
// address lies in no module loaded through LoadLibraryW.
VLMPLAT_API HMODULE VlmModuleFromAddress(const void* address);

// ---- resources ------------------------------------------------------------------
// A module's resources are the compiled directory it exports (resdir.h) and
// the table of gdi.h it may export. Types and names are ordinals
// (MAKEINTRESOURCEW) or texts ("#123" is the ordinal 123; texts compare
// without regard to case); every language matches. A handle of
// FindResourceW is valid with its own module only. LoadResource gives the
// bytes, which stay valid while the module is loaded; LockResource returns
// them; FreeResource does nothing and returns FALSE, as on Windows.
// Failures: an unknown module ERROR_INVALID_HANDLE; a module without
// resources, or whose directory is damaged (an offset or count beyond it),
// ERROR_RESOURCE_DATA_NOT_FOUND; no resource of the type
// ERROR_RESOURCE_TYPE_NOT_FOUND; none of that name
// ERROR_RESOURCE_NAME_NOT_FOUND; a handle that is not one of the module's
// ERROR_RESOURCE_DATA_NOT_FOUND (null / 0).
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
VLMPLAT_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
VLMPLAT_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
VLMPLAT_API DWORD SizeofResource(HMODULE module, HRSRC resource);
VLMPLAT_API LPVOID LockResource(HGLOBAL data);
VLMPLAT_API BOOL FreeResource(HGLOBAL data);

// ---- version resources -----------------------------------------------------------
// A module's version resource is the record VLM_VERSION_RESOURCE puts in the
// ELF section ".vlm_version" of its file: the fixed part of a Windows version
// resource (VS_FIXEDFILEINFO). GetFileVersionInfoW reads it from the file
// without loading it and hands out the block Windows builds (a VS_VERSIONINFO
// header keyed "VS_VERSION_INFO" followed by the fixed part); VerQueryValueW
// answers the root query "\\" with the fixed part. A file without the section
// (or not an ELF file) has no version resource: size 0 and
// ERROR_RESOURCE_TYPE_NOT_FOUND. The string tables of Windows' resource do
// not exist here: any other query fails.
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x1u
#define VFT_DLL 0x2u
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes");
// The record in a module's ".vlm_version" section: a tag, its own size, the fixed part.
#define VLM_VERSION_TAG 0x5652564Cu  // "LVRV"
struct VlmVersionRecord {
  DWORD tag;   // VLM_VERSION_TAG
  DWORD size;  // sizeof(VlmVersionRecord)
  VS_FIXEDFILEINFO fixed;
};
static_assert(sizeof(VlmVersionRecord) == 60, "VlmVersionRecord is 60 bytes");
// Gives the module built from this source file its version resource (file and
// product version major.minor.build.revision; `type` VFT_DLL or VFT_APP).
// Clang's AddressSanitizer would pad the record with a red zone inside its
// section; GCC's leaves globals in named sections as they are.
#if defined(__clang__)
#define VLM_VERSION_NO_REDZONE __attribute__((no_sanitize("address")))
#else
#define VLM_VERSION_NO_REDZONE
#endif
#define VLM_VERSION_RESOURCE(major, minor, build, revision, type)                                              \
  extern "C" __attribute__((section(".vlm_version"), used, retain, visibility("hidden"))) VLM_VERSION_NO_REDZONE \
  const VlmVersionRecord vlm_version_record = {                                                                \
      VLM_VERSION_TAG, sizeof(VlmVersionRecord),                                                               \
      {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, (DWORD)(major) << 16 | (DWORD)(minor),                           \
       (DWORD)(build) << 16 | (DWORD)(revision), (DWORD)(major) << 16 | (DWORD)(minor),                        \
       (DWORD)(build) << 16 | (DWORD)(revision), 0x3Fu, 0u, VOS_NT_WINDOWS32, (type), 0u, 0u, 0u}}
// The size of the version block of a file (0 with the last error when it has
// none); *handle is set to 0.
VLMPLAT_API DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
// The version block into `data` (`size` bytes; a smaller buffer gets the
// block cut to its size, as Windows does).
VLMPLAT_API BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
VLMPLAT_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// ---- files ----------------------------------------------------------------------
// Paths are Windows paths: "\" and "/" both separate, and a component that
// does not exist with its exact case is looked up ignoring case, as NTFS does.
// A drive prefix ("C:") is ignored; a plain POSIX absolute path is accepted.
// Paths the platform hands out (GetModuleFileNameW, GetTempPathW, the driver
// paths of the spooler...) are host paths in Windows form: "/opt/x/A.DLL" comes
// back as "\opt\x\A.DLL", so "everything after the last backslash" is the file
// name. VlmHostPath turns any of them back into a host path.
struct SECURITY_ATTRIBUTES;
VLMPLAT_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* sa,
                               DWORD disposition, DWORD flags, HANDLE templ);
VLMPLAT_API HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* sa,
                               DWORD disposition, DWORD flags, HANDLE templ);
VLMPLAT_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
VLMPLAT_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
VLMPLAT_API DWORD GetFileSize(HANDLE file, LPDWORD high);
// FILE_TYPE_DISK for a file or a folder, FILE_TYPE_CHAR for a device (a
// character or block device node), FILE_TYPE_PIPE for a FIFO or a socket;
// FILE_TYPE_UNKNOWN with ERROR_INVALID_HANDLE for a handle that is no file's.
// A handle opened without read or write access only tells what the file is:
// opening it never waits for a FIFO's other end and needs no permission on
// the file itself.
VLMPLAT_API DWORD GetFileType(HANDLE file);
VLMPLAT_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
VLMPLAT_API BOOL SetEndOfFile(HANDLE file);
VLMPLAT_API BOOL FlushFileBuffers(HANDLE file);
VLMPLAT_API BOOL CloseHandle(HANDLE handle);
VLMPLAT_API BOOL DeleteFileW(LPCWSTR path);
// The copy takes the source's last-write time, as Windows' does; a copy that
// fails part-way leaves no file behind.
VLMPLAT_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
VLMPLAT_API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// MOVEFILE_REPLACE_EXISTING replaces an existing file in one step (a reader
// sees the old file or the new one, never neither); without it, MoveFileW.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
VLMPLAT_API BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
VLMPLAT_API BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* sa);
VLMPLAT_API BOOL RemoveDirectoryW(LPCWSTR path);
// A symbolic link is reported itself, not followed: FILE_ATTRIBUTE_REPARSE_POINT
// with the kind of what it names (FILE_ATTRIBUTE_DIRECTORY for a folder), also
// when that is missing.
VLMPLAT_API DWORD GetFileAttributesW(LPCWSTR path);
// The times of an open file (any null pointer is skipped): the last-write time
// as the file system keeps it, the last access, and the status change time
// for its creation (the host keeps no creation time). FILETIME counts 100-ns
// units since 1601-01-01 UTC.
VLMPLAT_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
VLMPLAT_API LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
// Directory search: the last path component is a pattern of '*' and '?'
// (compared ignoring case; "*.*" matches every name). A folder other than a
// drive's root lists "." and ".." too. No match: INVALID_HANDLE_VALUE and
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND for a missing folder,
// ERROR_ACCESS_DENIED for one that cannot be read). FindNextFileW fails with
// ERROR_NO_MORE_FILES after the last entry.
VLMPLAT_API HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
VLMPLAT_API BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
VLMPLAT_API BOOL FindClose(HANDLE search);
VLMPLAT_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
VLMPLAT_API UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out);
VLMPLAT_API DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
VLMPLAT_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
VLMPLAT_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
// The host path of a Windows path (UTF-8), resolved as CreateFileW resolves
// it; false when the path cannot be converted.
VLMPLAT_API bool VlmHostPath(LPCWSTR path, char* out, size_t outSize);

// Test hook: the `nth` write (1 the first, counted from this call) that the
// platform makes to a file outliving the process (WriteFile on a disk file,
// the system root's database writing its files) goes wrong: with
// VLM_WRITE_FAULT_FAIL it fails with the errno value `error` (ENOSPC, EIO)
// and writes nothing; with VLM_WRITE_FAULT_KILL the process is killed
// (SIGKILL) just before it, as a crash would end it. The writes after it go
// through. NULL or `nth` 0 disarms. A tool is armed the same way through its
// environment: VLM_WRITE_FAULT=N:kill or N:ENOSPC (EIO, EDQUOT, EFBIG), and
// VLM_WRITE_FAULT_REPORT=FILE appends "write N ACTION" to FILE when it fires;
// VLM_WRITE_FAULT=count only counts, and the report gets "commit FIRST LAST"
// for the writes of each store transaction's commit (vlmplat/registry.h) and
// "writes C" at exit.
#define VLM_WRITE_FAULT_FAIL 1
#define VLM_WRITE_FAULT_KILL 2
struct VlmWriteFault {
  DWORD nth;
  DWORD action;
  int error;
};
VLMPLAT_API void VlmSetWriteFault(const VlmWriteFault* fault);
// Whether the armed write was reached (and failed).
VLMPLAT_API BOOL VlmWriteFaultFired();

// ---- profile (INI) files ---------------------------------------------------------
// Sections and keys compare ignoring case; the first of equal names wins.
// Files are read as UTF-16LE or UTF-8 when they start with that byte-order
// mark, else in the ANSI code page, and written back in the form they had (a
// new file in the ANSI code page). A name without a folder lies in the
// Windows folder. Comment lines (";") and blank lines are skipped.
// With `app` NULL the section names, with `key` NULL the key names of the
// section, each NUL-terminated and the list closed by a second NUL; a list
// that does not fit is cut and gives size - 2. A value that does not fit is
// cut and gives size - 1. A value in matching quotes loses them.
VLMPLAT_API DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                                           LPCWSTR file);
VLMPLAT_API UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file);
// The section's lines as "key=value" strings, the list closed by a second NUL.
VLMPLAT_API DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buffer, DWORD size, LPCWSTR file);
// Sets a key (creating the file and the section), deletes the key when
// `value` is NULL and the whole section when `key` is NULL. The file is
// replaced in one step: a failed write leaves it as it was.
VLMPLAT_API BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file);

// ---- locks ------------------------------------------------------------------------
VLMPLAT_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
VLMPLAT_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin);
VLMPLAT_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
VLMPLAT_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
VLMPLAT_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
VLMPLAT_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
VLMPLAT_API LONG InterlockedIncrement(LONG volatile* value);
VLMPLAT_API LONG InterlockedDecrement(LONG volatile* value);
VLMPLAT_API DWORD GetCurrentThreadId();
VLMPLAT_API DWORD GetCurrentProcessId();
VLMPLAT_API void Sleep(DWORD milliseconds);
// Named mutexes are shared by every process on the same system root (the
// name is the object's identity; "Global\\" and "Local\\" prefixes are
// accepted, and no other backslash). A mutex is owned by a thread and may be
// taken again by its owner, which releases it as often. A wait that ends
// because the owning process died, or closed its last handle of the mutex
// while one of its threads owned it, returns WAIT_ABANDONED and owns the
// mutex. Unnamed mutexes serve the process alone.
VLMPLAT_API HANDLE CreateMutexW(SECURITY_ATTRIBUTES* sa, BOOL initialOwner, LPCWSTR name);
VLMPLAT_API BOOL ReleaseMutex(HANDLE mutex);
// WAIT_OBJECT_0 or WAIT_ABANDONED when the calling thread owns the mutex,
// WAIT_TIMEOUT when `milliseconds` passed first, WAIT_FAILED with the last
// error for a handle that is no mutex.
VLMPLAT_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// ---- processes --------------------------------------------------------------------------
// No program of the system root runs on this machine: CreateProcessW checks
// its arguments as Windows does, records the start (useract.h,
// VlmStartedProcessCount) and answers as for a program that started and is
// still running; the two handles it gives are the caller's to close. A missing
// program fails with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND for a missing
// folder), neither name given with ERROR_INVALID_PARAMETER.
struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
VLMPLAT_API BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                                SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                                void* environment, LPCWSTR currentDirectory, STARTUPINFOW* startup,
                                PROCESS_INFORMATION* info);

// ---- time -----------------------------------------------------------------------------
VLMPLAT_API DWORD GetTickCount();
VLMPLAT_API void GetLocalTime(SYSTEMTIME* out);
VLMPLAT_API void GetSystemTime(SYSTEMTIME* out);

// ---- locale and code pages ----------------------------------------------------------------
VLMPLAT_API UINT GetACP();
VLMPLAT_API LANGID GetUserDefaultLangID();
VLMPLAT_API LANGID GetSystemDefaultLangID();
VLMPLAT_API LANGID GetUserDefaultUILanguage();
VLMPLAT_API LCID GetUserDefaultLCID();
VLMPLAT_API LCID GetThreadLocale();
VLMPLAT_API int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int size);
VLMPLAT_API int GetLocaleInfoA(LCID locale, DWORD type, LPSTR data, int size);
VLMPLAT_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
VLMPLAT_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                                    LPCSTR defaultChar, LPBOOL usedDefault);
VLMPLAT_API BOOL IsDBCSLeadByte(BYTE c);
VLMPLAT_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c);
VLMPLAT_API BOOL GetVersionExW(OSVERSIONINFOW* info);
// The simulated system's version: Windows 10 (NT 10.0, build 19045) unless a
// test or host chooses another; platformId 1 is the Windows 9x family.
#define VER_PLATFORM_WIN32_WINDOWS 1
VLMPLAT_API void VlmSetSystemVersion(DWORD major, DWORD minor, DWORD platformId);
VLMPLAT_API void VlmResetSystemVersion();

// ---- computer name ----------------------------------------------------------------
// The NetBIOS name of this computer, kept where Windows keeps it: the value
// "ComputerName" of the key ComputerName under HKLM\SYSTEM\CurrentControlSet
// \Control\ComputerName in the system root ("VLMHOST" when missing or empty),
// at most MAX_COMPUTERNAME_LENGTH characters. *size in characters: in, the buffer's
// room with the terminator; out, the name's length without it. A buffer too
// small fails with ERROR_BUFFER_OVERFLOW and *size = the room needed.
#define MAX_COMPUTERNAME_LENGTH 15
VLMPLAT_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// ---- debugger output -------------------------------------------------------------
// OutputDebugStringW hands a text to an attached debugger. The host keeps what
// was sent (one entry per call) so that tests and tools can read it; nothing
// reaches a file or the console.
VLMPLAT_API void OutputDebugStringW(LPCWSTR text);
VLMPLAT_API DWORD VlmDebugOutputCount();
// Entry `index` cut to `size` units with the terminator; its full length, or 0 past the end.
VLMPLAT_API DWORD VlmGetDebugOutput(DWORD index, LPWSTR buffer, DWORD size);
VLMPLAT_API void VlmResetDebugOutput();

// ---- window stations -------------------------------------------------------------
// A process that runs as a service (the spooler among them) has a window
// station without a visible desktop: WSF_VISIBLE is clear in its UOI_FLAGS,
// and no user sees or answers what it shows. A process is interactive unless
// its host says otherwise.
typedef void* HWINSTA;
#define UOI_FLAGS 1
#define WSF_VISIBLE 0x0001
struct USEROBJECTFLAGS {
  BOOL fInherit;
  BOOL fReserved;
  DWORD dwFlags;
};
VLMPLAT_API HWINSTA GetProcessWindowStation();
// UOI_FLAGS only (ERROR_INVALID_PARAMETER for another index); a buffer smaller
// than USEROBJECTFLAGS fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
VLMPLAT_API BOOL GetUserObjectInformationW(HANDLE object, int index, LPVOID info, DWORD length, LPDWORD needed);
VLMPLAT_API void VlmSetInteractiveHost(BOOL interactive);

// Settings of the simulated machine that tests and host programs choose
// (Windows takes them from the installation and the user's profile).
struct VlmLocaleSettings {
  UINT ansiCodePage;     // 1252 by default; 932 for Japanese
  LANGID userLangId;     // 0x0409 by default
  LCID userLcid;         // 0x0409 by default
  int countryCode;       // LOCALE_ICOUNTRY: 1 by default, 81 for Japan
  int measureSystem;     // LOCALE_IMEASURE: 0 metric, 1 US; 1 by default
};
VLMPLAT_API void VlmGetLocaleSettings(VlmLocaleSettings* out);
VLMPLAT_API void VlmSetLocaleSettings(const VlmLocaleSettings* settings);

// ---- system root --------------------------------------------------------------------------
// The folder under which the platform keeps its persistent state (registry,
// printers, printer data, forms, spool files): $VLM_SYSROOT, else a folder in
// the user's data directory. VlmSetSystemRoot switches to another folder (tests
// use a fresh one each) and closes whatever the old root had open.
VLMPLAT_API BOOL VlmSetSystemRoot(const char* folder);
VLMPLAT_API const char* VlmGetSystemRoot();
// The cause behind this thread's last error when it came from a fault of the
// system root or a shortage of the process: UTF-8 text that names the root,
// its database or the file and the cause ("disk full", "permission denied",
// "damaged", "busy", "too many open files", "not enough memory"); for a code
// that names a shortage by itself (ERROR_TOO_MANY_OPEN_FILES,
// ERROR_NOT_ENOUGH_MEMORY, ERROR_DISK_FULL, ...) and has no such text, the
// shortage. Copies it into `buffer` (cut to `size` bytes with the terminator)
// and returns its length; 0 and an empty text when GetLastError has no such
// cause.
VLMPLAT_API DWORD VlmGetLastErrorDetail(char* buffer, DWORD size);
// The meaning of the error `code` in words for a message ("disk full", "no
// such file or folder", "permission denied", ...), as VlmGetLastErrorDetail
// copies its text; a code no word here explains is said to be unexplained,
// with its number.
VLMPLAT_API DWORD VlmGetErrorText(DWORD code, char* buffer, DWORD size);
// Records `text` (UTF-8) as the cause of the next error code this thread
// sets: a failure carried as a value handed back to a caller that reads it
// from the last error.
VLMPLAT_API void VlmSetLastErrorDetail(const char* text);
