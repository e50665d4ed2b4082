// The animation control: plays an uncompressed AVI clip frame by frame on
// the virtual clock. A clip is a RIFF 'AVI ' file: the main header (frame
// time and count), one video stream whose format is a BITMAPINFOHEADER of
// 8, 24 or 32 bits without compression, and the frames as '##db' chunks of
// the 'movi' list. Every chunk size is checked against the clip before use.
#include <vlmplat/gdi.h>
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

constexpr UINT_PTR kFrameTimer = 1;

struct Clip {
  std::vector<BYTE> bytes;
  DWORD microsPerFrame = 0;
  BITMAPINFOHEADER format{};
  std::vector<RGBQUAD> colours;
  std::vector<std::pair<size_t, size_t>> frames;  // offset and size in bytes
};

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
bool Tag(const BYTE* p, const char* t) { return std::memcmp(p, t, 4) == 0; }

// Walks the chunks of [begin, end); lists are entered.
bool Walk(Clip& c, size_t begin, size_t end, int depth) {
  if (depth > 4) return false;
  size_t at = begin;
  while (at + 8 <= end) {
    const BYTE* p = c.bytes.data() + at;
    size_t size = Le32(p + 4);
    if (size > end - at - 8) return false;
    const BYTE* body = p + 8;
    if (Tag(p, "LIST")) {
      if (size < 4 || !Walk(c, at + 12, at + 8 + size, depth + 1)) return false;
    } else if (Tag(p, "avih")) {
      if (size < 40) return false;
      c.microsPerFrame = Le32(body);
    } else if (Tag(p, "strf") && c.format.biSize == 0) {
      if (size < sizeof(BITMAPINFOHEADER)) return false;
      std::memcpy(&c.format, body, sizeof(BITMAPINFOHEADER));
      size_t entries = (size - sizeof(BITMAPINFOHEADER)) / 4;
      c.colours.resize(std::min<size_t>(entries, 256));
      if (!c.colours.empty()) std::memcpy(c.colours.data(), body + sizeof(BITMAPINFOHEADER), c.colours.size() * 4);
    } else if (p[2] == 'd' && (p[3] == 'b' || p[3] == 'c')) {
      c.frames.push_back({at + 8, size});
    }
    at += 8 + size + (size & 1);
  }
  return true;
}

bool Parse(Clip& c) {
  if (c.bytes.size() < 12 || !Tag(c.bytes.data(), "RIFF") || !Tag(c.bytes.data() + 8, "AVI ")) return false;
  size_t end = std::min<size_t>(c.bytes.size(), size_t(Le32(c.bytes.data() + 4)) + 8);
  if (!Walk(c, 12, end, 0)) return false;
  const BITMAPINFOHEADER& f = c.format;
  if (f.biCompression != BI_RGB || f.biWidth <= 0 || f.biWidth > 4096 || f.biHeight == 0 || f.biHeight < -4096 ||
      f.biHeight > 4096 || (f.biBitCount != 8 && f.biBitCount != 24 && f.biBitCount != 32))
    return false;
  size_t stride = (size_t(f.biWidth) * f.biBitCount + 31) / 32 * 4;
  size_t need = stride * size_t(f.biHeight < 0 ? -f.biHeight : f.biHeight);
  auto small = std::remove_if(c.frames.begin(), c.frames.end(), [&](auto& fr) { return fr.second < need; });
  c.frames.erase(small, c.frames.end());
  return !c.frames.empty();
}

struct AnimData : ControlData {
  std::unique_ptr<Clip> clip;
  int frame = 0, from = 0, to = 0, repeat = 0;
  bool playing = false;
};

// The "AVI" resource with this id; in a module with only the plain table,
// any resource whose id matches and whose bytes are an AVI clip.
bool FindClip(HINSTANCE module, UINT id, std::vector<BYTE>* out) {
  const HMODULE m = reinterpret_cast<HMODULE>(module);
  if (HRSRC found = FindResourceW(m, MAKEINTRESOURCEW(id), u"AVI")) {
    auto* b = static_cast<const BYTE*>(LockResource(LoadResource(m, found)));
    const DWORD n = SizeofResource(m, found);
    if (b != nullptr && n >= 12 && Tag(b, "RIFF") && Tag(b + 8, "AVI ")) {
      out->assign(b, b + n);
      return true;
    }
  }
  for (const VLM_RESOURCE* r = ModuleResourceTable(reinterpret_cast<HMODULE>(module)); r && r->type; ++r) {
    if (r->id != id || r->size < 12) continue;
    auto* b = static_cast<const BYTE*>(r->data);
    if (Tag(b, "RIFF") && Tag(b + 8, "AVI ")) {
      out->assign(b, b + r->size);
      return true;
    }
  }
  return false;
}

void Stop(HWND h, AnimData* d) {
  if (!d->playing) return;
  d->playing = false;
  KillTimer(h, kFrameTimer);
  NotifyParent(h, ACN_STOP);
}

void PaintFrame(HWND h, HDC dc, const AnimData& d) {
  RECT c;
  GetClientRect(h, &c);
  FillRect(dc, &c, ControlColour(h, dc, WM_CTLCOLORSTATIC));
  if (!d.clip) return;
  const Clip& clip = *d.clip;
  const BITMAPINFOHEADER& f = clip.format;
  LONG w = f.biWidth, rows = f.biHeight < 0 ? -f.biHeight : f.biHeight;
  const BYTE* src = clip.bytes.data() + clip.frames[size_t(d.frame)].first;
  size_t stride = (size_t(w) * f.biBitCount + 31) / 32 * 4;
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, w, -rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b == nullptr) return;
  auto* out = static_cast<BYTE*>(bits);
  for (LONG y = 0; y < rows; ++y) {
    const BYTE* row = src + stride * size_t(f.biHeight < 0 ? y : rows - 1 - y);
    for (LONG x = 0; x < w; ++x) {
      BYTE* o = out + (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (f.biBitCount == 8) {
        RGBQUAD q = row[x] < clip.colours.size() ? clip.colours[row[x]] : RGBQUAD{};
        o[0] = q.rgbBlue, o[1] = q.rgbGreen, o[2] = q.rgbRed;
      } else {
        size_t step = f.biBitCount / 8;
        o[0] = row[size_t(x) * step], o[1] = row[size_t(x) * step + 1], o[2] = row[size_t(x) * step + 2];
      }
    }
  }
  HDC mem = CreateCompatibleDC(dc);
  SelectObject(mem, b);
  int x = 0, y = 0;
  if (GetWindowLongW(h, GWL_STYLE) & ACS_CENTER) {
    x = (c.right - w) / 2;
    y = (c.bottom - rows) / 2;
  }
  BitBlt(dc, x, y, w, rows, mem, 0, 0, SRCCOPY);
  DeleteDC(mem);
  DeleteObject(b);
}

LRESULT AnimateProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<AnimData>(h);
  if (message == WM_NCCREATE) return CreateData<AnimData>(h, message, wParam, lParam);
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case ACM_OPENW: {
      Stop(h, d);
      d->clip.reset();
      d->frame = 0;
      InvalidateRect(h, nullptr, TRUE);
      if (lParam == 0) return TRUE;  // closes the clip
      auto clip = std::make_unique<Clip>();
      auto name = reinterpret_cast<LPCWSTR>(lParam);
      bool found;
      if (IS_INTRESOURCE(name)) {
        HINSTANCE module = wParam ? reinterpret_cast<HINSTANCE>(wParam) : reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(h, GWLP_HINSTANCE));
        found = FindClip(module, UINT(reinterpret_cast<ULONG_PTR>(name)), &clip->bytes);
      } else {
        std::string host;
        DWORD error = 0;
        std::ifstream in;
        if (ResolvePath(name, &host, &error)) in.open(host, std::ios::binary);
        found = in.good();
        if (found) clip->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (!found || !Parse(*clip)) {
        SetLastError(found ? ERROR_INVALID_DATA : ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
      }
      d->clip = std::move(clip);
      if (GetWindowLongW(h, GWL_STYLE) & ACS_AUTOPLAY) SendMessageW(h, ACM_PLAY, WPARAM(-1), MAKELONG(0, 0xFFFF));
      return TRUE;
    }
    case ACM_PLAY: {
      if (!d->clip) return FALSE;
      int last = int(d->clip->frames.size()) - 1;
      d->from = std::min<int>(LOWORD(lParam), last);
      d->to = HIWORD(lParam) == 0xFFFF ? last : std::min<int>(HIWORD(lParam), last);
      if (d->to < d->from) return FALSE;
      d->repeat = int(wParam);
      d->frame = d->from;
      InvalidateRect(h, nullptr, TRUE);
      if (d->from == d->to && d->repeat != -1) return TRUE;  // one frame shown, nothing plays
      bool was = d->playing;
      d->playing = true;
      UINT ms = std::max<UINT>(10, UINT(d->clip->microsPerFrame / 1000));
      SetTimer(h, kFrameTimer, ms, nullptr);
      if (!was) NotifyParent(h, ACN_START);
      return TRUE;
    }
    case ACM_STOP: Stop(h, d); return TRUE;
    case ACM_ISPLAYING: return d->playing;
    case WM_TIMER:
      if (wParam == kFrameTimer && d->playing) {
        if (d->frame < d->to) {
          ++d->frame;
        } else if (d->repeat == -1 || --d->repeat > 0) {
          d->frame = d->from;
        } else {
          Stop(h, d);
        }
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      PaintFrame(h, dc, *d);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterAnimateClass() { RegisterSystemClass(ANIMATE_CLASSW, AnimateProc, 0, CS_GLOBALCLASS); }

}  // namespace vlmplat::comctl

BOOL VlmGetAnimationState(HWND animation, int* frame, int* frames) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<AnimData>(animation);
  if (d == nullptr) return FALSE;
  if (frame) *frame = d->frame;
  if (frames) *frames = d->clip ? int(d->clip->frames.size()) : 0;
  return TRUE;
}
