// The button class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons. A click changes an automatic button's state
// before BN_CLICKED reaches the parent, as on Windows.
#include <vlmplat/customdraw.h>
#include <vlmplat/wingdi.h>

#include "user/window.h"

namespace vlmplat::user {
namespace {

// Keeps the state of one button window and turns mouse, key and BM_ messages into check changes,
// notifications to the parent and painting. Input funnels into one path: the space bar and
// BM_CLICK are replayed as a left button press and release, and a release inside the client area
// runs Click. Click sends BM_SETCHECK to the window itself, so stored state, tab stop and repaint
// change in one place. Parents are called in the middle of clicks and paints and may destroy the
// button, so several steps look up the data or window again after such a call.
struct ButtonData : ControlData {
  // Stays between BST_UNCHECKED and MaxCheck of the type, because BM_SETCHECK clamps what it
  // stores.
  UINT check = BST_UNCHECKED;
  // True from the press until the release or loss of focus; a WM_LBUTTONUP that finds it false
  // does nothing. BM_SETSTATE also sets it, without capture or notification.
  bool pushed = false;
  bool focused = false;
  // Drawn only by the push button path, and only with BS_BITMAP in the style. Nothing here deletes
  // it.
  HANDLE image = nullptr;
};

UINT Type(HWND h) { return UINT(GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK); }

bool Checkable(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
         type == BS_3STATE || type == BS_AUTO3STATE;
}

UINT MaxCheck(UINT type) { return (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED; }

// Clears the other automatic radio buttons of the group in two passes: first along the dialog
// manager's group order, then over the parent's child list. Clearing a button twice does no harm,
// since BM_SETCHECK ignores an unchanged value.
void UncheckGroupSiblings(HWND button) {
  HWND parent = GetParent(button);
  if (parent == nullptr) return;
  for (HWND s = GetNextDlgGroupItem(parent, button, FALSE); s && s != button; s = GetNextDlgGroupItem(parent, s, FALSE)) {
    if (Type(s) == BS_AUTORADIOBUTTON) SendMessageW(s, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Hidden or disabled members of the group are skipped by the walk above.
  Window* p = Find(parent, false);
  if (p == nullptr) return;
  auto& c = p->children;
  size_t i = 0;
  while (i < c.size() && c[i] != button) ++i;
  if (i == c.size()) return;
  // A group runs from a child with WS_GROUP up to the one before the next WS_GROUP. With children
  // A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, start goes from 2 to 0 and end stays 2, so A
  // and B are visited and D is not.
  size_t start = i, end = i;
  while (start > 0 && !(GetWindowLongW(c[start], GWL_STYLE) & WS_GROUP)) --start;
  while (end + 1 < c.size() && !(GetWindowLongW(c[end + 1], GWL_STYLE) & WS_GROUP)) ++end;
  for (size_t j = start; j <= end; ++j) {
    if (c[j] != button && Type(c[j]) == BS_AUTORADIOBUTTON) SendMessageW(c[j], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND h) {
  UINT type = Type(h);
  auto* d = DataOf<ButtonData>(h);
  if (d == nullptr) return;
  switch (type) {
    case BS_AUTOCHECKBOX: SendMessageW(h, BM_SETCHECK, d->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Steps 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
    case BS_AUTO3STATE: SendMessageW(h, BM_SETCHECK, (d->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      // The clicked button is checked before its siblings are cleared, and both happen before
      // BN_CLICKED, so the parent's handler reads the new state of the group.
      SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroupSiblings(h);
      break;
    default: break;
  }
  // The messages above can end in the window's destruction, so the handle is tested before the
  // parent is told.
  if (IsWindow(h)) NotifyParent(h, BN_CLICKED);
}

// One stage of a push button's custom drawing told to the parent; its answer (CDRF_*).
LRESULT CustomDraw(HWND h, HDC dc, const RECT& c, DWORD stage, bool down, bool enabled) {
  auto* d = DataOf<ButtonData>(h);
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = c;
  cd.uItemState = UINT((down ? CDIS_SELECTED : 0) | (d && d->focused ? CDIS_FOCUS : 0) | (enabled ? 0 : CDIS_DISABLED) |
                       (Type(h) == BS_DEFPUSHBUTTON ? CDIS_DEFAULT : 0) | CDIS_SHOWKEYBOARDCUES);
  return NotifyParentHdr(h, NM_CUSTOMDRAW, &cd.hdr);
}

// A push button tells its parent of each stage of its paint: before its
// face (CDRF_SKIPDEFAULT there leaves the whole button to the parent) and
// before its caption and focus rectangle (CDRF_SKIPDEFAULT there keeps the
// face and leaves the rest to the parent).
void PaintPushButton(HWND h, HDC dc, const RECT& c, bool enabled) {
  auto* d = DataOf<ButtonData>(h);
  Window* w = Find(h, false);
  if (d == nullptr || w == nullptr) return;
  // Worked out once, so every stage told to the parent and the face itself agree on the state,
  // even if a handler changes it meanwhile.
  const bool down = d->pushed || ((w->style & BS_PUSHLIKE) && d->check == BST_CHECKED);
  const LRESULT erase = CustomDraw(h, dc, c, CDDS_PREERASE, down, enabled);
  // The parent may have destroyed the button while answering, so the window is looked up again
  // before its style is read.
  if ((erase & CDRF_SKIPDEFAULT) || (w = Find(h, false)) == nullptr) return;
  DrawButtonFace(dc, c, down, (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  if (erase & CDRF_NOTIFYPOSTERASE) CustomDraw(h, dc, c, CDDS_POSTERASE, down, enabled);
  // Selected before CDDS_PREPAINT is sent, so the parent finds the control's font in the device
  // context at that stage.
  SelectObject(dc, WindowFont(h));
  const LRESULT paint = CustomDraw(h, dc, c, CDDS_PREPAINT, down, enabled);
  if ((paint & CDRF_SKIPDEFAULT) || (w = Find(h, false)) == nullptr || (d = DataOf<ButtonData>(h)) == nullptr) return;
  RECT t = c;
  if (down) OffsetRect(&t, 1, 1);
  if (d->image && (w->style & BS_BITMAP)) {
    BITMAP bm{};
    GetObjectW(d->image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, d->image);
    // Centres the bitmap in the shifted rectangle: a 16-pixel bitmap on a 75-pixel face starts at
    // (0 + 75 - 16) / 2 = 29, and at 30 while the button is down.
    BitBlt(dc, (t.left + t.right - bm.bmWidth) / 2, (t.top + t.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0,
           0, SRCCOPY);
    // A bitmap can be selected into only one device context at a time, so it must leave this one
    // to be usable in the next paint.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    DrawControlText(dc, h, t, w->text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
  }
  if (d->focused) {
    // Taken from the unshifted c, so the focus rectangle stays put while the caption moves with
    // the press.
    RECT f = c;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
  if (paint & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, dc, c, CDDS_POSTPAINT, down, enabled);
}

void Paint(HWND h, HDC dc) {
  auto* d = DataOf<ButtonData>(h);
  Window* w = Find(h, false);
  if (d == nullptr || w == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  UINT type = w->style & BS_TYPEMASK;
  bool enabled = IsWindowEnabled(h);
  HWND parent = GetParent(h);
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di{ODT_BUTTON, UINT(w->id), 0, ODA_DRAWENTIRE,
                      UINT((d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)),
                      h, dc, c, 0};
    // An owner-drawn button paints nothing itself, not even its background; the parent gets the
    // whole client rectangle.
    SendMessageW(parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&di));
    return;
  }
  HBRUSH bg = ControlColour(h, dc, type == BS_GROUPBOX ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  SelectObject(dc, WindowFont(h));
  // BS_PUSHLIKE is tested before the check box and radio code, so such a button gets a push
  // button's face and shows its check as the down look.
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (w->style & BS_PUSHLIKE)) {
    PaintPushButton(h, dc, c, enabled);
    return;
  }
  // A group box leaves its inside to the controls it frames.
  if (type != BS_GROUPBOX) FillRect(dc, &c, bg);
  if (type == BS_GROUPBOX) {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // The top edge runs through the middle of the caption: with a 16-pixel font it lies 8 pixels
    // down.
    RECT frame{c.left, c.top + tm.tmHeight / 2, c.right, c.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    SIZE ext{};
    GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &ext);
    if (!w->text.empty()) {
      // Blanks the edge behind the caption, so it must come after DrawEdge and before the text.
      // For a text 50 wide the gap spans 8 to 62 and the text 10 to 60, leaving 2 pixels on each
      // side.
      RECT tr{c.left + 8, c.top, c.left + 8 + ext.cx + 4, c.top + tm.tmHeight};
      FillRect(dc, &tr, bg);
      OffsetRect(&tr, 2, 0);
      DrawControlText(dc, h, tr, w->text, DT_LEFT | DT_SINGLELINE, enabled);
    }
    return;
  }
  // Check boxes and radio buttons: a 13-pixel box, then the text.
  const int box = 13;
  bool leftText = (w->style & BS_LEFTTEXT) != 0;
  int by = (c.top + c.bottom - box) / 2;
  RECT b = leftText ? RECT{c.right - box, by, c.right, by + box} : RECT{c.left, by, c.left + box, by + box};
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  HBRUSH white = GetSysColorBrush(enabled && !d->pushed ? COLOR_WINDOW : COLOR_BTNFACE);
  if (radio) {
    HGDIOBJ oldBrush = SelectObject(dc, white);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    RECT e = b;
    // An octagon stands in for the circle. In a box from 0 to 13 it runs from (4,0) and (9,0)
    // round to (0,3); the right and bottom edges of a RECT are exclusive, hence the extra 1 there.
    POINT pts[8] = {{e.left + 4, e.top}, {e.right - 4, e.top}, {e.right - 1, e.top + 3}, {e.right - 1, e.bottom - 4},
                    {e.right - 4, e.bottom - 1}, {e.left + 4, e.bottom - 1}, {e.left, e.bottom - 4}, {e.left, e.top + 3}};
    Polygon(dc, pts, 8);
    if (d->check == BST_CHECKED) {
      RECT dot{e.left + 4, e.top + 4, e.right - 4, e.bottom - 4};
      FillRect(dc, &dot, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
  } else {
    DrawSunken(dc, b);
    RECT in = b;
    InflateRect(&in, -2, -2);
    FillRect(dc, &in, white);
    if (d->check != BST_UNCHECKED) {
      // An indeterminate box shows the same tick as a checked one, but in grey.
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(d->check == BST_CHECKED && enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      HGDIOBJ old = SelectObject(dc, pen);
      // Three strokes, each one pixel lower, make a thick tick inside the 9 by 9 interior. The
      // first goes from (1,3) down to (3,5) and up towards (8,0), whose end point LineTo leaves
      // out.
      for (int k = 0; k < 3; ++k) {
        MoveToEx(dc, in.left + 1, in.top + 3 + k, nullptr);
        LineTo(dc, in.left + 3, in.top + 5 + k);
        LineTo(dc, in.left + 8, in.top + k);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
  RECT t = leftText ? RECT{c.left, c.top, b.left - 4, c.bottom} : RECT{b.right + 4, c.top, c.right, c.bottom};
  UINT fmt = (w->style & BS_MULTILINE) ? DT_WORDBREAK | DT_VCENTER : DT_SINGLELINE | DT_VCENTER;
  DrawControlText(dc, h, t, w->text, fmt, enabled);
  if (d->focused) {
    SIZE ext{};
    GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &ext);
    // One pixel around the measured text: with a height of 20 and text 16 high, it runs from 1 to
    // 19.
    RECT f{t.left - 1, (t.top + t.bottom - ext.cy) / 2 - 1, t.left + ext.cx + 1, (t.top + t.bottom + ext.cy) / 2 + 1};
    DrawFocusRect(dc, &f);
  }
}

LRESULT ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return CreateData<ButtonData>(h, message, wParam, lParam);
    case WM_GETDLGCODE:
      switch (Type(h)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: {
      auto* d = DataOf<ButtonData>(h);
      return d && Checkable(Type(h)) ? d->check : 0;
    }
    case BM_SETCHECK: {
      auto* d = DataOf<ButtonData>(h);
      UINT type = Type(h);
      if (d == nullptr || !Checkable(type)) return 0;
      UINT v = UINT(wParam) & 3;
      // The mask lets through 0 to 3, so 3 becomes indeterminate on a three-state button, and 2 or
      // 3 becomes checked on the other types.
      if (v > MaxCheck(type)) v = MaxCheck(type);
      if (d->check != v) {
        d->check = v;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
          LONG s = GetWindowLongW(h, GWL_STYLE);
          // The tab stop follows the checked radio button, so Tab enters a group at its current
          // choice.
          SetWindowLongW(h, GWL_STYLE, v == BST_CHECKED ? (s | WS_TABSTOP) : (s & ~WS_TABSTOP));
        }
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE: {
      auto* d = DataOf<ButtonData>(h);
      if (d == nullptr) return 0;
      return (Checkable(Type(h)) ? d->check : 0) | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: {
      if (auto* d = DataOf<ButtonData>(h)) d->pushed = wParam != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_SETSTYLE: {
      LONG s = GetWindowLongW(h, GWL_STYLE);
      SetWindowLongW(h, GWL_STYLE, LONG((DWORD(s) & ~DWORD(0xFFFF)) | (DWORD(wParam) & 0xFFFF)));
      if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(h)) return 0;
      // The press takes focus and capture as a real one does. The release carries point (0,0),
      // which lies inside any client area that is not empty, so it counts as a click.
      SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      auto* d = DataOf<ButtonData>(h);
      if (d == nullptr) return 0;
      HANDLE old = d->image;
      d->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(h, nullptr, TRUE);
      // The previous image goes back to the sender, who can then dispose of it.
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: {
      auto* d = DataOf<ButtonData>(h);
      return d ? reinterpret_cast<LRESULT>(d->image) : 0;
    }
    case WM_LBUTTONDOWN:
      if (Type(h) == BS_GROUPBOX) return 0;
      SetFocus(h);
      SetCapture(h);
      // SetFocus runs focus handlers, here and in the parent, so the data is fetched only after
      // it.
      if (auto* d = DataOf<ButtonData>(h)) d->pushed = true;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      auto* d = DataOf<ButtonData>(h);
      if (d == nullptr || !d->pushed) return 0;
      // Cleared before Click, so the button already counts as released when BN_CLICKED arrives.
      d->pushed = false;
      ReleaseCapture();
      InvalidateRect(h, nullptr, TRUE);
      RECT c;
      GetClientRect(h, &c);
      // With the mouse captured, the point can lie left of or above the button. The SHORT casts
      // keep the sign: 0xFFFB reads as -5, which is outside, so the press ends without a click.
      POINT p{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
      if (PtInRect(&c, p)) Click(h);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) SendMessageW(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_SETFOCUS:
      if (auto* d = DataOf<ButtonData>(h)) d->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      if (GetWindowLongW(h, GWL_STYLE) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (auto* d = DataOf<ButtonData>(h)) {
        d->focused = false;
        // Losing focus cancels a press: the later release finds pushed false and no click follows.
        if (d->pushed) {
          d->pushed = false;
          ReleaseCapture();
        }
      }
      InvalidateRect(h, nullptr, TRUE);
      if (GetWindowLongW(h, GWL_STYLE) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_PAINT: return PaintWith(h, Paint);
    // Claims the background as erased, since Paint fills what it needs itself, which avoids a
    // flash between erasing and drawing.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

// EnsureStandardClasses calls this behind its static flag, so its calls register the class once.
void RegisterButtonClass() { RegisterSystemClass(u"Button", ButtonProc, 0, CS_GLOBALCLASS | CS_DBLCLKS, 0x0080); }

}  // namespace vlmplat::user
