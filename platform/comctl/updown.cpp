// The up-down control. Its 16-bit messages keep Windows' semantics:
// UDM_SETRANGE packs the maximum in the low word and the minimum in the high
// word; UDM_GETPOS answers the position in the low word and an error flag
// in the high word when the buddy's text is no number within the range.
// The default range runs from 100 (minimum) to 0 (maximum).
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstdio>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

// Keeps a position within a range and mirrors it as text in a buddy window. UpDownProc holds the
// state in an UpDownData tied to the window, and VlmClickUpDown changes that same state as a press
// on an arrow would. Text and position meet in ReadBuddy, which takes a typed number over into
// pos, and WriteBuddy, which formats pos back; both do nothing unless the control has
// UDS_SETBUDDYINT and a live buddy. A click reads the buddy, asks the parent, moves the position,
// writes the buddy and then sends the scroll messages.
constexpr int kWidth = 16;

// The range may run either way: lower can be the larger number, as it is by default. Code that
// compares with the bounds has to allow for that.
struct UpDownData : ControlData {
  int lower = 100, upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}};
};

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }

bool InRange(const UpDownData& d, int v) { return v >= std::min(d.lower, d.upper) && v <= std::max(d.lower, d.upper); }
// std::clamp needs its low bound first, so the bounds are sorted here; a default range of 100 to 0
// would otherwise break its precondition.
int Clamp(const UpDownData& d, int v) { return std::clamp(v, std::min(d.lower, d.upper), std::max(d.lower, d.upper)); }

bool BuddyIsInt(HWND h, const UpDownData& d) { return d.buddy && IsWindow(d.buddy) && (Style(h) & UDS_SETBUDDYINT); }

// Reads the buddy's number: FALSE when it is no number of the base or lies
// outside the range; separators of thousands are allowed.
bool ReadBuddy(HWND h, UpDownData* d) {
  // On failure pos keeps its last good value, which callers go on to use.
  if (!BuddyIsInt(h, *d)) return false;
  WCHAR text[64];
  GetWindowTextW(d->buddy, text, 64);
  std::u16string digits;
  for (const WCHAR* p = text; *p; ++p) {
    // Commas are dropped wherever they stand, but only in base 10: "1,234" reads as 1234, while in
    // base 16 the comma stays and makes the parse fail.
    if (*p == u',' && d->base == 10) continue;
    if (*p != u' ') digits.push_back(*p);
  }
  if (digits.empty()) return false;
  std::string ascii = ToUtf8(digits);
  char* end = nullptr;
  long v = std::strtol(ascii.c_str(), &end, d->base == 16 ? 16 : 10);
  // The whole text must be consumed, so "12a" fails in base 10. Where long has 64 bits the limits
  // are tested before the cast; 4294967301 is refused instead of wrapping to 5.
  if (end == nullptr || *end != 0 || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL || !InRange(*d, int(v))) return false;
  d->pos = int(v);
  return true;
}

void WriteBuddy(HWND h, const UpDownData& d) {
  if (!BuddyIsInt(h, d)) return;
  char text[32];
  if (d.base == 16) {
    // The 0x prefix reads back, since strtol accepts it in base 16.
    std::snprintf(text, sizeof text, "0x%04X", unsigned(d.pos));
  } else {
    std::snprintf(text, sizeof text, "%d", d.pos);
    if (!(Style(h) & UDS_NOTHOUSANDS)) {
      std::string s = text, out;
      size_t digitsStart = s[0] == '-' ? 1 : 0;
      for (size_t i = 0; i < s.size(); ++i) {
        out.push_back(s[i]);
        size_t left = s.size() - 1 - i;
        // A comma follows a digit when a multiple of three digits is left: 1234567 has 6 left
        // after the 1 and 3 after the 4, giving 1,234,567. digitsStart skips the sign, or -123
        // would become "-,123".
        if (i >= digitsStart && left > 0 && left % 3 == 0) out.push_back(',');
      }
      std::snprintf(text, sizeof text, "%s", out.c_str());
    }
  }
  std::u16string t = FromUtf8(text);
  SetWindowTextW(d.buddy, t.c_str());
}

void AttachBuddy(HWND h, UpDownData* d, HWND buddy) {
  d->buddy = buddy;
  if (buddy == nullptr) return;
  DWORD style = Style(h);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    RECT b;
    GetWindowRect(buddy, &b);
    HWND parent = GetParent(h);
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
    // client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    if (style & UDS_ALIGNRIGHT) {
      // The buddy gives up the control's width less an overlap of 2 pixels. A buddy from 10 to 110
      // shrinks to 10..96 and the control takes 94..110; the left alignment mirrors this.
      MoveWindow(buddy, b.left, b.top, b.right - b.left - kWidth + 2, b.bottom - b.top, FALSE);
      MoveWindow(h, b.right - kWidth, b.top, kWidth, b.bottom - b.top, FALSE);
    } else {
      MoveWindow(buddy, b.left + kWidth - 2, b.top, b.right - b.left - kWidth + 2, b.bottom - b.top, FALSE);
      MoveWindow(h, b.left, b.top, kWidth, b.bottom - b.top, FALSE);
    }
  }
  WriteBuddy(h, *d);
}

LRESULT UpDownProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = DataOf<UpDownData>(h);
  switch (message) {
    case WM_NCCREATE: return CreateData<UpDownData>(h, message, wParam, lParam);
    case WM_CREATE:
      // The automatic buddy is the window before this one in the z-order, so the caller has to
      // create the buddy first.
      if (d && (Style(h) & UDS_AUTOBUDDY)) AttachBuddy(h, d, GetWindow(h, GW_HWNDPREV));
      return 0;
    default: break;
  }
  // Messages can arrive while the window has no data; past this test d can be used freely.
  if (d == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case UDM_SETRANGE:
      // The SHORT casts keep the sign of each packed word. Neither range message touches pos or
      // the buddy's text; the next set or click brings the position into the range.
      d->upper = std::clamp<int>(SHORT(LOWORD(lParam)), UD_MINVAL, UD_MAXVAL);
      d->lower = std::clamp<int>(SHORT(HIWORD(lParam)), UD_MINVAL, UD_MAXVAL);
      return 0;
    case UDM_GETRANGE: return MAKELONG(WORD(SHORT(d->upper)), WORD(SHORT(d->lower)));
    case UDM_SETRANGE32:
      d->lower = int(wParam);
      d->upper = int(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = d->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = d->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = d->pos;
      int v = message == UDM_SETPOS ? SHORT(LOWORD(lParam)) : int(lParam);
      d->pos = Clamp(*d, v);
      WriteBuddy(h, *d);
      // The 16-bit form returns the old position as an unsigned word, so -1 comes back as 65535.
      return message == UDM_SETPOS ? LRESULT(WORD(SHORT(old))) : LRESULT(old);
    }
    case UDM_GETPOS: {
      // A successful read also updates pos, so the answer follows what was typed. On an error the
      // low word still carries the last good position; without an integer buddy no error is
      // reported.
      bool error = BuddyIsInt(h, *d) && !ReadBuddy(h, d);
      return MAKELONG(WORD(SHORT(d->pos)), error ? 1 : 0);
    }
    case UDM_GETPOS32: {
      bool error = BuddyIsInt(h, *d) && !ReadBuddy(h, d);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
      return d->pos;
    }
    case UDM_SETBUDDY: {
      HWND old = d->buddy;
      AttachBuddy(h, d, reinterpret_cast<HWND>(wParam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(d->buddy);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = d->base;
      d->base = int(wParam);
      // The position is unchanged; only its text is rewritten in the new base.
      WriteBuddy(h, *d);
      return old;
    }
    case UDM_GETBASE: return d->base;
    case UDM_SETACCEL: {
      if (wParam == 0 || lParam == 0) return FALSE;
      auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      // The entries are copied, so the caller's array need not outlive the message. A click uses
      // the increment of the first entry only.
      d->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      for (size_t i = 0; a && i < d->accel.size() && i < wParam; ++i) a[i] = d->accel[i];
      // The full count is returned even when fewer entries fit, so a call with a null array asks
      // for the size.
      return LRESULT(d->accel.size());
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      bool horz = (Style(h) & UDS_HORZ) != 0;
      RECT a = horz ? RECT{c.left, c.top, c.right / 2, c.bottom} : RECT{c.left, c.top, c.right, c.bottom / 2};
      RECT b = horz ? RECT{c.right / 2, c.top, c.right, c.bottom} : RECT{c.left, c.bottom / 2, c.right, c.bottom};
      DrawArrowBox(dc, a, horz ? 2 : 0, IsWindowEnabled(h));
      DrawArrowBox(dc, b, horz ? 3 : 1, IsWindowEnabled(h));
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDownClass() { RegisterSystemClass(UPDOWN_CLASSW, UpDownProc, 0, CS_GLOBALCLASS); }

}  // namespace vlmplat::comctl

// Returns FALSE only when the control cannot be clicked: no data, hidden or disabled. A step the
// parent refuses still returns TRUE.
BOOL VlmClickUpDown(HWND updown, BOOL up) {
  using namespace vlmplat::comctl;
  auto* d = DataOf<UpDownData>(updown);
  if (d == nullptr || !IsWindowVisible(updown) || !IsWindowEnabled(updown)) return FALSE;
  // Picks up a number typed since the last change; if the text is unreadable, the step starts from
  // the last good position.
  ReadBuddy(updown, d);
  int inc = d->accel.empty() ? 1 : int(d->accel[0].nInc);
  // The up arrow moves toward the maximum (upper), whichever way the range runs.
  int delta = (up ? 1 : -1) * (d->upper < d->lower ? -1 : 1) * inc;
  NMUPDOWN nm{};
  nm.iPos = d->pos;
  nm.iDelta = delta;
  // A nonzero answer refuses the step. The parent may also change iDelta, which is why it is read
  // from nm afterwards.
  if (!NotifyParentHdr(updown, UDN_DELTAPOS, &nm.hdr)) {
    // The parent's handler may have destroyed the control, so the data is fetched again before
    // use.
    if ((d = DataOf<UpDownData>(updown)) == nullptr) return TRUE;
    int target = d->pos + nm.iDelta;
    if (!InRange(*d, target)) {
      // In the default range (lower 100, upper 0) an up click at 0 gives target -1, which is past
      // the maximum: with UDS_WRAP the position becomes 100, otherwise it stays 0.
      bool pastMax = (d->upper >= d->lower) ? target > d->upper : target < d->upper;
      if (GetWindowLongW(updown, GWL_STYLE) & UDS_WRAP) target = pastMax ? d->lower : d->upper;
      else target = pastMax ? d->upper : d->lower;
    }
    if (target != d->pos) {
      d->pos = target;
      WriteBuddy(updown, *d);
    }
  }
  // Setting the buddy's text can run the caller's code too, hence another fetch.
  if ((d = DataOf<UpDownData>(updown)) == nullptr) return TRUE;
  UINT scroll = (GetWindowLongW(updown, GWL_STYLE) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  HWND parent = GetParent(updown);
  SendMessageW(parent, scroll, MAKELONG(SB_THUMBPOSITION, WORD(SHORT(d->pos))), reinterpret_cast<LPARAM>(updown));
  // The first message may destroy the control and its data, so d is read again only while the
  // window exists.
  if (IsWindow(updown)) SendMessageW(parent, scroll, MAKELONG(SB_ENDSCROLL, WORD(SHORT(d->pos))), reinterpret_cast<LPARAM>(updown));
  VlmDrainMessages(0);
  return TRUE;
}
