// Rectangles of windows: where a window is, moving and sizing it, mapping
// points between windows, and the update rectangle painting works from.
#include <algorithm>

#include "user/window.h"

using namespace vlmplat::user;

// Keeps the place, stacking order and pending paint area of windows, and converts points between
// client and screen coordinates. The window functions look the handle up with Find and take screen
// positions from ScreenRect and ScreenClient. SetWindowPos stores the new state first, then sends
// WM_MOVE and WM_SIZE and invalidates. InvalidateRect merely merges an area into the window's
// update rectangle; UpdateWindow hands a visible window with a pending area to PaintTree. The
// rectangle helpers between them carry the arithmetic and tolerate null pointers.
BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (rect == nullptr || !Find(window)) return FALSE;
  *rect = ScreenRect(window);
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (rect == nullptr || !Find(window)) return FALSE;
  // Only the size is kept: a client area from (110, 220) to (310, 320) on screen gives (0, 0, 200,
  // 100).
  RECT c = ScreenClient(window);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  // Kept to decide at the end whether WM_MOVE and WM_SIZE are due.
  RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    // A negative size counts as 0, so the rectangle never turns inside out here.
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  // Stored before any message goes out, so handlers that ask for the rectangle see the new one.
  w->rect = r;
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
    if (Window* p = Find(w->parent, false)) {
      auto& c = p->children;
      // The list runs from front to back. Taking the window out before putting it back keeps it
      // from appearing twice.
      c.erase(std::remove(c.begin(), c.end(), window), c.end());
      if (insertAfter == HWND_BOTTOM) c.push_back(window);
      else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) c.insert(c.begin(), window);
      else {
        // Places the window directly behind insertAfter: C after A turns A, B, C into A, C, B. If
        // insertAfter isn't a sibling, the window goes to the back.
        auto it = std::find(c.begin(), c.end(), insertAfter);
        c.insert(it == c.end() ? c.end() : it + 1, window);
      }
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  // Showing or hiding runs handlers that may destroy the window; from here on it is reached by its
  // handle, not through `w`.
  if (!Find(window, false)) return TRUE;
  if (r.left != old.left || r.top != old.top) SendMessageW(window, WM_MOVE, 0, MAKELONG(r.left, r.top));
  if ((r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top)) {
    RECT c;
    GetClientRect(window, &c);
    // WM_SIZE carries the client size, although the outer size decides whether it is sent.
    SendMessageW(window, WM_SIZE, 0, MAKELONG(c.right, c.bottom));
  }
  if (!(flags & SWP_NOREDRAW)) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insertAfter irrelevant; without it, null would mean HWND_TOP.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if ((from && !Find(from)) || (to && !Find(to))) return 0;
  // A null handle stands for the screen, with its origin at 0. From a client origin of (100, 50)
  // to one of (30, 20), points move by (70, 30).
  RECT a = from ? ScreenClient(from) : RECT{};
  RECT b = to ? ScreenClient(to) : RECT{};
  LONG dx = a.left - b.left, dy = a.top - b.top;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A zero offset looks like the failure result, so the last error is cleared for callers to tell
  // them apart.
  SetLastError(0);
  return MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy)));
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  if (point == nullptr || !Find(window)) return FALSE;
  RECT c = ScreenClient(window);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  if (point == nullptr || !Find(window)) return FALSE;
  RECT c = ScreenClient(window);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

// Takes client coordinates of the parent and looks at direct children only, front to back, hidden
// ones included. Gives the parent if no child is hit, and null outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* p = Find(parent);
  if (p == nullptr) return nullptr;
  RECT c = ScreenClient(parent);
  POINT s{point.x + c.left, point.y + c.top};
  for (HWND k : p->children) {
    RECT r = ScreenRect(k);
    if (PtInRect(&r, s)) return k;
  }
  RECT all{0, 0, c.right - c.left, c.bottom - c.top};
  return PtInRect(&all, point) ? parent : nullptr;
}

HWND WindowFromPoint(POINT point) {
  HWND at = nullptr;
  HWND scan = GetDesktopWindow();
  // Descends one level per round into the frontmost visible child under the point, until none is
  // hit. A point over the bare desktop gives null.
  for (;;) {
    Window* w = Find(scan, false);
    HWND next = nullptr;
    for (HWND k : w->children) {
      Window* kw = Find(k, false);
      RECT r = ScreenRect(k);
      if (kw && (kw->style & WS_VISIBLE) && PtInRect(&r, point)) {
        next = k;
        break;
      }
    }
    if (next == nullptr) break;
    at = scan = next;
  }
  return at;
}

// The right and bottom edges lie outside, so adjoining rectangles share no point: 0 to 10 contains
// 9 but not 10.
BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
// Moves both edges of an axis, so the width changes by twice dx; negative values shrink.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* rect) { return rect == nullptr || rect->left >= rect->right || rect->top >= rect->bottom; }
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local first, so `out` may be one of the inputs, as in InvalidateRect. Rectangles
  // that only touch give an empty result.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{};
    return FALSE;
  }
  *out = r;
  return TRUE;
}
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty operand is left out; otherwise a zeroed rectangle would stretch the union to the
  // origin.
  if (IsRectEmpty(a)) *out = IsRectEmpty(b) ? RECT{} : *b;
  else if (IsRectEmpty(b)) *out = *a;
  else *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL CopyRect(LPRECT out, const RECT* in) {
  if (out == nullptr || in == nullptr) return FALSE;
  *out = *in;
  return TRUE;
}

// ---- update rectangles ------------------------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  Window* w = window ? Find(window) : nullptr;
  if (w == nullptr) return window == nullptr;
  RECT c;
  GetClientRect(window, &c);
  RECT r = rect ? *rect : c;
  // An area wholly outside the client area becomes empty and leaves the update rectangle's extent
  // unchanged.
  IntersectRect(&r, &r, &c);
  // One bounding rectangle holds all pending areas: (0, 0, 10, 10) and (50, 50, 60, 60) become (0,
  // 0, 60, 60).
  UnionRect(&w->update, &w->update, &r);
  w->erase = w->erase || erase;
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  // Clears only when the whole pending area is covered, as a single rectangle can't describe what
  // a partial validation would leave.
  if (rect == nullptr || (rect->left <= w->update.left && rect->top <= w->update.top &&
                          rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
    w->update = RECT{};
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  if (rect) *rect = w->update;
  return !IsRectEmpty(&w->update);
}

BOOL UpdateWindow(HWND window) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  // A hidden window keeps its update rectangle pending.
  if (!IsRectEmpty(&w->update) && IsWindowVisible(window)) PaintTree(window);
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, void*, UINT flags) {
  if (window == nullptr) window = GetDesktopWindow();
  if (!Find(window)) return FALSE;
  // The order matters: painting comes last and so includes an area invalidated by the same call.
  if (flags & RDW_INVALIDATE) InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(window, rect);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
  return TRUE;
}
