// Pictures of windows: the window and its children painted afresh, the
// pop-ups it owns (an open drop-down list) laid over them, cut to the
// window's rectangle, written as PNG.
#include <png.h>

#include <vlmplat/useract.h>
#include <vlmplat/wingdi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/internal.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace {

bool OwnedBy(HWND popup, HWND window) {
  Window* p = Find(popup, false);
  if (p == nullptr || p->owner == nullptr) return false;
  return p->owner == window || IsChild(window, p->owner);
}

// Copies the part of a root's surface that `area` (screen) covers into
// `out` (top-down BGR0 of `area`'s size), at its own place.
void Compose(HWND root, const RECT& area, std::vector<BYTE>* out) {
  Window* w = Find(root, false);
  if (w == nullptr || w->surface == nullptr) return;
  BITMAP bm{};
  GetObjectW(w->surface, sizeof bm, &bm);
  std::vector<BYTE> src(size_t(bm.bmWidthBytes) * size_t(bm.bmHeight));
  GetBitmapBits(w->surface, LONG(src.size()), src.data());
  // The surface covers the window as it was last painted, never more than its pixels.
  RECT rr{w->rect.left, w->rect.top, w->rect.left + bm.bmWidth, w->rect.top + bm.bmHeight};
  const LONG aw = area.right - area.left;
  for (LONG y = std::max(rr.top, area.top); y < std::min(rr.bottom, area.bottom); ++y) {
    for (LONG x = std::max(rr.left, area.left); x < std::min(rr.right, area.right); ++x) {
      const BYTE* s = src.data() + size_t(y - rr.top) * size_t(bm.bmWidthBytes) + size_t(x - rr.left) * 4;
      BYTE* d = out->data() + (size_t(y - area.top) * size_t(aw) + size_t(x - area.left)) * 4;
      std::memcpy(d, s, 4);
    }
  }
}

bool Paint(HWND window, std::vector<BYTE>* pixels, SIZE* size) {
  if (!Find(window)) return false;
  HWND root = RootOf(window);
  PaintTree(root);
  RECT area = ScreenRect(window);
  size->cx = area.right - area.left;
  size->cy = area.bottom - area.top;
  if (size->cx <= 0 || size->cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A window larger than any surface (a template can ask for 32,767 dialog
  // units) has no picture.
  if (int64_t(size->cx) * size->cy > (int64_t(1) << 26)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  pixels->assign(size_t(size->cx) * size_t(size->cy) * 4, 0);
  Compose(root, area, pixels);
  // Visible pop-ups the window or its children own, in z-order bottom first.
  HWND desktop = GetDesktopWindow();
  std::vector<HWND> tops;
  for (HWND t = GetWindow(desktop, GW_CHILD); t; t = GetWindow(t, GW_HWNDNEXT)) tops.push_back(t);
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (*it == root || !IsWindowVisible(*it) || !OwnedBy(*it, window)) continue;
    PaintTree(*it);
    Compose(*it, area, pixels);
  }
  return true;
}

}  // namespace

BOOL VlmPaintWindowPixels(HWND window, BYTE* pixels, DWORD bufferSize, SIZE* size) {
  std::vector<BYTE> p;
  SIZE s{};
  if (!Paint(window, &p, &s)) return FALSE;
  if (size) *size = s;
  if (pixels == nullptr) return TRUE;
  if (bufferSize < p.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pixels, p.data(), p.size());
  return TRUE;
}

BOOL VlmSaveWindowPng(HWND window, LPCWSTR path) {
  std::vector<BYTE> p;
  SIZE s{};
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Paint(window, &p, &s)) return FALSE;
  std::string host;
  DWORD error = 0;
  if (!ResolvePath(path, &host, &error)) {
    SetLastError(error ? error : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  FILE* f = std::fopen(host.c_str(), "wb");
  if (f == nullptr) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(s.cx), png_uint_32(s.cy), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<BYTE> row(size_t(s.cx) * 3);
  for (LONG y = 0; y < s.cy; ++y) {
    const BYTE* src = p.data() + size_t(y) * size_t(s.cx) * 4;
    for (LONG x = 0; x < s.cx; ++x) {
      row[size_t(x) * 3] = src[x * 4 + 2];
      row[size_t(x) * 3 + 1] = src[x * 4 + 1];
      row[size_t(x) * 3 + 2] = src[x * 4];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fclose(f) == 0;
  if (!ok) SetLastError(ERROR_WRITE_FAULT);
  return ok;
}
