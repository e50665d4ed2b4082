// A test module: reports DllMain calls to the test executable and exports one
// function. Built twice, once with a DllMain that refuses to attach.
#include <vlmplat/windows.h>

#include <cstring>
#include <string>

#include "bitmap_resources.h"

extern "C" __attribute__((weak)) void VlmTestRecordEvent(const char* event);

static void Record(const std::string& event) {
  if (VlmTestRecordEvent) VlmTestRecordEvent(event.c_str());
}

VLM_EXPORT int TestModuleAdd(int a, int b) { return a + b; }

// As a printer driver's configuration library: a few capabilities, the
// stapler's from the printer's data "Stapler" (none while it is missing).
VLM_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR, WORD index, void* output, DEVMODEW*) {
  static const char16_t kPapers[2][64] = {u"A4", u"Letter"};
  static const LONG kResolutions[] = {600, 600, 1200, 600};
  switch (index) {
    case DC_COLLATE: return 1;
    case DC_DUPLEX: return 0;
    case DC_COPIES: return 999;
    case DC_ORIENTATION: return 90;
    case DC_PRINTRATEUNIT: return 3;
    case DC_PAPERNAMES:
      if (output) std::memcpy(output, kPapers, sizeof kPapers);
      return 2;
    case DC_ENUMRESOLUTIONS:
      if (output) std::memcpy(output, kResolutions, sizeof kResolutions);
      return 2;
    case DC_STAPLE: {
      DWORD value = 0, type = 0, needed = 0;
      WCHAR name[] = u"Stapler";
      if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS)
        return DWORD(-1);
      return value;
    }
    default: return DWORD(-1);
  }
}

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
