// Icons: LoadIconW and LoadImageW(IMAGE_ICON) pick the image of an icon group
// (RT_GROUP_ICON) that fits the size asked for best, read that image
// (RT_ICON: a DIB of the colour rows and then the 1-bit mask rows) and keep
// it as an icon object of the asked size. GetIconInfo hands the pixels out
// as two bitmaps, as Windows does; the window system draws icons from them.
// A null module names a system icon (IDI_*), drawn here.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "base/internal.h"
#include "base/resource_directory.h"
#include "gdi/gdi_bitmaps.h"
#include "user/dib.h"
#include "user/user_internal.h"

namespace vlmplat {
namespace {

constexpr int kSystemIconSize = 32;  // SM_CXICON, SM_CYICON

struct Icon {
  DWORD width = 0, height = 0;
  std::vector<BYTE> bgra;    // top-down, 4 bytes a pixel
  std::vector<BYTE> hidden;  // 1 where the mask lets the background show
  bool shared = false;
};

HandleTable<Icon>& Icons() {
  static auto* table = new HandleTable<Icon>(kIconKind);
  return *table;
}

// Shared icons (LR_SHARED, LoadIconW) are made once per module, name and size.
using SharedKey = std::tuple<HINSTANCE, std::u16string, int, int>;
std::mutex& SharedMutex() {
  static std::mutex mu;
  return mu;
}
std::map<SharedKey, HICON>& SharedIcons() {
  static auto* m = new std::map<SharedKey, HICON>;
  return *m;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

#pragma pack(push, 1)
struct GroupIconHeader {
  WORD reserved;
  WORD type;  // 1: icons
  WORD count;
};
struct GroupIconEntry {
  BYTE width, height;  // 0 means 256
  BYTE colourCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInRes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14, "GRPICONDIRENTRY is 14 bytes");

// Scales the image of `dib` (with its mask rows after the colour rows) to
// width x height by picking the nearest source pixel.
Icon IconFromImage(const Dib& dib, const BYTE* maskRows, DWORD64 maskStride, DWORD width, DWORD height) {
  Icon icon;
  icon.width = width;
  icon.height = height;
  icon.bgra.assign(size_t(width) * height * 4, 0);
  icon.hidden.assign(size_t(width) * height, 0);
  for (DWORD y = 0; y < height; ++y) {
    const DWORD sy = DWORD(DWORD64(y) * dib.height / height);
    const BYTE* src = dib.Row(sy);
    const BYTE* mask = maskRows + (dib.height - 1 - sy) * maskStride;  // mask rows are bottom-up
    for (DWORD x = 0; x < width; ++x) {
      const DWORD sx = DWORD(DWORD64(x) * dib.width / width);
      const RGBQUAD c = dib.Pixel(src, sx);
      BYTE* out = &icon.bgra[(size_t(y) * width + x) * 4];
      out[0] = c.rgbBlue;
      out[1] = c.rgbGreen;
      out[2] = c.rgbRed;
      icon.hidden[size_t(y) * width + x] = (mask[sx / 8] >> (7 - sx % 8)) & 1;
    }
  }
  return icon;
}

// The image of a group that fits width x height best: the nearest size, then
// the deepest colour.
DWORD PickImage(const BYTE* group, DWORD size, int width, int height, WORD* id) {
  GroupIconHeader h;
  if (size < sizeof h) return ERROR_INVALID_DATA;
  std::memcpy(&h, group, sizeof h);
  if (h.type != 1 || h.count == 0 || (size - sizeof h) / sizeof(GroupIconEntry) < h.count) return ERROR_INVALID_DATA;
  long best = -1;
  WORD bestDepth = 0;
  for (WORD i = 0; i < h.count; ++i) {
    GroupIconEntry e;
    std::memcpy(&e, group + sizeof h + i * sizeof e, sizeof e);
    const int w = e.width ? e.width : 256, ht = e.height ? e.height : 256;
    const long distance = labs(long(w) - width) + labs(long(ht) - height);
    if (best < 0 || distance < best || (distance == best && e.bitCount > bestDepth)) {
      best = distance;
      bestDepth = e.bitCount;
      *id = e.id;
    }
  }
  return 0;
}

// A system icon drawn as Windows' shapes: a yellow triangle for the warning,
// a red disc for the error, blue discs for information and the question.
Icon SystemIcon(WORD id) {
  const DWORD n = kSystemIconSize;
  Icon icon;
  icon.width = icon.height = n;
  icon.bgra.assign(size_t(n) * n * 4, 0);
  icon.hidden.assign(size_t(n) * n, 1);
  auto put = [&](DWORD x, DWORD y, BYTE r, BYTE g, BYTE b) {
    BYTE* p = &icon.bgra[(size_t(y) * n + x) * 4];
    p[0] = b, p[1] = g, p[2] = r;
    icon.hidden[size_t(y) * n + x] = 0;
  };
  const bool warning = id == 32515, error = id == 32513;
  for (DWORD y = 0; y < n; ++y) {
    for (DWORD x = 0; x < n; ++x) {
      const int dx = int(x) - 16, dy = int(y) - 16;
      bool inside;
      if (warning) inside = y >= 2 && y <= 29 && abs(dx) * 2 <= int(y) - 2 + 1;
      else inside = dx * dx + dy * dy <= 14 * 14;
      if (!inside) continue;
      // The mark in the middle: a bar and a dot.
      const bool mark = abs(dx) <= 1 && ((y >= 9 && y <= 20) || (y >= 23 && y <= 25));
      if (mark) put(x, y, warning ? 0 : 0xFF, warning ? 0 : 0xFF, warning ? 0 : 0xFF);
      else if (warning) put(x, y, 0xFF, 0xD0, 0x00);
      else if (error) put(x, y, 0xD0, 0x10, 0x10);
      else put(x, y, 0x20, 0x60, 0xD0);
    }
  }
  return icon;
}

HANDLE AddIcon(Icon&& icon) {
  void* h = Icons().Add(std::make_shared<Icon>(std::move(icon)));
  if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

HANDLE MakeIcon(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags) {
  if (instance == nullptr) {
    const DWORD id = IS_INTRESOURCE(name) ? DWORD(reinterpret_cast<ULONG_PTR>(name)) : 0;
    if (id < 32512 || id > 32516) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    return AddIcon(SystemIcon(WORD(id)));
  }
  const HMODULE module = reinterpret_cast<HMODULE>(instance);
  FoundResource group;
  DWORD error = FindModuleResource(module, RT_GROUP_ICON, name, &group);
  if (error != 0) return Fail(error);
  const int wantW = cx != 0 ? cx : kSystemIconSize, wantH = cy != 0 ? cy : kSystemIconSize;
  WORD imageId = 0;
  error = PickImage(static_cast<const BYTE*>(group.data), group.size, wantW, wantH, &imageId);
  if (error != 0) return Fail(error);
  FoundResource image;
  error = FindModuleResource(module, RT_ICON, MAKEINTRESOURCEW(imageId), &image);
  if (error != 0) return Fail(error);
  Dib dib;
  if (!dib.Parse(static_cast<const BYTE*>(image.data), image.size, 2) || dib.topDown) return Fail(ERROR_INVALID_DATA);
  const DWORD64 maskStride = (DWORD64(dib.width) + 31) / 32 * 4;
  const BYTE* maskRows = dib.rows + dib.stride * dib.height;
  const BYTE* end = static_cast<const BYTE*>(image.data) + image.size;
  if (DWORD64(end - maskRows) < maskStride * dib.height) return Fail(ERROR_INVALID_DATA);
  // Without a size and LR_DEFAULTSIZE the image keeps its own size.
  DWORD width = DWORD(wantW), height = DWORD(wantH);
  if (cx == 0 && !(flags & LR_DEFAULTSIZE)) width = dib.width;
  if (cy == 0 && !(flags & LR_DEFAULTSIZE)) height = dib.height;
  return AddIcon(IconFromImage(dib, maskRows, maskStride, width, height));
}

}  // namespace

HANDLE LoadIconImage(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags) {
  if (flags & ~(LR_DEFAULTSIZE | LR_SHARED) || cx < 0 || cy < 0 || name == nullptr) return Fail(ERROR_NOT_SUPPORTED);
  if (!(flags & LR_SHARED)) return MakeIcon(instance, name, cx, cy, flags);
  const SharedKey key{instance, IS_INTRESOURCE(name) ? u"#" + FromUtf8(std::to_string(ULONG_PTR(name))) : name, cx, cy};
  std::lock_guard<std::mutex> lock(SharedMutex());
  auto it = SharedIcons().find(key);
  if (it != SharedIcons().end()) return it->second;
  HANDLE h = MakeIcon(instance, name, cx, cy, flags);
  if (h == nullptr) return nullptr;
  Icons().Get(h)->shared = true;
  SharedIcons().emplace(key, static_cast<HICON>(h));
  return h;
}

}  // namespace vlmplat

using namespace vlmplat;

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadIconImage(instance, name, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

BOOL DestroyIcon(HICON icon) {
  std::shared_ptr<Icon> i = Icons().Get(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A shared icon lives as long as the process, as it does on Windows.
  if (!i->shared) Icons().Remove(icon);
  return TRUE;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  std::shared_ptr<Icon> i = Icons().Get(icon);
  if (!i || info == nullptr) {
    SetLastError(i ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::DeviceBitmap colour, mask;
  const DWORD64 colourRow = gdi::DeviceRowBytes(i->width, 32), maskRow = gdi::DeviceRowBytes(i->width, 1);
  colour.info = BITMAP{0, LONG(i->width), LONG(i->height), LONG(colourRow), 1, 32, nullptr};
  mask.info = BITMAP{0, LONG(i->width), LONG(i->height), LONG(maskRow), 1, 1, nullptr};
  colour.bits = i->bgra;
  mask.bits.assign(size_t(maskRow * i->height), 0);
  for (DWORD y = 0; y < i->height; ++y)
    for (DWORD x = 0; x < i->width; ++x)
      if (i->hidden[size_t(y) * i->width + x]) mask.bits[size_t(y * maskRow + x / 8)] |= BYTE(0x80 >> (x % 8));
  HBITMAP hbmColour = gdi::AddDeviceBitmap(std::move(colour));
  HBITMAP hbmMask = gdi::AddDeviceBitmap(std::move(mask));
  if (hbmColour == nullptr || hbmMask == nullptr) {
    if (hbmColour) DeleteObject(hbmColour);
    if (hbmMask) DeleteObject(hbmMask);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *info = ICONINFO{TRUE, i->width / 2, i->height / 2, hbmMask, hbmColour};
  return TRUE;
}
