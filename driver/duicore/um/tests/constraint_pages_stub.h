// The stand-in pages' constraint behaviour (constraint_pages_stub.cpp).
#pragma once

#include <vlmplat/windows.h>

// Handles what a page does around the constraint engine; TRUE when the
// message needs no further handling.
BOOL ConstraintStubPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
