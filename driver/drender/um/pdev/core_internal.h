// Internal operations of the device-record life cycle shared by the hooks.
#pragma once

#include "pdev/corepdev.h"
#include "coremodel/model.h"

// The library's own folder with a trailing separator (set at attach).
LPCWSTR Core_LibraryFolder();
void Core_SetLibraryModule(HINSTANCE module);
// Sets the folder directly (with its trailing separator); for hosts and tests.
void Core_SetLibraryFolder(LPCWSTR folder);

BOOL Core_CheckDevmode(const DEVMODEW* dm);
BOOL Core_ResetSelfDevmode(FullDMode* dm, HANDLE printer, LPCWSTR printerName);
void Core_MergePublicFields(FullDMode* dm, const DEVMODEW* app, HANDLE printer, LPCWSTR printerName);
BOOL Core_GetDeviceCapabilities(const FullDMode* dm, LONG paper, LONG* width, LONG* length, LPCWSTR printerName);
BOOL Core_LoadDevmode(FullDMode* target, const DEVMODEW* app, HANDLE printer, LPCWSTR printerName);
void Core_FillGdiInfo(void* out, ULONG size, const CorePDEV* pdev);
void Core_FillDevInfo(void* out, ULONG size, const CorePDEV* pdev);

// The PJL job header and trailer of the record (core/job_pjl.cpp). FALSE when
// the header cannot be written as the job's settings ask (the last error
// names the driver file at fault); nothing was written then.
BOOL Core_WriteJobHeader(CorePDEV* pdev);
void Core_WriteJobTrailer(CorePDEV* pdev);
