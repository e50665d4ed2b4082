// Arbitrary bytes as a DLGTEMPLATE or DLGTEMPLATEEX: the parser must stay
// inside the bytes whatever the counts and strings say, and a template it
// accepts must make a dialog (with any of the controls it names) that can be
// painted and destroyed again.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)once;
  char text[512];
  if (VlmDescribeDialogTemplate(data, DWORD(size), text, sizeof text) == 0) return 0;
  HWND dialog = VlmCreateDialogFromBytes(nullptr, data, DWORD(size), nullptr, nullptr, 0);
  if (dialog) {
    // Pictures of dialogs of a sensible size: every control paints.
    RECT r;
    GetWindowRect(dialog, &r);
    SIZE s{};
    if (r.right - r.left <= 800 && r.bottom - r.top <= 600) VlmPaintWindowPixels(dialog, nullptr, 0, &s);
    DestroyWindow(dialog);
  }
  VlmDrainMessages(0);
  return 0;
}
