// A property page of 150 controls, laid out like the driver's busiest pages:
// group boxes, labels, drop-down lists, number fields with up-down buttons,
// check boxes, radio buttons, a trackbar, a list view and push buttons.
//   BM_OpenDestroy: makes the page from its template and destroys it;
//   BM_Picture:     paints the open page into 32-bit pixels;
//   BM_Memcpy:      one memcpy of the picture's bytes.
// Each of the first two reports x_memcpy, its time as a multiple of the memcpy.
#include <benchmark/benchmark.h>

#include <vlmplat/windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "testsupport/dlgtemplate.h"

namespace {

using vlmtest::DlgTemplate;

// Lays out a property page as template bytes, opens it under one host window, and times opening,
// painting and a plain copy of as many bytes as the picture has. The bytes, the host, the picture
// size and the best copy time are each made once, at first use, and then shared. They depend on
// each other in turn: the copy time needs the picture size, which needs an open page, which needs
// the template and the registered control classes.
std::vector<BYTE> PageTemplate() {
  DlgTemplate t(true, WS_CHILD | DS_CONTROL | WS_VISIBLE, 0, 0, 420, 300);
  t.Font(8, u"MS Shell Dlg");
  int id = 1000;
  for (int col = 0; col < 3; ++col) {
    // Columns start at 5, 143 and 281; the last box ends at 281 + 134 = 415, inside the page's
    // 420.
    SHORT x = SHORT(5 + col * 138);
    t.Item(vlmtest::kButton, id++, u"Settings", BS_GROUPBOX | WS_VISIBLE, x, 5, 134, 225);
    for (int row = 0; row < 13; ++row) {
      SHORT y = SHORT(16 + row * 16);
      t.Item(vlmtest::kStatic, id++, u"Option name:", SS_LEFT | WS_VISIBLE, SHORT(x + 6), SHORT(y + 2), 50, 8);
      // Rows 0, 3, 6, 9 and 12 get four controls and the other eight get three, so a column has 5
      // * 4 + 8 * 3 + 1 box = 45.
      if (row % 3 == 0) {
        t.Item(vlmtest::kEdit, id++, u"100", ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP, SHORT(x + 58), y, 40, 12);
        // UDS_AUTOBUDDY pairs the up-down with the control just before it, so this item must
        // directly follow its edit field. It then takes its place from that field, hence the zero
        // rectangle.
        t.Item(u"msctls_updown32", id++, u"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | WS_VISIBLE, 0, 0, 0, 0);
      } else {
        // The height of 80 includes the dropped list, not just the closed field.
        t.Item(vlmtest::kComboBox, id++, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, SHORT(x + 58), y,
               42, 80);
      }
      t.Item(vlmtest::kButton, id++, u"On", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, SHORT(x + 102), SHORT(y + 2), 28, 9);
    }
  }
  // WS_GROUP on the first button alone makes the eight one group, in which checking one clears the
  // others.
  for (int i = 0; i < 8; ++i)
    t.Item(vlmtest::kButton, id++, u"Choice", BS_AUTORADIOBUTTON | WS_VISIBLE | (i == 0 ? WS_GROUP : 0),
           SHORT(5 + i * 52), 235, 48, 10);
  t.Item(u"msctls_trackbar32", id++, u"", WS_VISIBLE | TBS_AUTOTICKS, 5, 250, 200, 20);
  t.Item(u"SysListView32", id++, u"", WS_VISIBLE | WS_BORDER | LVS_REPORT, 210, 248, 150, 45);
  for (int i = 0; i < 2; ++i)
    t.Item(vlmtest::kButton, id++, i ? u"Restore" : u"Details...", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
           SHORT(365), SHORT(250 + i * 20), 50, 14);
  return t.Build();
}

const std::vector<BYTE>& Bytes() {
  static const std::vector<BYTE> b = [] {
    // The up-down, trackbar and list view classes must be registered before a template naming them
    // is opened.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    return PageTemplate();
  }();
  return b;
}

// The sheet a page sits in.
HWND Host() {
  static HWND host = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 700, 520, nullptr, nullptr,
                                     nullptr, nullptr);
  return host;
}

// The caller owns the returned window and must destroy it.
HWND Open() {
  const auto& b = Bytes();
  return VlmCreateDialogFromBytes(nullptr, b.data(), DWORD(b.size()), Host(), nullptr, 0);
}

int CountControls(HWND page) {
  int n = 0;
  // Walks direct children only, so windows inside a control are not counted.
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

SIZE PictureSize() {
  static const SIZE s = [] {
    HWND page = Open();
    SIZE size{};
    // Passes no buffer, as only the size is wanted here.
    VlmPaintWindowPixels(page, nullptr, 0, &size);
    DestroyWindow(page);
    return size;
  }();
  return s;
}

double MemcpySeconds() {
  static const double best = [] {
    SIZE s = PictureSize();
    std::vector<BYTE> a(size_t(s.cx) * size_t(s.cy) * 4, 1), b(a.size());
    double t = 1e9;
    // Keeps the shortest of 50 copies, the one least disturbed by other load; the high start value
    // gives way to the first.
    for (int k = 0; k < 50; ++k) {
      auto start = std::chrono::steady_clock::now();
      std::memcpy(b.data(), a.data(), a.size());
      benchmark::DoNotOptimize(b.data());
      t = std::min(t, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return t;
  }();
  return best;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenDestroy(benchmark::State& state) {
  int controls = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    HWND page = Open();
    controls = CountControls(page);
    DestroyWindow(page);
  }
  // Taken before MemcpySeconds is called, whose first use runs 50 copies that must not count here.
  double per = Seconds(start) / double(state.iterations());
  state.counters["controls"] = controls;
  state.counters["x_memcpy"] = per / MemcpySeconds();
}

void BM_Picture(benchmark::State& state) {
  HWND page = Open();
  // Size, buffer and page are ready before the clock starts, so the loop holds painting alone.
  SIZE s = PictureSize();
  std::vector<BYTE> pixels(size_t(s.cx) * size_t(s.cy) * 4);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    VlmPaintWindowPixels(page, pixels.data(), DWORD(pixels.size()), &s);
    benchmark::DoNotOptimize(pixels.data());
  }
  double per = Seconds(start) / double(state.iterations());
  DestroyWindow(page);
  state.counters["width"] = s.cx;
  state.counters["height"] = s.cy;
  state.counters["x_memcpy"] = per / MemcpySeconds();
}

void BM_Memcpy(benchmark::State& state) {
  SIZE s = PictureSize();
  std::vector<BYTE> a(size_t(s.cx) * size_t(s.cy) * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  // Adds a bytes-per-second figure to the report.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

}  // namespace

BENCHMARK(BM_OpenDestroy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
