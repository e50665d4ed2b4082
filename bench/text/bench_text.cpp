// The cost of text on the page: 60 lines of 80 characters in a TrueType face
// that the driver downloads as outlines, printed as a job of one page through
// vlmprint's host. The empty page of the same run is the time reference; the
// same text drawn by the engine into a 1-bit picture of the page at 600 dpi
// and sent as an image (compressed as the driver compresses images) is the
// size reference. The counters give both ratios.
#include <benchmark/benchmark.h>
#include <vlmplat/gdifont.h>
#include <vlmplat/windows.h>

#include <map>
#include <string>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

namespace {

constexpr int kLines = 60, kColumns = 80;
constexpr LONG kLeft = 300, kTop = 400, kPitch = 110;
constexpr LONG kPageWidth = 4960, kPageHeight = 7016;  // A4 at 600 dpi
const char16_t kFace[] = u"DejaVu Sans";

// Line `i` of the page: printable ASCII, shifted by one character per line.
std::string Line(int i) {
  std::string s;
  for (int c = 0; c < kColumns; ++c) s.push_back(char(' ' + 1 + (i + c) % 94));
  return s;
}

// The page at an em of `size` pixels (83: 10 points at 600 dpi).
std::string TextJob(LONG size) {
  std::string job = "document Bench\npage\nfont \"DejaVu Sans\" " + std::to_string(size) + "\n";
  for (int i = 0; i < kLines; ++i)
    job += "text " + std::to_string(kLeft) + " " + std::to_string(kTop + i * kPitch) + " " + Line(i) + "\n";
  return job;
}

// The same text as the engine draws it, in a 1-bit picture of the page.
bool TextPicture(LONG size, vlmprint::JobImage* image) {
  SIZEL page{kPageWidth, kPageHeight};
  HBITMAP bitmap = EngCreateBitmap(page, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
  if (!so) return false;
  RECTL all{0, 0, kPageWidth, kPageHeight};
  EngEraseSurface(so, &all, 1);
  VLM_FONTOBJ_DESC desc{0, FO_TYPE_TRUETYPE, 1, nullptr, XFORML{1, 0, 0, 1, 0, 0}, kFace, FALSE, FALSE};
  FONTOBJ* probe = VlmCreateFontObject(&desc);
  const FLOAT k = probe ? FLOAT(size) / FONTOBJ_pifi(probe)->fwdUnitsPerEm : 0;
  VlmDeleteFontObject(probe);
  desc.xform = XFORML{k, 0, 0, k, 0, 0};
  FONTOBJ* font = VlmCreateFontObject(&desc);
  BRUSHOBJ* ink = VlmCreateSolidBrush(0, 0x000000);
  bool ok = font && ink;
  for (int i = 0; ok && i < kLines; ++i) {
    const std::string line = Line(i);
    std::u16string text(line.begin(), line.end());
    STROBJ* run = VlmCreateStrObj(font, reinterpret_cast<const WCHAR*>(text.c_str()), ULONG(text.size()),
                                  POINTL{kLeft, kTop + i * kPitch}, 1252);
    ok = run && EngTextOut(so, run, font, nullptr, nullptr, nullptr, ink, nullptr, nullptr, R2_COPYPEN);
    VlmDeleteStrObj(run);
  }
  if (ok) {
    image->format = BMF_1BPP;
    image->width = kPageWidth;
    image->height = kPageHeight;
    image->stride = so->lDelta;
    image->bits.assign(static_cast<const BYTE*>(so->pvBits),
                       static_cast<const BYTE*>(so->pvBits) + size_t(so->lDelta) * kPageHeight);
    image->palette = {0x000000, 0xFFFFFF};
  }
  VlmDeleteBrush(ink);
  VlmDeleteFontObject(font);
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  return ok;
}

std::map<std::string, double>& Bytes() {
  static std::map<std::string, double> bytes;
  return bytes;
}

void PrintPage(benchmark::State& state, const std::string& name, const std::string& text, LONG picture) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-text", &options)) return;
  std::string error;
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text, &job, &error) || (picture && (job.images.size() != 1 || !TextPicture(picture, &job.images[0])))) {
    state.SkipWithError(error.empty() ? "the picture of the text could not be drawn" : error.c_str());
    return;
  }
  vlmprint::JobResult result;
  if (!vlmbench::PrintEachIteration(state, options, job, &result)) return;
  const size_t bytes = result.bytes.size();
  Bytes()[name] = double(bytes);
  state.counters["job_bytes"] = benchmark::Counter(double(bytes));
  // The page's own bytes, without the job's fixed frame (the empty page's).
  if (Bytes().count("empty") && name != "empty")
    state.counters["page_bytes"] = benchmark::Counter(double(bytes) - Bytes()["empty"]);
  const std::string textPage = "text" + std::to_string(picture);
  if (picture && Bytes().count(textPage) && Bytes().count("empty"))
    state.counters["text_to_picture_bytes"] =
        benchmark::Counter((Bytes()[textPage] - Bytes()["empty"]) / (double(bytes) - Bytes()["empty"]));
}

void EmptyPage(benchmark::State& state) { PrintPage(state, "empty", "document Bench\npage\n", 0); }
void TextPage(benchmark::State& state) {
  PrintPage(state, "text" + std::to_string(state.range(0)), TextJob(LONG(state.range(0))), 0);
}
void TextAsPicture(benchmark::State& state) {
  PrintPage(state, "picture" + std::to_string(state.range(0)),
            "document Bench\nimage page page.png\npage\ncopybits page 0 0\n", LONG(state.range(0)));
}

}  // namespace

// Em heights of 8 and 10 points at 600 dpi.
BENCHMARK(EmptyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(TextPage)->Arg(66)->Arg(83)->Unit(benchmark::kMillisecond);
BENCHMARK(TextAsPicture)->Arg(66)->Arg(83)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
