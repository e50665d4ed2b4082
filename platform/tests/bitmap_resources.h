// Bitmap resources of the test module VLMTESTOK.DLL, shared with the tests
// that check what LoadImageW makes of them: packed DIBs laid out as Windows
// stores bitmap resources.
#pragma once

#include <vlmplat/windows.h>

namespace vlmtest {

#pragma pack(push, 1)
template <int Colours, int Bytes>
struct PackedDib {
  BITMAPINFOHEADER header;
  RGBQUAD colours[Colours];
  BYTE bits[Bytes];
};
template <int Bytes>
struct PackedDibNoTable {
  BITMAPINFOHEADER header;
  BYTE bits[Bytes];
};
#pragma pack(pop)

constexpr BITMAPINFOHEADER DibHeader(LONG width, LONG height, WORD bpp, DWORD used = 0) {
  return {40, width, height, 1, bpp, BI_RGB, 0, 0, 0, used, 0};
}
constexpr RGBQUAD kDibBlack{0, 0, 0, 0}, kDibWhite{0xFF, 0xFF, 0xFF, 0};

// Resource ids.
enum : DWORD {
  kBmpMono10x3 = 101,
  kBmpMonoInverted = 102,
  kBmp8BitTopDown = 103,
  kBmpTwoColours = 104,
  kBmp24Bit = 105,
  kBmpTruncated = 106,
  kBmpBadDepth = 107,
};

// 10 x 3, bottom-up: the picture's bottom row is stored first.
inline constexpr PackedDib<2, 12> kMono10x3 = {
    DibHeader(10, 3, 1), {kDibBlack, kDibWhite}, {0xC0, 0x40, 0, 0, 0xAA, 0x80, 0, 0, 0xFF, 0xC0, 0, 0}};
// 8 x 2 with white as colour 0: the device bitmap's 1 bits are the white pixels.
inline constexpr PackedDib<2, 8> kMonoInverted = {DibHeader(8, 2, 1), {kDibWhite, kDibBlack}, {0x0F, 0, 0, 0, 0xF0, 0, 0, 0}};
// 3 x 2, top-down, three colours (red, green, blue); index 5 lies beyond them.
inline constexpr PackedDib<3, 8> k8BitTopDown = {
    DibHeader(3, -2, 8, 3), {{0, 0, 0xFF, 0}, {0, 0xFF, 0, 0}, {0xFF, 0, 0, 0}}, {0, 1, 2, 0, 2, 5, 0, 0}};
// 1 bit, but red and blue: a colour bitmap.
inline constexpr PackedDib<2, 4> kTwoColours = {DibHeader(3, 1, 1), {{0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}}, {0x40, 0, 0, 0}};
inline constexpr PackedDibNoTable<4> k24Bit = {DibHeader(1, 1, 24), {0x10, 0x20, 0x30, 0}};
// Claims 100 rows but holds one.
inline constexpr PackedDib<2, 4> kTruncated = {DibHeader(8, 100, 1), {kDibBlack, kDibWhite}, {0xFF, 0, 0, 0}};
inline constexpr PackedDib<2, 4> kBadDepth = {DibHeader(8, 1, 2), {kDibBlack, kDibWhite}, {0xFF, 0, 0, 0}};

}  // namespace vlmtest

// The module's resource table (VLM_RESOURCE_TABLE_NAME).
#define VLMTEST_BITMAP_RESOURCE_TABLE                                                                      \
  VLM_EXPORT const VLM_RESOURCE VlmResourceTable[] = {                                                     \
      {VLM_RT_BITMAP, vlmtest::kBmpMono10x3, &vlmtest::kMono10x3, sizeof vlmtest::kMono10x3},                  \
      {VLM_RT_BITMAP, vlmtest::kBmpMonoInverted, &vlmtest::kMonoInverted, sizeof vlmtest::kMonoInverted},      \
      {VLM_RT_BITMAP, vlmtest::kBmp8BitTopDown, &vlmtest::k8BitTopDown, sizeof vlmtest::k8BitTopDown},         \
      {VLM_RT_BITMAP, vlmtest::kBmpTwoColours, &vlmtest::kTwoColours, sizeof vlmtest::kTwoColours},            \
      {VLM_RT_BITMAP, vlmtest::kBmp24Bit, &vlmtest::k24Bit, sizeof vlmtest::k24Bit},                           \
      {VLM_RT_BITMAP, vlmtest::kBmpTruncated, &vlmtest::kTruncated, sizeof vlmtest::kTruncated},               \
      {VLM_RT_BITMAP, vlmtest::kBmpBadDepth, &vlmtest::kBadDepth, sizeof vlmtest::kBadDepth},                  \
      {0, 0, nullptr, 0}}
