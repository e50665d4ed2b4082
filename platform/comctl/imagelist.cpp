// Image lists: equal-sized pictures kept as 32-bit pixels with a
// transparency mask, drawn onto any DC.
#include <algorithm>
#include <cstring>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "gdi/gdi_bitmaps.h"
#include "user/window.h"

namespace vlmplat::comctl {
namespace {

// Stores lists of equal-sized pictures behind handles and copies them to a DC on demand. Bitmaps
// come in through ReadBitmap, which brings them to one pixel layout, and are cut into cells by
// AddPictures or scaled by IconPicture. ImageList_Draw later copies a stored picture out, skipping
// its clear pixels when transparency applies. The functions find a list through one shared handle
// table and hold a shared pointer while they work, so the list outlives its removal from the table
// until they return.
constexpr HandleKind kImageListKind = static_cast<HandleKind>(0x41);

// Both vectors hold cx * cy entries of the owning list, row by row from the top; drawing indexes
// them by that rule without checking.
struct Image {
  std::vector<DWORD> pixels;  // 0x00RRGGBB
  std::vector<BYTE> clear;    // 1 where transparent
};

struct ImageList {
  int cx = 16, cy = 16;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  std::vector<Image> images;
};

// The table is made on first use and never deleted, so calls made while the process shuts down
// still find it.
HandleTable<ImageList>& Lists() {
  static auto* t = new HandleTable<ImageList>(kImageListKind);
  return *t;
}

// Sets the last error on a failed lookup, so callers need only return their own failure value.
std::shared_ptr<ImageList> Get(HIMAGELIST h) {
  auto l = Lists().Get(h);
  if (!l) SetLastError(ERROR_INVALID_HANDLE);
  return l;
}

// Reads a bitmap's pixels as 0x00RRGGBB (a monochrome one as black or white).
bool ReadBitmap(HBITMAP bitmap, LONG* w, LONG* h, std::vector<DWORD>* out) {
  auto b = gdi::FindDeviceBitmap(bitmap);
  if (!b) return false;
  const BITMAP& i = b->info;
  *w = i.bmWidth;
  *h = i.bmHeight;
  out->assign(size_t(i.bmWidth) * size_t(i.bmHeight), 0);
  for (LONG y = 0; y < i.bmHeight; ++y) {
    // The output is top-down whatever the source: in a bottom-up bitmap 16 high, row 0 is read
    // from stored row 15.
    LONG sy = b->bottomUp ? i.bmHeight - 1 - y : y;
    // Steps by the stored row size, not by the width, because rows may end in padding.
    const BYTE* row = b->bits.data() + size_t(sy) * size_t(i.bmWidthBytes);
    for (LONG x = 0; x < i.bmWidth; ++x) {
      DWORD v;
      // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
      if (i.bmBitsPixel == 1) v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
      else if (i.bmBitsPixel == 24) v = DWORD(row[x * 3]) | DWORD(row[x * 3 + 1]) << 8 | DWORD(row[x * 3 + 2]) << 16;
      else v = (DWORD(row[x * 4]) | DWORD(row[x * 4 + 1]) << 8 | DWORD(row[x * 4 + 2]) << 16);
      (*out)[size_t(y) * size_t(i.bmWidth) + size_t(x)] = v;
    }
  }
  return true;
}

// Cuts a strip into pictures of the list's width and appends them, returning the index of the
// first or -1. Transparency is recorded just for lists made with ILC_MASK, from a key colour or
// from white pixels in the mask.
int AddPictures(HIMAGELIST list, HBITMAP image, HBITMAP mask, bool useColour, COLORREF colour) {
  auto l = Get(list);
  if (!l) return -1;
  LONG w, h;
  std::vector<DWORD> px, mk;
  if (!ReadBitmap(image, &w, &h, &px)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  LONG mw = 0, mh = 0;
  bool hasMask = mask && ReadBitmap(mask, &mw, &mh, &mk);
  // A COLORREF keeps red in its low byte while the pixels keep blue there. RGB(255, 128, 0) is
  // 0x0080FF as a COLORREF and becomes the key 0xFF8000.
  const DWORD key = DWORD(GetRValue(colour)) << 16 | DWORD(GetGValue(colour)) << 8 | DWORD(GetBValue(colour));
  int first = int(l->images.size());
  // With cells 16 wide, a strip of 64 gives 4 pictures and one of 40 gives 2, its last 8 columns
  // dropped. A bitmap narrower than a cell still gives one, the uncovered part left black and
  // opaque.
  for (LONG n = 0; n < std::max<LONG>(1, w / l->cx); ++n) {
    Image img;
    img.pixels.assign(size_t(l->cx) * size_t(l->cy), 0);
    img.clear.assign(img.pixels.size(), 0);
    for (LONG y = 0; y < l->cy && y < h; ++y) {
      for (LONG x = 0; x < l->cx && n * l->cx + x < w; ++x) {
        DWORD v = px[size_t(y) * size_t(w) + size_t(n * l->cx + x)];
        size_t at = size_t(y) * size_t(l->cx) + size_t(x);
        img.pixels[at] = v;
        if (useColour && (l->flags & ILC_MASK) && v == key) img.clear[at] = 1;
        // Pixels beyond a smaller mask stay opaque.
        if (hasMask && (l->flags & ILC_MASK) && y < mh && n * l->cx + x < mw &&
            mk[size_t(y) * size_t(mw) + size_t(n * l->cx + x)] == 0xFFFFFF)
          img.clear[at] = 1;
      }
    }
    l->images.push_back(std::move(img));
  }
  return first;
}

}  // namespace
}  // namespace vlmplat::comctl

using namespace vlmplat;
using namespace vlmplat::comctl;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  // A width of 0 would later divide by zero in AddPictures, and the upper limit bounds the memory
  // of one picture.
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_shared<ImageList>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  return static_cast<HIMAGELIST>(Lists().Add(l));
}

BOOL ImageList_Destroy(HIMAGELIST list) { return Lists().Remove(list) ? TRUE : FALSE; }
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return AddPictures(list, image, mask, false, 0); }
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  return AddPictures(list, image, nullptr, true, mask);
}

// An icon as one picture of the list: colour and mask drawn at the list's
// size, as Windows draws a larger or smaller icon into it.
bool IconPicture(const ImageList& l, HICON icon, Image* out) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  LONG w = 0, h = 0, mw = 0, mh = 0;
  std::vector<DWORD> px, mk;
  const bool read = ReadBitmap(info.hbmColor, &w, &h, &px) && ReadBitmap(info.hbmMask, &mw, &mh, &mk);
  // GetIconInfo hands over copies of both bitmaps, so they are deleted here, before any early
  // return.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (!read || w <= 0 || h <= 0 || mw != w || mh != h) return false;
  out->pixels.assign(size_t(l.cx) * size_t(l.cy), 0);
  out->clear.assign(out->pixels.size(), 0);
  for (LONG y = 0; y < l.cy; ++y)
    for (LONG x = 0; x < l.cx; ++x) {
      // Picks the nearest source pixel: from a 32-pixel icon into a 16-pixel cell, column 5 reads
      // column 10.
      const size_t from = size_t(y * h / l.cy) * size_t(w) + size_t(x * w / l.cx);
      const size_t at = size_t(y) * size_t(l.cx) + size_t(x);
      out->pixels[at] = px[from];
      out->clear[at] = (l.flags & ILC_MASK) && mk[from] == 0xFFFFFF;
    }
  return true;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  auto l = Get(list);
  if (!l) return -1;
  Image picture;
  int at = -1;
  if (IconPicture(*l, icon, &picture)) {
    at = int(l->images.size());
    l->images.push_back(std::move(picture));
  } else {
    // A bitmap handed over as an icon: its black pixels are not made clear.
    at = AddPictures(list, reinterpret_cast<HBITMAP>(icon), nullptr, false, 0);
  }
  // The list has not been touched yet on failure, so the picture at index survives.
  if (at < 0) return -1;
  // The new picture was appended first and now moves into place: with 3 pictures and index 1, it
  // lands at 3, is copied over 1 and the extra entry is dropped. An index of -1 leaves it at the
  // end.
  if (index >= 0 && index < at) {
    l->images[size_t(index)] = l->images.back();
    l->images.pop_back();
    return index;
  }
  return at;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  auto l = Get(list);
  if (!l) return FALSE;
  if (index == -1) {
    l->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= int(l->images.size())) return FALSE;
  // Later pictures move down by one, so indices held for them must be adjusted by their holder.
  l->images.erase(l->images.begin() + index);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto l = Get(list);
  return l ? int(l->images.size()) : 0;
}

// Looks the handle up without Get, so a failure here does not set ERROR_INVALID_HANDLE as the
// other calls do.
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto l = Lists().Get(list);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  auto l = Get(list);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = colour;
  return old;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  auto l = Get(list);
  if (!l || index < 0 || index >= int(l->images.size())) return FALSE;
  const Image& img = l->images[size_t(index)];
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down like the stored pixels; a positive one would
  // draw the picture upside down.
  info.bmiHeader = BITMAPINFOHEADER{40, l->cx, -l->cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b == nullptr) return FALSE;
  // Rows of 32-bit pixels need no padding, so one copy covers the whole picture.
  std::memcpy(bits, img.pixels.data(), img.pixels.size() * 4);
  HDC mem = CreateCompatibleDC(dc);
  SelectObject(mem, b);
  bool transparent = (l->flags & ILC_MASK) && (style & ILD_TRANSPARENT || l->bk == CLR_NONE);
  if (!transparent) {
    BitBlt(dc, x, y, l->cx, l->cy, mem, 0, 0, SRCCOPY);
  } else {
    // Runs of opaque pixels per row.
    for (int r = 0; r < l->cy; ++r) {
      // Clear flags 1, 0, 0, 1, 0 give two copies: 2 pixels from column 1 and 1 pixel from column
      // 4.
      int c = 0;
      while (c < l->cx) {
        while (c < l->cx && img.clear[size_t(r) * size_t(l->cx) + size_t(c)]) ++c;
        int start = c;
        while (c < l->cx && !img.clear[size_t(r) * size_t(l->cx) + size_t(c)]) ++c;
        // A row that ends in clear pixels leaves an empty run, which is skipped.
        if (c > start) BitBlt(dc, x + start, y + r, c - start, 1, mem, start, r, SRCCOPY);
      }
    }
  }
  // The DC goes first, since a bitmap still selected into a DC can't be deleted.
  DeleteDC(mem);
  DeleteObject(b);
  return TRUE;
}
