// An application's DIBs drawn on a printer DC of the rendering core, one
// page per input: each record is a StretchDIBits or SetDIBitsToDevice
// call with a fuzzed header, colour table, rectangles, raster operation and
// usage. The application hands over what its header promises (the header of
// biSize bytes and the colour table after it, the rows of bits the header's
// size implies) and nothing more, so a read past that is caught.
//
// Input: records of [kind u8][rop u8][usage u8][brush u8]
//   [x y w h sx sy sw sh: 8 x s16][start scan u16][lines u16]
//   [BITMAPINFOHEADER 40 bytes][colour table and bits: the rest of the record,
//   whose length is the u16 before it].
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spool/driver_package.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

constexpr DWORD kBitFields = 3;  // masked pixels, uncompressed rows

constexpr DWORD kRops[] = {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, MERGECOPY, MERGEPAINT, SRCERASE,
                           PATCOPY, PATPAINT, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS, 0x00B8074A, 0x00E20746};

// The bytes an application's bits hold for a header: `lines` whole rows (at
// most the header's) for the uncompressed formats, biSizeImage for the
// others; 0 when no application could hold them.
size_t BitsSize(const BITMAPINFOHEADER& h, uint64_t lines) {
  if (h.biCompression == BI_RGB || h.biCompression == kBitFields) {
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) || h.biBitCount == 0) return 0;
    const uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    const uint64_t bytes = stride * std::min(rows, lines);
    return bytes <= (uint64_t(1) << 22) ? size_t(bytes) : 0;
  }
  return h.biSizeImage <= (1u << 22) ? h.biSizeImage : 0;
}

// Pages of one document; the document ends (and its spooled bytes are
// dropped) after this many, so the spool stays small.
constexpr int kPagesPerDocument = 64;

struct Harness {
  HDC dc = nullptr;
  int job = 0;
  int pages = 0;
  Harness() {
    char folder[] = "/tmp/fuzz-printer-dib-root-XXXXXX";
    if (!mkdtemp(folder) || !VlmSetSystemRoot(folder)) return;
    const std::u16string driverDir = Wide(VLM_FUZZ_DRIVER_DIR);
    VlmPrinterSetup setup = {u"Fuzz", u"QX380-2 Series", u"IP_192.0.2.10", 0};
    if (!AddPrinterWithDriverPackage(setup, driverDir.c_str())) return;
    dc = CreateDCW(u"WINSPOOL", u"Fuzz", nullptr, nullptr);
  }
};

BOOL Discard(void*, const BYTE*, DWORD) { return TRUE; }

int16_t S16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  if (!h.dc) return 0;
  if (h.job <= 0) {
    DOCINFOW info{sizeof(DOCINFOW), u"fuzz", nullptr, u"RAW", 0};
    h.job = StartDocW(h.dc, &info);
    h.pages = 0;
    if (h.job <= 0) return 0;
  }
  if (StartPage(h.dc) > 0) {
    constexpr size_t kFixed = 4 + 16 + 4 + sizeof(BITMAPINFOHEADER) + 2;
    size_t pos = 0;
    for (int n = 0; pos + kFixed <= size && n < 8; ++n) {
      const uint8_t* r = data + pos;
      const uint8_t kind = r[0];
      const DWORD rop = kRops[r[1] % (sizeof kRops / sizeof kRops[0])];
      const UINT usage = r[2] % 3;
      HBRUSH brush = (r[3] & 1) ? CreateSolidBrush(RGB(r[3], 0x40, 0x80)) : nullptr;
      HGDIOBJ oldBrush = brush ? SelectObject(h.dc, brush) : nullptr;
      int v[8];
      for (int i = 0; i < 8; ++i) v[i] = S16(r + 4 + 2 * i);
      const UINT startScan = U16(r + 20), lines = U16(r + 22);
      BITMAPINFOHEADER header;
      std::memcpy(&header, r + 24, sizeof header);
      const size_t rest = U16(r + 24 + sizeof header);
      pos += kFixed;
      const size_t tail = std::min(rest, size - pos);
      // The header the application holds: biSize bytes (as many as it has),
      // then a full colour table.
      const size_t headerBytes = std::clamp<size_t>(header.biSize, sizeof header, 4096);
      std::vector<uint8_t> infoBytes(headerBytes + 256 * sizeof(RGBQUAD), 0);
      std::memcpy(infoBytes.data(), &header, sizeof header);
      const size_t table = std::min(tail, infoBytes.size() - headerBytes);
      if (table > 0) std::memcpy(infoBytes.data() + headerBytes, data + pos, table);
      // Exactly the bits it promises, from what the record has left; none
      // when it could hold none.
      const bool band = kind & 1;
      std::vector<uint8_t> bits(BitsSize(header, band ? lines : UINT64_MAX), 0);
      if (!bits.empty()) std::memcpy(bits.data(), data + pos + table, std::min(bits.size(), tail - table));
      pos += tail;
      const auto* bmi = reinterpret_cast<const BITMAPINFO*>(infoBytes.data());
      const void* b = bits.empty() ? nullptr : bits.data();
      if (kind & 0x80) {
        SetGraphicsMode(h.dc, GM_ADVANCED);
        const XFORM scale{float(1 + ((kind >> 1) & 3)), 0, 0, float(1 + ((kind >> 3) & 3)), float(v[0] & 0xFF), 0};
        SetWorldTransform(h.dc, &scale);
      }
      if (kind & 0x40) IntersectClipRect(h.dc, v[4], v[5], v[4] + v[6], v[5] + v[7]);
      if (band)
        SetDIBitsToDevice(h.dc, v[0], v[1], DWORD(uint16_t(v[2])), DWORD(uint16_t(v[3])), v[4], v[5], startScan, lines,
                          b, bmi, usage);
      else
        StretchDIBits(h.dc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], b, bmi, usage, rop);
      if (kind & 0xC0) {
        const XFORM identity{1, 0, 0, 1, 0, 0};
        SetWorldTransform(h.dc, &identity);
        SelectClipRgn(h.dc, nullptr);
      }
      if (brush) DeleteObject(SelectObject(h.dc, oldBrush));
    }
    EndPage(h.dc);
  }
  if (++h.pages >= kPagesPerDocument) {
    if (EndDoc(h.dc) > 0) VlmPrintJob(DWORD(h.job), Discard, nullptr);
    h.job = 0;
  }
  return 0;
}
