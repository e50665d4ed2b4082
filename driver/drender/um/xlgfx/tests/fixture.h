// A graphics context on a capturing writer, and hex helpers.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "xlgfx/xlgfx.h"

namespace xlgfxtest {

struct Rig {
  std::vector<BYTE> bytes;
  XLWriter w{};
  XLGfx g{};
  DWORD marks = 0;
  DWORD ui = 0;

  explicit Rig(GfxJobFacts job = GfxJobFacts{2, TRUE, FALSE, 0, 1, 0}, WORD dpi = 600) {
    // The sink pointer is this object, and g is given the addresses of w, marks and ui, so a Rig
    // must stay where it was built; a copy would still point into the old one.
    w = XLWriter{Capture, this, dpi, dpi, 0, 0, [](void* s) { Gfx_ForgetState(&static_cast<Rig*>(s)->g); }};
    Gfx_Init(&g, &w, job, &marks, &ui);
  }
  ~Rig() { Gfx_Release(&g); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  static BOOL Capture(void* sink, const BYTE* b, DWORD n) {
    auto* r = static_cast<Rig*>(sink);
    r->bytes.insert(r->bytes.end(), b, b + n);
    return TRUE;
  }
  // The bytes written since the last call, as hex.
  std::string Take() {
    // Two digits and a space per byte, less the last space; an empty result means nothing was
    // written since the buffer was last cleared.
    std::string s;
    char x[4];
    for (BYTE v : bytes) {
      std::snprintf(x, sizeof x, "%02X ", v);
      s += x;
    }
    if (!s.empty()) s.pop_back();
    bytes.clear();
    return s;
  }
};

inline GfxJobFacts GreyJob() { return GfxJobFacts{1, TRUE, FALSE, 0, 1, 0}; }
inline GfxJobFacts ColourJob() { return GfxJobFacts{2, TRUE, FALSE, 0, 1, 0}; }

}  // namespace xlgfxtest
