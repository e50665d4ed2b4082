// Registration of the common control window classes: nothing to register on
// a machine without windows; the calls are recorded.
#include <vlmplat/trace.h>
#include <vlmplat/user.h>

#include <cstdio>

void InitCommonControls() { VlmTraceAdd("InitCommonControls"); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char event[48];
  std::snprintf(event, sizeof event, "InitCommonControlsEx 0x%X", init->dwICC);
  VlmTraceAdd(event);
  return TRUE;
}
