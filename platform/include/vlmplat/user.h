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

// ---- images --------------------------------------------------------------------------
// LoadImageW finds a bitmap resource (RT_BITMAP: a packed DIB, as Windows
// stores one: BITMAPINFOHEADER, colour table, bottom-up or top-down rows of
// 1, 4, 8, 16, 24 or 32 bits, uncompressed) by numeric id in the module's
// resource table (the VLM_RESOURCE table of gdi.h that the module exports) and
// makes a device-dependent bitmap of it (gdi32.h): monochrome when the
// resource has 1 bit per pixel and a black and white colour table, otherwise
// of the display's depth. The bitmap is freed with DeleteObject.
// Failures: an unknown module ERROR_INVALID_HANDLE (a null module would name
// a built-in image, and this machine has none: ERROR_RESOURCE_NAME_NOT_FOUND);
// no bitmap resources ERROR_RESOURCE_TYPE_NOT_FOUND; no such id or a name
// given as text ERROR_RESOURCE_NAME_NOT_FOUND; a damaged resource
// ERROR_INVALID_DATA.
// Only IMAGE_BITMAP at its own size (cx = cy = 0) with LR_DEFAULTCOLOR is
// provided; other types and flags fail with ERROR_NOT_SUPPORTED.
#define RT_BITMAP 2
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
VLMPLAT_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
