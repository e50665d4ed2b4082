// Small services the pages, the sheet list cache and the favourite settings
// share: names of the sheet's printer and driver, whether the printer is a
// connection or RAW-only, the printer-wide defaults kept as printer data, the
// per-user spreadsheet job control, the per-user insert-sheet page lists, the
// system's version class and the user's locale, the overlay shared folder
// tests and the device host name.
//
// Per-user values live under "Software\<maker>\<driver>\<printer>" of the
// per-user root (HKEY_USERS\<SID> when the thread acts for another user, else
// HKEY_CURRENT_USER); the printer name loses its leading backslashes there.
// Every operation answers 0, none or the model's default when a spooler or
// registry call fails; nothing is shown.
#pragma once

#include <vlmplat/windows.h>

#include "records/intersheet.h"

struct DevOption;
struct OEMDEV;
struct PROPSHEETPAGEW;

// ---- printer and driver -----------------------------------------------------------------------
// The printer's name (PRINTER_INFO_1), at most capacity - 1 characters, always
// terminated. 1 when it could be read.
BOOL GetPrinterNameText(HANDLE printer, LPWSTR buffer, DWORD capacity);
// The driver's name (DRIVER_INFO_1); the buffer is zeroed first.
BOOL GetDriverNameText(HANDLE printer, LPWSTR buffer, DWORD capacity);
// 1 when the printer's key under the local machine's Printers key does not
// exist (its name with every backslash as a comma): a connection to a server.
BOOL IsPrinterConnection(HANDLE printer);
// 1 when the printer spools RAW only (PRINTER_ATTRIBUTE_RAW_ONLY).
BOOL IsRawOnlyPrinter(HANDLE printer);
// 1 only when printer data "DefaultOEMDEV" holds exactly one OEMDEV; copies
// it into `out` when given.
BOOL ReadDefaultOEMDEV(HANDLE printer, OEMDEV* out);

// ---- spreadsheet job control ------------------------------------------------------------------
// Printer data "DefaultExcelJobCtrl" as 0 or 1; the model's default when missing.
DWORD GetDefaultExcelJobCtrl(HANDLE printer);
// *value := the model's default, then the per-user "ExcelJobCtrl"; 1 when read.
BOOL QueryExcelJobCtrl(HANDLE printer, DWORD* value, LPCWSTR maker);
DWORD GetExcelJobCtrl(HANDLE printer, LPCWSTR maker);
// Creates the printer's per-user key when missing; 1 when "ExcelJobCtrl" can
// be read there afterwards.
BOOL CreateExcelJobCtrlKey(HANDLE printer, DWORD value, LPCWSTR maker);
// Writes "ExcelJobCtrl" into the existing per-user key; 0 when there is none.
BOOL SetExcelJobCtrl(HANDLE printer, DWORD value, LPCWSTR maker);

// ---- insert-sheet page lists ------------------------------------------------------------------
// The most page rows one list takes from the registry: a stored count beyond
// it is read as this many, so a damaged count never sizes an allocation.
constexpr DWORD kInterSheetListMaxRows = 999;
// List `number` (1-10) of the user: a new zeroed list (global heap), empty
// when its key cannot be opened; none when memory runs out. With `validOnly`
// only rows whose invalid word is 0 are kept.
InterSheetList* LoadCurrentUserInterSheetList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, int number,
                                              BOOL validOnly);
// 1 when every value was written. Rows numbered above the count stay.
BOOL SaveCurrentUserInterSheetList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, int number,
                                   const InterSheetList* list);
// A deep copy (global heap), or none for none or when memory runs out.
InterSheetList* CopyInterSheetList(const InterSheetList* list);

// ---- system and user --------------------------------------------------------------------------
// -1 other, 0 Windows NT 4, 1 Windows 2000, 2 XP, 3 version 5.2, 4 later.
LONG GetOSClass();
LONG OsClassOf(DWORD platformId, DWORD major, DWORD minor);
BOOL IsVistaOrLater();
// LOCALE_ICOUNTRY of the user default locale; 0 when unreadable.
LONG GetUserCountryCode();
// 1 when the user's measurement system is the U.S. one (LOCALE_IMEASURE 1).
BOOL IsUserMeasureInch();

// ---- folders ----------------------------------------------------------------------------------
// folder + "\" (unless the folder ends in one or is shorter than two
// characters) + name into `buffer` of `capacity` characters. FALSE when an
// argument is none (the buffer untouched) or the path does not fit (empty).
BOOL JoinPath(LPWSTR buffer, DWORD capacity, LPCWSTR folder, LPCWSTR name);
// 1 when folder\*.* finds something or is refused with ERROR_ACCESS_DENIED.
BOOL IsFolderListable(LPCWSTR folder);
// 1 when a hidden delete-on-close file can be created in the folder.
BOOL IsFolderWritable(LPCWSTR folder);

// Results of the overlay shared folder's check.
constexpr DWORD kSharedFolderReadWrite = 17;
constexpr DWORD kSharedFolderReadOnly = 1;
BOOL IsOvlSharedFolderOn(const DevOption* devOption);
BOOL IsOvlSharedFolderReadable(const DevOption* devOption);
BOOL IsOvlSharedFolderWritable(const DevOption* devOption);
// Tests the folder (with the wait cursor) and stores the result in the DevOption.
void CheckOvlSharedFolder(DevOption* devOption);
// Tests a folder with the wait cursor: kSharedFolderReadWrite, kSharedFolderReadOnly or 0.
DWORD TestSharedFolder(LPCWSTR folder);

// The colour-profile download tool: the file name the description gives
// (DLFileName of DLManagerSetting, "TlxProfDL.EXE" when it gives none) in the
// folder its App Paths entry names ("Path"). A name that is not a bare file
// name (a separator, or "..") names no tool.
constexpr DWORD kDLManagerPathChars = 520;
// The tool's full path into `buffer` (at most `capacity` characters with the
// terminator), or an empty text when the tool is not registered.
void GetDLManagerPath(LPWSTR buffer, DWORD capacity);
// 1 when the file at that path exists.
VLM_EXPORT BOOL IsInstalledDLManager();
// 1 when the model uses no tool (nothing starts); 0 when it is not
// installed; otherwise whether it started (without arguments, inheriting
// nothing, in the caller's environment and folder). The driver does not wait.
BOOL RunDLManager();

// ---- device host name -------------------------------------------------------------------------
// By the DevOption's address mode: 2 the typed address in the ANSI code page
// (at most 64 bytes with its terminator, never more than `capacity`); 0 the
// device address of the printer's port, or an empty buffer when there is
// none; any other mode leaves the buffer.
void GetDeviceHostName(void* unused, HANDLE printer, const DevOption* devOption, LPSTR buffer, DWORD capacity);
