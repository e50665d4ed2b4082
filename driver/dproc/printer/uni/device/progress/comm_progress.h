// The communication progress window: a small tool window with an animation
// and "Wait..." that stays up while device operations run. Starts and stops
// are counted: the first start shows it, the last stop takes it down. It
// lives on the caller's thread; the device calls block that thread, so no
// second thread spins to keep it drawn (the window system here is headless).
#pragma once

#include <vlmplat/windows.h>

inline constexpr DWORD kCommProgressAnimation = 11141;
inline constexpr int kCommProgressAnimationControl = 12345;

struct CommProgress {
  char signature[4];  // "VLWD" while the object is alive
  LPWSTR title;       // the printer name
  WCHAR message[351];
  DWORD animationId;
  HWND owner;
  HWND window;
  LONG count;
};

void CommProgress_Init(CommProgress* progress, HWND owner, LPCWSTR printerName);
// The first start opens the window (a failure to open still counts).
void CommProgress_Start(CommProgress* progress);
// The last stop closes the window and brings the owner forward; a stop
// without a start does nothing.
void CommProgress_Stop(CommProgress* progress);
// Closes the window whatever the count and frees the texts.
void CommProgress_Destroy(CommProgress* progress);
INT_PTR Prc_CommProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
