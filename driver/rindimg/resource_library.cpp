// The image and string resource library holds data only: its compiled
// resources (resources.vrc, bitmaps.vrc) and an entry point that accepts
// every call.
#include <vlmplat/base.h>

VLM_EXPORT BOOL DllInitialize(HINSTANCE, DWORD, LPVOID) { return TRUE; }
