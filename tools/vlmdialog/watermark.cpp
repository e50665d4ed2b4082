// vlmdialog --watermark: the watermark preview control painted by the UI
// library for a document record of the built-in defaults changed by the -s
// settings, written as a picture.
#include "watermark.h"

#include <cstring>

#include "file_io.h"
#include "jobfile.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "sheetui/preview/watermark_drawing.h"

namespace {

constexpr int kPreviewControl = 1693;

struct Preview {
  WatermarkDrawing* drawing;
  const OEMDEV* oemdev;
};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const auto* p = reinterpret_cast<const Preview*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (item && p && item->CtlID == UINT(kPreviewControl)) {
      DrawWatermarkPreview(p->drawing, window, kPreviewControl, p->oemdev);
      return TRUE;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WatermarkPicture(const std::vector<std::string>& settings, SIZE size, const std::u16string& out) {
  static FullDMode record;
  std::memset(&record, 0, sizeof record);
  OemDevLoadBuiltInDefaults(record.oemdev);
  for (const std::string& text : settings) {
    vlmprint::Setting setting;
    std::string error;
    if (!vlmprint::ParseSettingArgument(text, &setting, &error) ||
        !vlmprint::ApplySetting(reinterpret_cast<BYTE*>(&record), kWireDModeSize, setting, &error)) {
      std::fprintf(stderr, "vlmdialog: %s\n", error.c_str());
      return 2;
    }
  }
  WatermarkDrawing* drawing = CreateWatermarkDrawing();
  if (!drawing) return 1;
  const OEMDEV& o = record.oemdev;
  WatermarkDrawing_SetPaper(drawing, o.nOrientation != DMORIENT_LANDSCAPE, o.sizPaper.cx, o.sizPaper.cy);
  CopyWatermarkDef(drawing, record.oemdev.WmkInfo);
  Preview preview{drawing, &record.oemdev};

  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = u"VlmWatermarkPreviewHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, size.cx + 20, size.cy + 20,
                              nullptr, nullptr, nullptr, nullptr);
  HWND control = host ? CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 10, 10, size.cx,
                                        size.cy, host, reinterpret_cast<HMENU>(INT_PTR(kPreviewControl)), nullptr,
                                        nullptr)
                        : nullptr;
  if (!control) {
    std::fprintf(stderr, "vlmdialog: the preview window cannot be made (%s)\n", toolio::SystemErrorText(GetLastError()).c_str());
    FreeWatermarkDrawing(drawing);
    return 1;
  }
  SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&preview));
  const bool ok = VlmSaveWindowPng(control, out.c_str()) != FALSE;
  const DWORD cause = GetLastError();
  DestroyWindow(host);
  FreeWatermarkDrawing(drawing);
  if (!ok) {
    std::fprintf(stderr, "vlmdialog: cannot write the picture: %s\n", toolio::SystemErrorText(cause).c_str());
    return 1;
  }
  return 0;
}
