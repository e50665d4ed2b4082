// The preview pane of the Basics page (261 x 203 pixels):
//   BM_PaintPreview: one paint of the paper view, 4-up with borders, staples,
//                    a punch strip and the duplex corner;
//   BM_BitBlt:       one BitBlt of the pane's size.
// BM_PaintPreview reports x_bitblt, its time as a multiple of the blit
// measured in the same run.
#include <benchmark/benchmark.h>

#include <vlmplat/windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet_host.h"
#include "state/state.h"

namespace {

constexpr int kWidth = 261, kHeight = 203;

struct Pane {
  OwnSheetContext context{kSheetModeDocument};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bits = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HDC source = CreateCompatibleDC(screen);
  HBITMAP sourceBits = CreateCompatibleBitmap(screen, kWidth, kHeight);

  Pane() {
    std::u16string dir;
    for (char c : std::string(VLM_BENCH_DRIVER_DIR) + "/VLMDRVXR.DLL") dir += char16_t(c);
    SetImgResInst(LoadLibraryW(dir.c_str()));
    OEMDEV& d = context.sheet->working.oemdev;
    OemDevLoadBuiltInDefaults(d);
    d.nColorMode = 0;
    d.bNup = 1, d.nNup = 2, d.nPageLayout = 4, d.bNupBorder_ui = 1;
    d.nBinding = 15, d.bStaple = 1, d.nStapleMode = 1, d.bPunch = 1, d.nPunchNum = 1, d.nDuplex = 2;
    SelectObject(dc, bits);
    SelectObject(source, sourceBits);
  }
  void Paint() {
    const RECT item{0, 0, kWidth, kHeight};
    DrawPaperPreview(dc, &item, &context.page, FALSE);
  }
  void Blit() { BitBlt(dc, 0, 0, kWidth, kHeight, source, 0, 0, SRCCOPY); }
};

Pane& ThePane() {
  static Pane pane;
  return pane;
}

double BlitSeconds() {
  Pane& p = ThePane();
  const int n = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) p.Blit();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

void BM_PaintPreview(benchmark::State& state) {
  Pane& p = ThePane();
  const double blit = BlitSeconds();
  const auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    p.Paint();
    ++n;
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
  state.counters["ms"] = each * 1000.0;
  state.counters["x_bitblt"] = each / blit;
}
BENCHMARK(BM_PaintPreview)->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& state) {
  Pane& p = ThePane();
  for (auto _ : state) p.Blit();
}
BENCHMARK(BM_BitBlt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
