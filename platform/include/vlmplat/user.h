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
// Bitmaps are provided at their own size (cx = cy = 0) with LR_DEFAULTCOLOR;
// other bitmap flags fail with ERROR_NOT_SUPPORTED. Icons: below.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#define LR_DEFAULTSIZE 0x00000040
VLMPLAT_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// LoadBitmapW(instance, name) is LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR).
VLMPLAT_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

// ---- icons -----------------------------------------------------------------------
// LoadImageW(IMAGE_ICON) reads an icon group (RT_GROUP_ICON) and takes the
// image (RT_ICON) nearest to cx x cy (0: 32 x 32), the deepest of equals,
// scaled to cx x cy; a size of 0 keeps the image's own size unless
// LR_DEFAULTSIZE asks for 32 x 32. Flags: LR_DEFAULTSIZE and LR_SHARED (the
// same handle for every load of the same icon; DestroyIcon then keeps it).
// LoadIconW is LoadImageW(IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED).
// A null instance names a system icon (IDI_*). Failures as for bitmaps; a
// damaged group or image ERROR_INVALID_DATA. GetIconInfo hands out a colour
// bitmap (32 bits) and a monochrome mask (1 where the background shows) that
// the caller deletes.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_ERROR IDI_HAND
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_INFORMATION IDI_ASTERISK
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
VLMPLAT_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
VLMPLAT_API BOOL DestroyIcon(HICON icon);
VLMPLAT_API BOOL GetIconInfo(HICON icon, ICONINFO* info);

// ---- strings ----------------------------------------------------------------------
// LoadStringW copies string `id` of the module's string table (RT_STRING
// blocks) into `buffer`, cut to bufferMax - 1 units and terminated, and
// returns the units copied; bufferMax 0 stores a read-only pointer to the
// (unterminated) text in *(LPWSTR*)buffer and returns its length. A missing
// block or an empty string gives 0 with ERROR_RESOURCE_NAME_NOT_FOUND (other
// lookup failures as FindResourceW); a damaged block ERROR_INVALID_DATA; a
// null buffer ERROR_INVALID_PARAMETER.
VLMPLAT_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// ---- menus --------------------------------------------------------------------------
// LoadMenuW reads a menu template (RT_MENU, version 0) into a menu; popups
// become menus of their own (GetSubMenu), destroyed with their parent. A
// damaged template gives null with ERROR_INVALID_DATA; lookup failures as
// FindResourceW. An item without text or command is a separator.
#define MF_BYCOMMAND 0x00000000
#define MF_BYPOSITION 0x00000400
#define MF_STRING 0x00000000
#define MF_POPUP 0x00000010
#define MF_END 0x00000080
#define MF_SEPARATOR 0x00000800
#define MF_ENABLED 0x00000000
#define MF_GRAYED 0x00000001
#define MF_DISABLED 0x00000002
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_TYPE 0x00000010
#define MIIM_STRING 0x00000040
#define MIIM_FTYPE 0x00000100
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
// 48 bytes on 32-bit Windows; here the handles and pointers are 8 bytes.
struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
VLMPLAT_API HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
VLMPLAT_API HMENU LoadMenuIndirectW(const void* menuTemplate);
VLMPLAT_API BOOL DestroyMenu(HMENU menu);
// -1 with ERROR_INVALID_MENU_HANDLE for an unknown menu.
VLMPLAT_API int GetMenuItemCount(HMENU menu);
// The popup at a position; null for a command item or a position past the end.
VLMPLAT_API HMENU GetSubMenu(HMENU menu, int position);
// The command at a position; 0xFFFFFFFF for a popup or a position past the end.
VLMPLAT_API UINT GetMenuItemID(HMENU menu, int position);
// MF_* flags of an item (a popup: its item count in bits 8..15); 0xFFFFFFFF when not found.
VLMPLAT_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
VLMPLAT_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int bufferMax, UINT flags);
// MIIM_STRING, MIIM_FTYPE, MIIM_TYPE and MIIM_ID are applied; cbSize must be sizeof(MENUITEMINFOW).
VLMPLAT_API BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
// DeleteMenu destroys a popup item's menu; RemoveMenu keeps it.
VLMPLAT_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
VLMPLAT_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// The window's system menu (Restore, Move, Size, Minimize, Maximize, a
// separator and Close), made on first use and destroyed with the window;
// `revert` puts the standard menu back and returns null.
VLMPLAT_API HMENU GetSystemMenu(HWND window, BOOL revert);
// Sets MF_GRAYED / MF_DISABLED of an item; the item's previous state, or
// 0xFFFFFFFF when it does not exist. A greyed or disabled Close item of a
// system menu keeps SC_CLOSE from closing the window.
VLMPLAT_API DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable);
// A shortcut menu: the host's queued choice (VlmQueueMenuAnswer) when it is
// an enabled command of the menu or of its popups, else none, as when the
// user clicks outside. With TPM_RETURNCMD the command is returned (0: none);
// otherwise it is posted to the owner as WM_COMMAND and the call returns TRUE.
#define TPM_LEFTALIGN 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
VLMPLAT_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
