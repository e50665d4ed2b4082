// The quality view of the preview pane: the colour-match sample of the
// settings and the two-colour badge, drawn from raw DIB resources with their
// own palettes.
#include <cstring>

#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uigeom/uigeom.h"

namespace {

struct SampleIds {
  UINT image, mask;
};

// kEntry turns the match value into a table index: match 2 gives entry 5, so 387/388 in colour and
// 389/390 in grey. Values outside 1 to 9 use entry 0. Entry 7 has no pictures, and kEntry does not
// lead to it.
SampleIds Sample(const OEMDEV& d) {
  static const SampleIds kColour[10] = {{369, 370}, {373, 374}, {377, 378}, {381, 382}, {385, 386},
                                        {387, 388}, {391, 392}, {0, 0},     {399, 400}, {1082, 1083}};
  static const SampleIds kGrey[10] = {{371, 372}, {375, 376}, {379, 380}, {383, 384}, {371, 372},
                                      {389, 390}, {393, 394}, {0, 0},     {401, 402}, {1084, 1085}};
  static const int kEntry[10] = {0, 0, 5, 6, 3, 8, 1, 4, 2, 9};
  const int match = d.nColorMatch;
  const int entry = match >= 1 && match <= 9 ? kEntry[match] : 0;
  const bool colour = oemval::IsColourPictureMode(d.nColorMode);
  return (colour ? kColour : kGrey)[entry];
}

// A packed DIB of the image library, checked against its resource size.
struct Dib {
  const BITMAPINFOHEADER* header = nullptr;
  const void* bits = nullptr;
};

// On failure the header stays null, which callers test. On success both pointers point into the
// loaded resource, so nothing is freed and they are valid only while the module stays loaded.
Dib LoadDib(UINT id) {
  Dib dib;
  auto module = reinterpret_cast<HMODULE>(GetImgResInst());
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!found) return dib;
  const DWORD size = SizeofResource(module, found);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  if (!data || size < sizeof(BITMAPINFOHEADER)) return dib;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biWidth <= 0 || h->biWidth > 4096 ||
      h->biHeight == 0 || h->biHeight > 4096 || h->biHeight < -4096)
    return dib;
  DWORD colours = h->biClrUsed;
  // A zero biClrUsed means a full colour table at 1, 4 or 8 bits per pixel; other depths are taken
  // to have none.
  if (colours == 0) colours = h->biBitCount == 1 ? 2 : h->biBitCount == 4 ? 16 : h->biBitCount == 8 ? 256 : 0;
  // Rows are padded to four bytes: 93 pixels at 8 bits are 744 bits, rounded up to 96 bytes. The
  // 64-bit arithmetic keeps the size from wrapping before it is compared.
  const ULONGLONG stride = ((ULONGLONG(h->biWidth) * h->biBitCount + 31) / 32) * 4;
  const ULONGLONG rows = ULONGLONG(h->biHeight < 0 ? -LONGLONG(h->biHeight) : h->biHeight);
  const ULONGLONG need = ULONGLONG(h->biSize) + ULONGLONG(colours) * 4 + stride * rows;
  if (colours > 256 || need > size) return dib;
  dib.header = h;
  dib.bits = data + h->biSize + colours * 4;
  return dib;
}

// A negative biHeight marks a top-down bitmap. The header must not be null.
LONG DibHeight(const Dib& d) { return d.header->biHeight < 0 ? -d.header->biHeight : d.header->biHeight; }

// Draws at the picture's own size and returns the palette it used, which the caller must delete;
// the result is null if no palette was made.
HPALETTE DrawDib(HDC dc, const Dib& dib, int x, int y, DWORD rop) {
  HPALETTE palette = CreateDibPalette(dib.header);
  HPALETTE previous = palette ? SelectPalette(dc, palette, TRUE) : nullptr;
  if (palette) RealizePalette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  const int w = dib.header->biWidth, h = DibHeight(dib);
  StretchDIBits(dc, x, y, w, h, 0, 0, w, h, dib.bits, reinterpret_cast<const BITMAPINFO*>(dib.header), DIB_RGB_COLORS,
                rop);
  // The old palette goes back into the DC first, so that the caller can delete the returned one.
  if (previous) {
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
  return palette;
}

// Centres the sample on cx, cy and returns the image's palette for the caller to realize and
// delete, or null if either picture is missing.
HPALETTE DrawColorMatchPicture(HDC dc, const OEMDEV& d, int cx, int cy) {
  const SampleIds ids = Sample(d);
  const Dib image = LoadDib(ids.image), mask = LoadDib(ids.mask);
  if (!image.header || !mask.header) return nullptr;
  const int x = cx - image.header->biWidth / 2, y = cy - DibHeight(image) / 2;
  // The mask must come first: SRCAND blackens the area under its black pixels and keeps the rest,
  // then SRCINVERT puts the image's colours onto the black.
  if (HPALETTE p = DrawDib(dc, mask, x, y, SRCAND)) DeleteObject(p);
  return DrawDib(dc, image, x, y, SRCINVERT);
}

void DrawTwoColorBadge(HDC dc, const RECT& r, const OEMDEV& d) {
  if (d.nColorMode != oemval::kColorModeTwoColor) return;
  static const UINT kBadge[7] = {9956, 9964, 9960, 9962, 9966, 9958, 11150};
  // 6 is the last index of kBadge.
  if (d.nSelectTwoColors > 6) return;
  const Dib sample = LoadDib(Sample(d).image);
  if (!sample.header) return;
  const int h = DibHeight(sample);
  const int lift = (d.nColorMatch == 3 || d.nColorMatch == 6) ? 17 : 3;
  // With a pane 260 high from 0, a sample 100 high and a lift of 3, this gives 130 - 50 + 3 = 83.
  const int y = r.top + std::abs(r.bottom - r.top) / 2 - h / 2 + lift;
  const UINT id = kBadge[d.nSelectTwoColors];
  DrawLibraryPicture(dc, id, id + 1, 15, y, SRCCOPY);
}

}  // namespace

// Paints into a bitmap in memory and copies it over in one step, so the pane does not show the
// stages of the drawing.
void DrawQualityPreview(HDC dc, const RECT* rect, const PROPSHEETPAGEW* page, BOOL fromBackup) {
  if (!dc || !rect) return;
  const OEMDEV* d = fromBackup ? Sheet_GetOEMDEVBackup(page) : Sheet_GetOEMDEV(page);
  if (!d) return;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HBITMAP canvas = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldCanvas = canvas ? SelectObject(memory, canvas) : nullptr;
  const RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSunkenFrame(memory, rect);
  HPALETTE palette =
      DrawColorMatchPicture(memory, *d, rect->left + (rect->right - rect->left) / 2, rect->top + (rect->bottom - rect->top) / 2);
  DrawTwoColorBadge(memory, *rect, *d);
  // Drawn again so that the frame lies over pictures that reach the edge.
  DrawSunkenFrame(memory, rect);
  // The sample's palette is realized in the target before the copy, so that a palette display has
  // its colours available.
  HPALETTE previous = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
  if (previous) RealizePalette(dc);
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the old one returns first.
  if (oldCanvas) SelectObject(memory, oldCanvas);
  if (canvas) DeleteObject(canvas);
  DeleteDC(memory);
  if (previous) {
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
  // Deleted only now, after the target DC has its earlier palette back.
  if (palette) DeleteObject(palette);
}
