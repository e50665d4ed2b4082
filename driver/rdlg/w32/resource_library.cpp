// The dialog-template resource library holds data only: its compiled
// resources (dialogs/*.dlg, resources.vrc) and an entry point that accepts
// every call.
#include <vlmplat/base.h>

VLM_EXPORT BOOL DllInitialize(HINSTANCE, DWORD, LPVOID) { return TRUE; }
