// The overlay form file dialog (GetFormFileName) and the check of the job's
// selected forms at the start of a document (CheckFormFile).
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

struct OEMDEV;
struct DevOption;

// The remembered start folder "FormInitialDir" of the printer's form store
// (per-user key, or ZURERU.INI on Windows NT 4.0); the drive root of the
// Windows folder when there is none (or, in the INI file, it is empty).
void FormList_GetInitialDir(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, LPWSTR buffer, DWORD capacity);
// Remembers the start folder (failures are ignored).
void FormList_SetInitialDir(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, LPCWSTR folder);

// "Form file(*.VFO)|*.VFO||" with every "|" a NUL, cut to `capacity` units.
void GetFormFileFilter(LPWSTR buffer, DWORD capacity);
// 1 when the list position lies among the forms of the shared folder.
BOOL IsSharedFormIndex(HANDLE printer, LONG index);
// The path the user's list stores for position `index` (MAX_PATH units);
// 0 when none is stored.
BOOL ReadListedFormPath(HANDLE printer, LONG index, LPWSTR path);
// The stored path of list position `index` into `path` (MAX_PATH units),
// emptied when the form lies outside a switched-on shared folder or the
// folder is off. 0 when no path is stored.
BOOL ReadSelectedFormPath(const OEMDEV* oemdev, const DevOption* devOption, HANDLE printer, LONG index,
                          LPWSTR path);
// 1 when the form can be printed: only forms of the shared folder are opened
// (and checked whole, as the list checks them).
BOOL CheckSelectedFormFile(const OEMDEV* oemdev, const DevOption* devOption, HANDLE printer, LONG index);

// The form file dialog: a new form's file and name (mode 0), or a form file
// to import. An imported file's folder is remembered as the start folder at
// once; a new form's is left to the capture that asked, which stores it with
// the form.
VLM_EXPORT BOOL GetFormFileName(FormFileDlgParams* request);
VLM_EXPORT BOOL CheckFormFile(HANDLE printer, const OEMDEV* oemdev, const DevOption* devOption);
