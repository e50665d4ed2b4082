// Messages between windows. The machine has no desktop and no top-level
// window: a broadcast is delivered to nobody and only recorded.
#include <vlmplat/trace.h>
#include <vlmplat/user.h>

#include <cstdio>

#include "base/internal.h"

using namespace vlmplat;

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM, LPARAM lParam, UINT, UINT, ULONG_PTR* result) {
  if (result) *result = 0;
  if (window != HWND_BROADCAST) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::string event = "SendMessageTimeout ";
  if (message == WM_DEVMODECHANGE) {
    event += "WM_DEVMODECHANGE";
    if (lParam) event += " " + ToUtf8(reinterpret_cast<LPCWSTR>(lParam));
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", message);
    event += number;
  }
  VlmTraceAdd(event.c_str());
  return TRUE;
}
