// The band surface, the band layout and the work buffers (DrvEnableSurface,
// DrvDisableSurface).
#include <cstring>

#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "hooks/hooks.h"
#include "intake/intake.h"
#include "text/device_fonts.h"
#include "exports/export_guard.h"

namespace {

constexpr DWORD kBuffer7 = 65536, kBuffer8 = 65536, kBuffer9 = 262144;
constexpr DWORD kOutputReserve = 1024;
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS |
                                HOOK_STRETCHBLTROP | HOOK_GRADIENTFILL;
static_assert(kSurfaceHooks == 0x225FB);

DWORD CeilDiv(DWORD v, DWORD n) { return n == 0 ? v : (v + n - 1) / n; }
DWORD RoundBand(DWORD v, DWORD n, DWORD m) { return m * CeilDiv(CeilDiv(v, n), m); }

// 256 halftone patterns of 32 bytes from the threshold matrix.
void FillHalftonePatterns(BYTE* out, const BYTE* t) {
  for (int g = 0; g < 256; ++g) {
    WORD* pattern = reinterpret_cast<WORD*>(out + g * 32);
    for (int i = 0; i < 8; ++i) {
      BYTE row = 0;
      for (int j = 0; j < 8; ++j)
        if (g >= t[i * 8 + j]) row |= static_cast<BYTE>(0x80 >> j);
      const WORD w = static_cast<WORD>(row * 257);
      std::memcpy(&pattern[i], &w, 2);
      std::memcpy(&pattern[i + 8], &w, 2);
    }
  }
}

void FreeWorkBuffers(CorePDEV* p) {
  GlobalFree(p->native.workBlock);
  p->native.workBlock = p->native.halftoneA = p->native.halftoneB = p->native.buffer9 = p->native.outputBlock = nullptr;
}

bool Core_AllocWorkBuffers(CorePDEV* p) {
  const DWORD outSize = RoundBand(p->outCapacity + kOutputReserve, 1, 65536);
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, kBuffer7 + kBuffer8 + kBuffer9 + outSize));
  if (block == nullptr) return false;
  p->native.workBlock = block;
  p->native.halftoneA = block;
  p->native.halftoneB = block + kBuffer7;
  p->native.buffer9 = block + kBuffer7 + kBuffer8;
  p->native.outputBlock = block + kBuffer7 + kBuffer8 + kBuffer9;
  Out_Init(&p->native.out, p->native.outputBlock + kOutputReserve, p->outCapacity, CorePrinter(p), &p->jobState,
           &p->suppress, &p->native.outputError);
  FillHalftonePatterns(p->native.halftoneA, p->paletteInUse);
  FillHalftonePatterns(p->native.halftoneB, p->paletteInUse);
  return true;
}

}  // namespace

void Core_SetBandLayout(CorePDEV* p, DWORD bands) {
  const DWORD W = p->geometryBand[kGeoPrintWDots] > 0 ? static_cast<DWORD>(p->geometryBand[kGeoPrintWDots]) : 0;
  const DWORD H = p->geometryBand[kGeoPrintLDots] > 0 ? static_cast<DWORD>(p->geometryBand[kGeoPrintLDots]) : 0;
  const BandLayout& lay = p->bandLayout;
  const bool horizontal = (lay.mode & 1) != 0;
  const DWORD a = bands == 0 ? 1 : bands;
  DWORD bw, bh, rowBytes, count;
  if (horizontal) {
    bw = W;
    bh = RoundBand(H, a, lay.alignY);
    rowBytes = RoundBand(3 * W, 1, lay.alignX);
    count = bh == 0 ? 1 : CeilDiv(H, bh);
  } else {
    rowBytes = RoundBand(3 * W, a, lay.alignX);
    bw = rowBytes / 3;
    bh = RoundBand(H, 1, lay.alignY);
    count = bw == 0 ? 1 : CeilDiv(W, bw);
  }
  if (count < 1) count = 1;
  if (count > kMaxBands) count = kMaxBands;
  DWORD* pr = p->pageRecord;
  const DWORD record[15] = {bw, bh, rowBytes, 0, 0, rowBytes / 3, bh, 0, 0,
                            horizontal ? W : bw * count, horizontal ? bh * count : H, W, H, rowBytes, 0};
  std::memcpy(pr, record, sizeof record);
  std::memset(p->bands, 0, sizeof p->bands);
  const bool forward = horizontal ? lay.mode == 17 : lay.mode == 18;
  DWORD pos = 0;
  for (DWORD k = 0; k < count; ++k) {
    BandEntry& b = p->bands[forward ? k : count - 1 - k];
    const DWORD extent = horizontal ? bh : bw;
    const DWORD total = horizontal ? H : W;
    const DWORD size = k + 1 == count ? (total > pos ? total - pos : 0) : extent;
    b.left = horizontal ? 0 : pos;
    b.top = horizontal ? pos : 0;
    b.width = horizontal ? W : size;
    b.height = horizontal ? size : H;
    b.alignedWidth = horizontal ? W : bw;
    b.alignedHeight = horizontal ? bh : H;
    b.rowBytes = rowBytes;
    b.flags = 1;
    pos += extent;
  }
  p->bandCount = count;
  p->currentBand = 0;
}

// Tries one band count after another until a surface of the band size can be made.
HSURF Core_CreateBandSurface(CorePDEV* p) {
  const DWORD first = p->bandLayout.firstTry < 1 ? 1 : p->bandLayout.firstTry;
  const DWORD last = p->bandLayout.maximum > kMaxBands ? kMaxBands : p->bandLayout.maximum;
  HSURF surface = nullptr;
  for (DWORD a = first; a <= last && surface == nullptr; ++a) {
    Core_SetBandLayout(p, a);
    SIZEL size{static_cast<LONG>(p->pageRecord[0]), static_cast<LONG>(p->pageRecord[1])};
    if (size.cx < 1) size.cx = 1;
    if (size.cy < 1) size.cy = 1;
    surface = p->captureMode == 1 ? reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, 0, nullptr))
                                  : EngCreateDeviceSurface(nullptr, size, BMF_24BPP);
    if (surface == nullptr) continue;
    if (!EngAssociateSurface(surface, CoreHandle<HDEV>(p->hDev), kSurfaceHooks)) {
      EngDeleteSurface(surface);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    p->banding = 0;
    if (!(a == 1 && (p->bandLayout.flags & 1) == 0)) {
      if (!EngMarkBandingSurface(surface)) {
        EngDeleteSurface(surface);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      p->banding = 1;
    }
  }
  if (surface == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return surface;
}

VLM_EXPORT HSURF DrvEnableSurface(DHPDEV dhpdev) try {
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HSURF surface = Core_CreateBandSurface(p);
  if (surface == nullptr) return nullptr;
  if (!Core_AllocWorkBuffers(p)) {
    EngDeleteSurface(surface);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  p->hSurface = CoreHandleValue(surface);
  if (!Job_ApplySettings(p, &p->job, kSettingsSurfaceEnable) || !Font_SetupDeviceFonts(p, &p->job, 5)) {
    EngDeleteSurface(surface);
    p->hSurface = 0;
    FreeWorkBuffers(p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return surface;
} catch (...) {
  return ExportFailure(HSURF{});
}

VLM_EXPORT void DrvDisableSurface(DHPDEV dhpdev) try {
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  if (p->hSurface != 0) EngDeleteSurface(CoreHandle<HSURF>(p->hSurface));
  p->hSurface = 0;
  Out_FlushToSpooler(&p->native.out);
  FreeWorkBuffers(p);
  std::memset(&p->native.out, 0, sizeof p->native.out);
  // The device-font summary's block list: each block's second word links the next.
  while (p->native.fontBlocks != nullptr) {
    void* next = static_cast<void**>(p->native.fontBlocks)[1];
    GlobalFree(p->native.fontBlocks);
    p->native.fontBlocks = next;
  }
  p->fontBlockCount = 0;
  Page_FreePaintedRects(p);
  Job_ApplySettings(p, &p->job, kSettingsSurfaceDisable);
  Font_SetupDeviceFonts(p, &p->job, 6);
} catch (...) {
  ExportFailure();
}
