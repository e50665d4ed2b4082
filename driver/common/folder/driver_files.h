// The data files of the driver folder whose failure stops a job, and how a
// failure is reported.
//
// A driver library that cannot do what it was asked because one of these
// files is missing or broken fails the call with the file's error code below
// (customer codes: bit 29 set), so that the code names the file. The message
// is composed by whoever shows it, with DriverFile_Diagnose over the same
// folder: the check the library ran, run again, gives the reason. A library
// that refuses to load (the rendering core without a sound model description)
// shows only as ERROR_DLL_INIT_FAILED from LoadLibrary; its host diagnoses the
// model description then.
#pragma once

#include <vlmplat/wintypes.h>

#include <string>

enum DriverFile {
  kDriverFileDescription,  // VLMDRVXD.VPD, the model description
  kDriverFileTemplates,    // VLMDRVXM.VPD, the PJL templates
  kDriverFileKeys,         // VLMDRVXK.DAT, the cipher keys
};

#define VLM_ERROR_DESCRIPTION_FILE 0x20000101u
#define VLM_ERROR_TEMPLATE_FILE 0x20000102u
#define VLM_ERROR_KEY_FILE 0x20000103u

// The fixed file name ("VLMDRVXD.VPD", ...) and the error code of a file.
const char* DriverFile_Name(DriverFile file);
DWORD DriverFile_ErrorCode(DriverFile file);
// The file an error code names; FALSE for any other code.
BOOL DriverFile_FromErrorCode(DWORD error, DriverFile* file);

// Checks one file of `folder` (a Windows path, with or without a trailing
// separator) as the driver reads it. TRUE when it is sound; else FALSE and a
// one-line reason in `reason` ("missing", "truncated: ...", "line 3: ..."),
// which never holds a key value.
BOOL DriverFile_Diagnose(LPCWSTR folder, DriverFile file, char* reason, DWORD capacity);

// The file's path in `folder` and why it is not sound, as a box or a driver
// note tells it ("FOLDER\VLMDRVXK.DAT: missing"); empty when it is sound.
std::u16string DriverFile_Fault(LPCWSTR folder, DriverFile file);

// What a host says after a driver call into `folder` failed with `error`:
// "VLMDRVXK.DAT: missing (...)", the file and its reason, when the error
// names a file of the folder, or when it is ERROR_DLL_INIT_FAILED from
// loading the rendering core (`loadingCore`) and the model description fails
// its check. FALSE, and nothing written, for any other failure.
BOOL DriverFile_ExplainError(LPCWSTR folder, DWORD error, BOOL loadingCore, char* out, DWORD capacity);
