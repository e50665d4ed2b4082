// Plumbing shared by the window manager's files.
#pragma once

#include "base/internal.h"

#include <vlmplat/user.h>

namespace vlmplat {

constexpr HandleKind kIconKind = static_cast<HandleKind>(0x48);
constexpr HandleKind kMenuKind = static_cast<HandleKind>(0x49);

// LoadImageW for IMAGE_ICON (icons.cpp).
HANDLE LoadIconImage(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags);
// A menu from a menu template of `size` bytes (menus.cpp).
HMENU LoadMenuTemplate(const BYTE* data, DWORD size);
// Drops the window's system menu, if it has one.
void DestroySystemMenu(HWND window);
// Whether the window's system menu greys or disables Close.
bool SystemCloseDisabled(HWND window);

}  // namespace vlmplat
