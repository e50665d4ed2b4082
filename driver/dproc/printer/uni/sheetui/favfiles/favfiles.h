// Favourite entries as files: an entry written to a settings file the user
// chooses (Export), and a settings file made a new personal entry (Import)
// after it was checked against this printer. The Edit dialog and
// vlmsettings both come through here.
//
//   EasySetRecord* made = EasySet_ImportEntry(editDialog, printer, printerName, maker, nameTaken, list);
//   if (made) ... add it to the dialog's list as a personal line
//   EasySet_ExportEntry(editDialog, printer, printerName, maker, line->record);
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "stores/easyset/easyset.h"

// A header field, which a full field leaves unterminated, as a text.
template <size_t N>
std::u16string EasySet_HeaderText(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::u16string(field, n);
}

// Message pool numbers of the two operations.
enum : LONG {
  kEasyFileMsgNoName = 30,        // import: the name field is empty
  kEasyFileMsgNameTaken = 31,     // import: an entry shows the name, or the driver keeps it for its own
  kEasyFileMsgSystem = 87,        // import: "%s" (file's system), "%s" (this system)
  kEasyFileMsgVersion = 88,       // import: "%s" (file's version), "%s" (this version); Yes / No
  kEasyFileMsgUnreadable = 89,    // import: no file, not a settings file, another versionnum or language
  kEasyFileMsgNotMade = 242,      // import: no entry could be made from the file
  kEasyFileMsgNotWritten = 243,   // export: the file could not be written
  kEasyFileMsgReadOnly = 249,     // export: why, for a read-only target (or no right to write)
  kEasyFileMsgModel = 256,        // import: "%s" (file's model), "%s" (this driver)
};

// Whether a new entry may not take the name `name` in the caller's list.
typedef BOOL (*EasySetNameTaken)(void* context, LPCWSTR name);
// The same over an entry list (context: the EasySetList): another entry
// shows the name in any letter case, or it names one of the driver's own
// items (EasySet_CheckName).
BOOL EasySet_NameTakenInList(void* list, LPCWSTR name);

// What the open or save dialog of the favourite files is told and answers.
struct EasySetFileRequest {
  BOOL import;  // 1 import, 0 export
  LPCWSTR maker;
  LPCWSTR printerName;
  HWND owner;
  WCHAR path[260];  // the chosen file
  WCHAR name[32];
  WCHAR comment[256];
  HANDLE printer;
  HWND editDialog;
  EasySetNameTaken nameTaken;  // may be null: every name is free
  void* nameContext;
};

// This printer's side of an import: its driver name, system and language tag.
struct EasySetImportFacts {
  WCHAR driverName[261];
  WCHAR system[32];
  WCHAR language[9];
};
void EasySet_GetImportFacts(HANDLE printer, EasySetImportFacts* facts);

// The check of a file's header, in the order the user is told: 0 to accept,
// else the message number (kEasyFileMsgVersion: the user is asked whether
// to take a file of another driver version). `file` null: no header could
// be read.
LONG EasySet_ImportVerdict(const EasySetHeader* file, LPCWSTR typedName, BOOL nameTaken,
                           const EasySetImportFacts* facts);
// The text of a verdict's message, its "%s" filled from the file's header
// and this printer's facts, cut to `capacity`.
void EasySet_ImportMessageText(LONG message, const EasySetHeader* file, const EasySetImportFacts* facts, LPWSTR out,
                               DWORD capacity);
// The settings of an import file that this driver will not take in: a
// value outside the model's choices or range, or a text holding a control
// character (or, in a text the job header carries, a double quote). 0 when
// there is none; else 1 and the key of the first in `key` (may be null).
BOOL EasySet_FindRefusedSetting(const SettingFile* doc, LPWSTR key, DWORD capacity);
// A personal entry of the file, named and commented as given, with the
// default restore items and no icon; null when the file cannot be read, its
// settings are refused or its part set does not read.
EasySetRecord* EasySet_ReadEntryFile(HANDLE printer, LPCWSTR path, LPCWSTR name, LPCWSTR comment);
// Writes the entry's settings text, with its current name and comment, as a
// settings file; 1 when the file was written.
BOOL EasySet_WriteEntryFile(const EasySetRecord* entry, LPCWSTR path);

// The open dialog (import) or save dialog (export) with the extra area of
// the entry's name and comment; 1 when the user chose a file, its path then
// in the request.
BOOL EasySet_FileDialog(EasySetFileRequest* request);
// The hook of the extra area.
UINT_PTR CALLBACK EasySet_FileDlgHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The check when the user chooses a file to import (the dialog's OK): 1 to
// take it; 0 after the message that says why not (the dialog stays open).
BOOL EasySet_CheckImportFile(HWND dialog, EasySetFileRequest* request);
// The path the dialog has selected, with the default extension added when
// only that names a file; 0 when none names a file.
BOOL EasySet_GetCurrentPath(HWND dialog, LPWSTR path, DWORD capacity);

// Export of an entry (the Edit dialog's Export): asks for a file until one
// is written or the user cancels; a write that fails is reported (243) with
// the caption of `editDialog`. 1 when a file was written.
BOOL EasySet_ExportEntry(HWND editDialog, HANDLE printer, LPCWSTR printerName, LPCWSTR maker,
                         const EasySetRecord* entry);
// Import of a file (the Edit dialog's Import): a new personal entry of the
// file the user chose and the check accepted, named and commented as the
// user left the fields; null when the user cancelled or, after message 242,
// when the entry could not be made. The caller adds it to its list.
EasySetRecord* EasySet_ImportEntry(HWND editDialog, HANDLE printer, LPCWSTR printerName, LPCWSTR maker,
                                   EasySetNameTaken nameTaken, void* nameContext);
