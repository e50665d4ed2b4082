// The window manager and common controls of a machine without a desktop:
// there are no top-level windows, so a broadcast reaches nobody. Broadcasts
// are recorded in the call trace (trace.h) so that tests can see them.
#pragma once

#include "base.h"

#define HWND_BROADCAST ((HWND)(LONG_PTR)0xFFFF)
#define WM_DEVMODECHANGE 0x001B
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define ERROR_INVALID_WINDOW_HANDLE 1400L

// To HWND_BROADCAST: sent to every top-level window (there are none here) and
// TRUE with *result 0; recorded as "SendMessageTimeout WM_DEVMODECHANGE
// <device name>" for WM_DEVMODECHANGE (lParam is the device name) or
// "SendMessageTimeout <message number>" otherwise. To any other window: FALSE
// with ERROR_INVALID_WINDOW_HANDLE, as no window exists.
VLMPLAT_API LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                        UINT timeout, ULONG_PTR* result);

// ---- common controls ---------------------------------------------------------------
#define ICC_STANDARD_CLASSES 0x00004000
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;  // 8
  DWORD dwICC;
};
// Registration of the common control window classes. Without a desktop no
// class is used until a window is made, so registration changes nothing a
// library can observe; the calls are recorded ("InitCommonControls",
// "InitCommonControlsEx 0x4000"). InitCommonControlsEx fails (FALSE) for a
// record whose dwSize is not 8, as on Windows.
VLMPLAT_API void InitCommonControls();
VLMPLAT_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
