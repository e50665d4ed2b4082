// A test module: reports DllMain calls to the test executable and exports one
// function. Built twice, once with a DllMain that refuses to attach.
#include <vlmplat/windows.h>

#include <string>

#include "bitmap_resources.h"

extern "C" __attribute__((weak)) void VlmTestRecordEvent(const char* event);

static void Record(const std::string& event) {
  if (VlmTestRecordEvent) VlmTestRecordEvent(event.c_str());
}

VLM_EXPORT int TestModuleAdd(int a, int b) { return a + b; }

#if VLMTEST_ATTACH_RESULT
// The accepting module also carries a version resource and bitmap resources;
// the other has none.
VLM_VERSION_RESOURCE(2, 5, 1, 7, VFT_DLL);
VLMTEST_BITMAP_RESOURCE_TABLE;
#endif

VLM_EXPORT BOOL DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The module already knows itself while it attaches.
    bool self = VlmModuleFromAddress(reinterpret_cast<const void*>(&TestModuleAdd)) == inst;
    Record(std::string("attach") + (self ? "" : ":not-self"));
    return VLMTEST_ATTACH_RESULT;
  }
  if (reason == DLL_PROCESS_DETACH) Record("detach");
  return TRUE;
}
