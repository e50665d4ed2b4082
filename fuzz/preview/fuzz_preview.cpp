// Arbitrary bytes as the document record the preview pane paints: bit 0 of
// the first byte paints with the sample model's record (four-edge binding,
// driver booklets), else with no model at all; the second byte picks active
// paper-preview override slots, the next 18 x 8 bytes are their values, the
// rest lies over the OEMDEV. Each input is painted as the
// paper view and the quality view into a memory DC with the GDI record on;
// afterwards the OEMDEV must hold the bytes it held before.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet_host.h"
#include "startup/peer_steps.h"
#include "state/state.h"

namespace {

struct Harness {
  OwnSheetContext context{kSheetModeDocument};
  HDC dc = nullptr;
  DeviceDescription* model = nullptr;
  static std::u16string DriverFile(const char* name) {
    std::u16string path;
    for (char c : std::string(VLM_FUZZ_DRIVER_DIR) + "/" + name) path += char16_t(c);
    return path;
  }
  Harness() {
    SetImgResInst(LoadLibraryW(DriverFile("VLMDRVXR.DLL").c_str()));
    // The model record is read beside the dialog library.
    SetUiProcInst(reinterpret_cast<HINSTANCE>(LoadLibraryW(DriverFile("VLMDRVXS.DLL").c_str())));
    RunLocalisationPass();
    model = GetDeviceDescription();
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    SelectObject(dc, CreateCompatibleBitmap(screen, 261, 203));
    ReleaseDC(nullptr, screen);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  OEMDEV& d = h.context.sheet->working.oemdev;
  OemDevLoadBuiltInDefaults(d);
  UIWorkArea& work = h.context.sheet->work;
  std::memset(work.PaperView, 0, sizeof work.PaperView);
  SetDeviceDescription(size > 0 && (data[0] & 1) ? h.model : nullptr);
  const uint8_t mask = size > 1 ? data[1] : 0;
  size_t at = 2;
  for (int i = 0; i < 18 && at + 8 <= size; ++i, at += 8) {
    work.PaperView[i].active = (mask >> (i % 8)) & 1;
    std::memcpy(work.PaperView[i].value, data + at, 8);
  }
  if (at < size) std::memcpy(&d, data + at, std::min(size - at, sizeof d));
  OEMDEV before;
  std::memcpy(&before, &d, sizeof d);
  VlmGdiRecord(TRUE);
  const RECT item{0, 0, 261, 203};
  DrawPaperPreview(h.dc, &item, &h.context.page, FALSE);
  DrawQualityPreview(h.dc, &item, &h.context.page, FALSE);
  VlmGdiRecord(FALSE);
  VlmGdiRecordText(nullptr, 0);
  if (std::memcmp(&before, &d, sizeof d) != 0) std::abort();
  return 0;
}
