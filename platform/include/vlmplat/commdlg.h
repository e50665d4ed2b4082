// The explorer-style open and save dialogs, answered from the host's queue:
// each call takes the next queued answer (a path, or none for Cancel) and
// records what it was asked. A caller's hook and child template are made
// and told as on Windows (WM_INITDIALOG with the OPENFILENAMEW, CDN_INITDONE,
// CDN_SELCHANGE when an answer is selected, CDN_FILEOK, whose non-zero
// result refuses the answer); nothing waits. The dialog (the hook's parent)
// answers CDM_GETFILEPATH with the selected path and has the file-type label
// and box (1089, 1136) a child template lines up with. An open dialog's
// answer without an extension that names no file takes the default extension
// when the file with it exists.
#pragma once

#include "winuser.h"

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;
#define OPENFILENAME_SIZE_VERSION_400W offsetof(OPENFILENAMEW, pvReserved)
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0)
#define CDN_SELCHANGE (CDN_FIRST - 1)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2)
#define CDN_FILEOK (CDN_FIRST - 5)
#define CDN_TYPECHANGE (CDN_FIRST - 6)
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
};
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_BUFFERTOOSMALL 0x3003
VLMPLAT_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
VLMPLAT_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
VLMPLAT_API DWORD CommDlgExtendedError();

// The host's side: answers in order (null: the user cancels), and the record
// of each dialog shown.
VLMPLAT_API void VlmQueueFileDialogAnswer(LPCWSTR path);
struct VLM_FILEDIALOG_RECORD {
  BOOL save;
  DWORD flags;
  WCHAR title[256];
  WCHAR initialDir[260];
  WCHAR answer[260];
};
VLMPLAT_API DWORD VlmFileDialogCount();
VLMPLAT_API BOOL VlmGetFileDialog(DWORD index, VLM_FILEDIALOG_RECORD* record);
VLMPLAT_API void VlmResetFileDialogs();
