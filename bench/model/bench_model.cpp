// How long a library's start-up spends building the model record from
// VLMDRVXD.VPD, measured against the reference of reading the same file into
// memory once (open, read whole, close). The build benchmark reports the
// ratio of the two as the counter "x_plain_read".
#include "datafile/datafile.h"
#include "model/device_description.h"

#include <benchmark/benchmark.h>
#include <vlmplat/base.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kModelPath = VLM_BENCH_DRIVER_DIR "/VLMDRVXD.VPD";

std::u16string WidePath() {
  std::u16string wide;
  for (const char* p = kModelPath; *p != 0; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return wide;
}

// The reference: the file's bytes into memory with plain stdio.
size_t PlainRead() {
  FILE* f = std::fopen(kModelPath, "rb");
  if (f == nullptr) return 0;
  std::vector<char> bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes.size();
}

void BuildRecord(const std::u16string& path) {
  DataFile* file = DataFile_OpenW(path.c_str());
  DeviceDescription* d = CreateDeviceDescription(file, ModelReader::UiLibrary);
  if (file != nullptr) DataFile_Close(file);
  benchmark::DoNotOptimize(d);
  DestroyDeviceDescription(d);
}

double SecondsPerCall(void (*work)(), int calls) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

void BM_PlainRead(benchmark::State& state) {
  if (PlainRead() == 0) {
    state.SkipWithError("the sample model is not built");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead());
}
BENCHMARK(BM_PlainRead);

void BM_CreateDeviceDescription(benchmark::State& state) {
  const std::u16string path = WidePath();
  if (PlainRead() == 0) {
    state.SkipWithError("the sample model is not built");
    return;
  }
  for (auto _ : state) BuildRecord(path);
  // The reference measured in the same run, so the ratio does not depend on the machine.
  static const std::u16string staticPath = path;
  // The two in turn, A B B A ..., so a change in the machine's load falls on both.
  double build = 0, read = 0;
  for (int round = 0; round < 100; ++round) {
    if (round % 2 == 0) build += SecondsPerCall([] { BuildRecord(staticPath); }, 2);
    read += SecondsPerCall([] { benchmark::DoNotOptimize(PlainRead()); }, 2);
    if (round % 2 == 1) build += SecondsPerCall([] { BuildRecord(staticPath); }, 2);
  }
  state.counters["x_plain_read"] = read > 0 ? build / read : 0;
}
BENCHMARK(BM_CreateDeviceDescription);

}  // namespace

BENCHMARK_MAIN();
