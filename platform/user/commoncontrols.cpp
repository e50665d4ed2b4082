// Registration of the common control window classes. The calls are also
// recorded in the trace ("InitCommonControls", "InitCommonControlsEx 0x4000").
#include <vlmplat/commctrl.h>
#include <vlmplat/trace.h>

#include <cstdio>

#include "user/window.h"

void InitCommonControls() {
  VlmTraceAdd("InitCommonControls");
  vlmplat::user::RegisterCommonControlClasses(ICC_WIN95_CLASSES);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char event[48];
  std::snprintf(event, sizeof event, "InitCommonControlsEx 0x%X", init->dwICC);
  VlmTraceAdd(event);
  vlmplat::user::RegisterCommonControlClasses(init->dwICC);
  return TRUE;
}
