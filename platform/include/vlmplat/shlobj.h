// The shell's folder browser, answered from the host's queue: each call takes
// the next queued answer (a folder, or none for Cancel) and records what it
// showed. The caller's callback is told as on Windows: BFFM_INITIALIZED when
// the browser window exists, BFFM_SELCHANGED when the answer is selected;
// the browser window answers BFFM_SETSTATUSTEXTW (with BIF_STATUSTEXT) and
// takes a new title. An answer that names no existing folder cannot be
// picked and is passed over. The item list it returns is freed with
// CoTaskMemFree.
#pragma once

#include "winuser.h"

struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCWSTR lpszTitle;      // the text above the tree
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFOW* LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)

VLMPLAT_API LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info);
// The folder's path (MAX_PATH characters); FALSE for a list that names no
// file-system folder.
VLMPLAT_API BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
VLMPLAT_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
VLMPLAT_API void CoTaskMemFree(LPVOID block);

// The host's side: answers in order (null: the user cancels), and the record
// of each browser shown (its title text, the window title and status line it
// ended with, the folder picked).
VLMPLAT_API void VlmQueueFolderBrowserAnswer(LPCWSTR path);
struct VLM_FOLDERBROWSER_RECORD {
  UINT flags;
  WCHAR title[256];
  WCHAR caption[256];
  WCHAR status[260];
  WCHAR answer[260];
};
VLMPLAT_API DWORD VlmFolderBrowserCount();
VLMPLAT_API BOOL VlmGetFolderBrowser(DWORD index, VLM_FOLDERBROWSER_RECORD* record);
VLMPLAT_API void VlmResetFolderBrowsers();
