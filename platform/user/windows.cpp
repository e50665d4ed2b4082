// The window tree: classes, creation and destruction, the window's long
// values, text, visibility, enabled state and focus. Top-level windows are
// children of the desktop window inside the tree; GetParent shows them as
// Windows does (the owner of a pop-up, nothing for an overlapped window).
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/internal.h"
#include "user/user_internal.h"
#include "user/window.h"

namespace vlmplat::user {
namespace {

// Tag placed above the slot bits of every handle made here, so that a window handle can be told
// from other numbers by its high part.
constexpr uintptr_t kWindowKind = 0x40;

// All state of the window manager. The map owns each Window through a unique_ptr, so a Window
// pointer survives other insertions and becomes invalid only when that window is erased. The tree
// itself, focus, active window and capture are kept as handles and looked up again on use.
struct Tree {
  std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<std::shared_ptr<WindowClass>> classes;
  uint32_t nextSlot = 1;
  ATOM nextAtom = 0xC000;
  HWND desktop = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

// The tree is created on first use and never deleted, so it stays usable while static objects are
// being destroyed at exit.
Tree& State() {
  static Tree* tree = new Tree;
  return *tree;
}

// Slots are handed out in a cycle, skipping those of live windows, so a
// stale handle rarely meets a new window and a live one never does.
HWND NewHandle() {
  Tree& t = State();
  for (;;) {
    uintptr_t v = (kWindowKind << kHandleKindShift) | (uintptr_t(t.nextSlot) << 2);
    // The slot goes back to 1 before its value times 4 could reach the kind bits. Slot 0 is never
    // used; slot 1 gives the low part 4, slot 2 gives 8.
    t.nextSlot = t.nextSlot + 1 >= (1u << kHandleKindShift) / 4 ? 1 : t.nextSlot + 1;
    if (t.windows.find(v) == t.windows.end()) return reinterpret_cast<HWND>(v);
  }
}

// The desktop is built on first need and is the only window without a parent. Its handle is stored
// in the tree before anything asks IsDesktop about it, and no creation messages are sent for it.
Window* Desktop() {
  Tree& t = State();
  if (t.desktop == nullptr) {
    auto w = std::make_unique<Window>();
    w->self = NewHandle();
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    w->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    w->text = u"";
    auto cls = std::make_shared<WindowClass>();
    cls->name = u"#32769";
    cls->atom = 0x8001;
    cls->proc = DefWindowProcW;
    cls->system = true;
    w->cls = cls;
    w->proc = DefWindowProcW;
    w->created = true;
    t.desktop = w->self;
    t.windows.emplace(reinterpret_cast<uintptr_t>(w->self), std::move(w));
  }
  return t.windows[reinterpret_cast<uintptr_t>(t.desktop)].get();
}

// The null test matters before the desktop exists: the stored handle is then null too, and a null
// parent would otherwise count as the desktop.
bool IsDesktop(HWND h) { return h != nullptr && h == State().desktop; }

bool TopLevel(const Window* w) { return IsDesktop(w->parent); }

// Removes the window from its parent's list only; its own parent field keeps the old value, so a
// caller that moves the window must set a new one.
void Unlink(Window* w) {
  if (Window* p = Find(w->parent, false)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->self), c.end());
  }
}

// A window's ancestors are visible up to the desktop.
bool VisibleChain(const Window* w) {
  // A window without WS_CHILD is decided by its own style, whatever its owner does. A child needs
  // every parent up to such a window to be visible, and a broken chain ends with null and counts
  // as hidden.
  while (w != nullptr && !IsDesktop(w->self)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!(w->style & WS_CHILD)) return true;
    w = Find(w->parent, false);
  }
  return w != nullptr;
}

// First pass of destruction: WM_DESTROY goes to the parent before its children, while the whole
// subtree still exists. The child list is copied because handlers may change it, and the
// destroying flag keeps a child from getting the message twice if a handler destroys it itself.
void SendDestroy(HWND h) {
  SendMessageW(h, WM_DESTROY, 0, 0);
  Window* w = Find(h, false);
  if (w == nullptr) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    if (Window* kw = Find(k, false); kw && !kw->destroying) {
      kw->destroying = true;
      SendDestroy(k);
    }
  }
}

// Second pass: children are removed before their parent, so no window loses its parent while it is
// still in the map. The erase at the end frees the Window, and no pointer to it may be used
// afterwards.
void SendNcDestroy(HWND h) {
  Window* w = Find(h, false);
  if (w == nullptr) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) SendNcDestroy(k);
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  w = Find(h, false);
  if (w == nullptr) return;
  // Timers, posted messages and focus are cleared after WM_NCDESTROY, so whatever its handler
  // still started for this window is removed as well.
  DestroyTimers(h);
  vlmplat::DestroySystemMenu(h);
  DropPosted(h);
  ForgetFocus(h);
  if (w->surface) DeleteObject(w->surface);
  if (w->ownFont) DeleteObject(w->ownFont);
  Unlink(w);
  State().windows.erase(reinterpret_cast<uintptr_t>(h));
}

}  // namespace

// The returned pointer is good only until a message is sent, because any handler may destroy the
// window. Callers therefore keep the handle and call this again after each SendMessageW. With
// `report` false the last error is left untouched.
Window* Find(HWND window, bool report) {
  Tree& t = State();
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(window));
  if (window == nullptr || it == t.windows.end()) {
    if (report) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

std::u16string Utf16(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

std::u16string NameOrId(LPCWSTR name) {
  // An id of 5 gives "#5", the textual form Windows uses for numeric names.
  if (IS_INTRESOURCE(name)) return u"#" + FromUtf8(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
  return Utf16(name);
}

namespace {

// Case-insensitive comparison of a class name, without making copies.
bool SameName(const std::u16string& a, LPCWSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == 0 || FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  // Both strings must end together: "Edit" does not match "EditBox", whose next character here is
  // not the null.
  return b[i] == 0;
}

}  // namespace

// The first pass takes a class the instance may use: a platform class, a global one, or its own; a
// null instance accepts any. The second pass drops that condition. A name below 0x10000 is
// compared with the atom instead of the text.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance) {
  EnsureStandardClasses();
  for (auto& c : State().classes) {
    bool match = IS_INTRESOURCE(name) ? c->atom == WORD(reinterpret_cast<ULONG_PTR>(name))
                                      : (name != nullptr && SameName(c->name, name));
    if (match && (c->system || (c->style & CS_GLOBALCLASS) || c->instance == instance || instance == nullptr))
      return c;
  }
  // A class of another module is still found when none of this module matches.
  for (auto& c : State().classes) {
    bool match = IS_INTRESOURCE(name) ? c->atom == WORD(reinterpret_cast<ULONG_PTR>(name))
                                      : (name != nullptr && SameName(c->name, name));
    if (match) return c;
  }
  return nullptr;
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, int wndExtra, UINT style, ATOM atom) {
  Tree& t = State();
  for (auto& c : t.classes) {
    // A name that is already taken keeps its first registration, so registering the standard
    // classes again changes nothing.
    if (EqualsNoCase(c->name, name)) return;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = atom ? atom : t.nextAtom++;
  c->proc = proc;
  c->wndExtra = wndExtra;
  c->style = style;
  c->system = true;
  t.classes.push_back(c);
}

// Climbs until the parent is the desktop. The desktop is its own root and needs a separate test,
// since its parent is null; a dead handle gives null.
HWND RootOf(HWND window) {
  Window* w = Find(window, false);
  while (w && !TopLevel(w) && !IsDesktop(w->self)) w = Find(w->parent, false);
  return w ? w->self : nullptr;
}

RECT FrameInsets(DWORD style, DWORD exStyle) {
  LONG edge = 0;
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so it must be compared as a whole:
  // a plain border shares one bit with it. A captioned window with a client edge gets 3 + 2 = 5 on
  // each side, and the caption height on top of that.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) edge = 3;
  else if (style & WS_THICKFRAME) edge = 4;
  else if (style & WS_BORDER) edge = 1;
  if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (exStyle & WS_EX_STATICEDGE) edge += 1;
  RECT r{edge, edge, edge, edge};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
  if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

// Works together with ScreenClient, each climbing one level for the other, until a top-level
// window gives its stored screen rectangle. With a one-pixel border, a top-level window at 100,50
// has its client area at 101,51, and a child stored at 10,10 appears at 111,61.
RECT ScreenRect(HWND window) {
  Window* w = Find(window, false);
  if (w == nullptr) return RECT{};
  if (IsDesktop(window) || TopLevel(w)) return w->rect;
  RECT pc = ScreenClient(w->parent);
  return RECT{pc.left + w->rect.left, pc.top + w->rect.top, pc.left + w->rect.right, pc.top + w->rect.bottom};
}

RECT ScreenClient(HWND window) {
  Window* w = Find(window, false);
  if (w == nullptr) return RECT{};
  RECT r = ScreenRect(window);
  RECT in = FrameInsets(w->style, w->exStyle);
  RECT c{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
  // A window smaller than its frame gets an empty client area instead of a rectangle turned inside
  // out.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// The origin is the corner of the root's frame, not of its client area, because the root's surface
// holds the frame too. A child at 111,61 in a root at 100,50 gives 11,11.
RECT ClientInRoot(HWND window) {
  RECT c = ScreenClient(window);
  RECT root = ScreenRect(RootOf(window));
  OffsetRect(&c, -root.left, -root.top);
  return c;
}

HFONT WindowFont(HWND window) {
  Window* w = Find(window, false);
  if (w && w->font) return w->font;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Only a child reports to its parent; other windows get 0. The id fills the low word and the code
// the high word, so an id is cut to 16 bits here.
LRESULT NotifyParent(HWND control, WORD code) {
  Window* w = Find(control, false);
  if (w == nullptr || !(w->style & WS_CHILD)) return 0;
  HWND parent = w->parent;
  return SendMessageW(parent, WM_COMMAND, MAKELONG(WORD(w->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentHdr(HWND control, UINT code, NMHDR* hdr) {
  Window* w = Find(control, false);
  if (w == nullptr) return 0;
  NMHDR local{};
  // Without a header from the caller a local one serves for the length of the call. A caller's
  // header may be the start of a larger notification structure, whose remaining fields reach the
  // parent unchanged.
  if (hdr == nullptr) hdr = &local;
  hdr->hwndFrom = control;
  hdr->idFrom = w->id;
  hdr->code = code;
  HWND parent = (w->style & WS_CHILD) ? w->parent : w->owner;
  return SendMessageW(parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(hdr));
}

// Only clears the handles and sends no messages, since the window is already past WM_NCDESTROY
// when SendNcDestroy calls this.
void ForgetFocus(HWND window) {
  Tree& t = State();
  if (t.focus == window) t.focus = nullptr;
  if (t.active == window) t.active = nullptr;
  if (t.capture == window) t.capture = nullptr;
}

}  // namespace vlmplat::user

using namespace vlmplat;
using namespace vlmplat::user;

// ---- classes -----------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // The size must match exactly, and the extra bytes must not be negative, because creation turns
  // their count into a size_t for the window's storage.
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr ||
      wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureStandardClasses();
  Tree& t = State();
  std::u16string name = IS_INTRESOURCE(wc->lpszClassName) ? NameOrId(wc->lpszClassName) : Utf16(wc->lpszClassName);
  for (auto& c : t.classes) {
    // Two instances may each register the same name, but the name of a platform class can not be
    // taken by anyone. The comparison ignores case.
    if (EqualsNoCase(c->name, name) && (c->instance == wc->hInstance || c->system)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = t.nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  t.classes.push_back(c);
  return c->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  Tree& t = State();
  for (auto it = t.classes.begin(); it != t.classes.end(); ++it) {
    auto& c = *it;
    bool match = IS_INTRESOURCE(className) ? c->atom == WORD(reinterpret_cast<ULONG_PTR>(className))
                                           : (className && EqualsNoCase(c->name, className));
    // Only the registering instance can remove its class. Existing windows hold the class by
    // shared_ptr and keep working after it has left the list.
    if (match && !c->system && c->instance == instance) {
      t.classes.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// The class name handed out points into the class itself, so it is valid only while the class
// exists. No menu name is stored at registration, so null is returned for it.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out) {
  auto c = FindClass(className, instance);
  if (c == nullptr || out == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style, c->proc, c->clsExtra, c->wndExtra, c->instance, c->icon,
                     c->cursor, c->background, nullptr, c->name.c_str(), nullptr};
  return TRUE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  Window* w = Find(window);
  if (w == nullptr || buffer == nullptr || size <= 0) return 0;
  // One place is kept for the null, so a buffer of 64 takes at most 63 characters. The returned
  // length leaves out the null.
  int n = std::min<int>(int(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), size_t(n) * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

// ---- creation and destruction -------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = FindClass(className, instance);
  if (cls == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The desktop must exist before the window is linked, because a top-level window becomes its
  // child.
  Window* desk = Desktop();
  Window* p = parent ? Find(parent) : nullptr;
  if (parent && p == nullptr) return nullptr;
  if ((style & WS_CHILD) && p == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->self = NewHandle();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->instance = instance;
  w->text = windowName && !IS_INTRESOURCE(windowName) ? std::u16string(windowName) : std::u16string();
  w->extra.assign(size_t(cls->wndExtra), 0);
  // A default x replaces y as well, and a default width also sets the height, so y or height
  // passed along with it is ignored.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 400;
    height = 300;
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else {
    w->parent = desk->self;
    // The owner is always a top-level window: when a child is given as parent, the root above it
    // is taken.
    w->owner = parent ? RootOf(parent) : nullptr;
    w->id = reinterpret_cast<UINT_PTR>(menu);
  }
  // A bar starts with the range 0 to 100, page 0 and position 0.
  for (auto& s : w->scroll) s = SCROLLINFO{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
  HWND h = w->self;
  Window* raw = w.get();
  // The window enters the map and its parent's list before the first message, since handlers find
  // it by handle. From here on the map owns it, and the code goes on with the handle.
  State().windows.emplace(reinterpret_cast<uintptr_t>(h), std::move(w));
  Window* holder = Find(raw->parent, false);
  if (holder) {
    // The front of the list is the top of the z-order: a new top-level window goes above the
    // others, a new child below its siblings.
    if (style & WS_CHILD) holder->children.push_back(h);
    else holder->children.insert(holder->children.begin(), h);
  }

  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
  // A zero answer refuses the window. It never got as far as WM_CREATE, so it is removed without
  // WM_DESTROY, by the second pass alone; a handler may also have removed it already.
  if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (Find(h, false)) SendNcDestroy(h);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (Window* nw = Find(h, false)) nw->created = true;
  // An answer of -1 cancels the creation, this time through the full DestroyWindow, as the window
  // was already accepted by WM_NCCREATE.
  if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (Find(h, false)) DestroyWindow(h);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A WM_CREATE handler may destroy its own window and still answer success, so existence is
  // tested again before the first WM_SIZE.
  if (Find(h, false) == nullptr) return nullptr;
  RECT client;
  GetClientRect(h, &client);
  SendMessageW(h, WM_SIZE, 0, MAKELONG(client.right, client.bottom));
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(parent, WM_PARENTNOTIFY, MAKELONG(WM_CREATE, WORD(reinterpret_cast<UINT_PTR>(menu))),
                 reinterpret_cast<LPARAM>(h));
  // The size and parent messages may have destroyed the window too, and a dead handle must not be
  // returned.
  return Find(h, false) ? h : nullptr;
}

// Order matters: owned windows are destroyed first, then the parent is told, the window is hidden
// and loses the focus, and only then do the two message passes run. The desktop is refused with
// ERROR_ACCESS_DENIED.
BOOL DestroyWindow(HWND window) {
  Window* w = Find(window);
  if (w == nullptr || IsDesktop(window)) {
    if (w) SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A handler that destroys the window again during its destruction ends here, which prevents
  // endless recursion.
  if (w->destroying) return TRUE;
  // Owned windows go first.
  std::vector<HWND> owned;
  // The handles are collected first, because destroying a window erases from the map being walked.
  for (auto& [k, v] : State().windows) {
    if (v->owner == window && !v->destroying) owned.push_back(v->self);
  }
  for (HWND o : owned) DestroyWindow(o);
  // Destroying the owned windows ran their handlers, which may have destroyed this one; the old
  // pointer can not be used.
  w = Find(window, false);
  if (w == nullptr) return TRUE;
  w->destroying = true;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKELONG(WM_DESTROY, WORD(w->id)), reinterpret_cast<LPARAM>(window));
  if (Window* again = Find(window, false); again && (again->style & WS_VISIBLE)) {
    again->style &= ~WS_VISIBLE;
  }
  // The focus leaves a window that is going away.
  HWND focus = State().focus;
  // The focus is cleared directly, without WM_KILLFOCUS to the window that is going away.
  if (focus && (focus == window || IsChild(window, focus))) State().focus = nullptr;
  SendDestroy(window);
  SendNcDestroy(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window, false) != nullptr; }

// A window is not its own child. The climb stops at a window without WS_CHILD, so an owned pop-up
// does not count as a child of its owner.
BOOL IsChild(HWND parent, HWND window) {
  Window* w = Find(window, false);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent, false);
  }
  return FALSE;
}

HWND GetParent(HWND window) {
  Window* w = Find(window);
  if (w == nullptr) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// The stored rectangle and the styles stay as they are, so a child's same coordinates now count
// from the new parent's client area. The window goes to the bottom of the new parent's z-order. A
// former top-level window reports the desktop as its old parent.
HWND SetParent(HWND window, HWND parent) {
  Window* w = Find(window);
  if (w == nullptr) return nullptr;
  Window* p = parent ? Find(parent) : Desktop();
  if (p == nullptr) return nullptr;
  HWND old = TopLevel(w) ? nullptr : w->parent;
  Unlink(w);
  w->parent = p->self;
  p->children.push_back(window);
  return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND window, UINT flags) {
  Window* w = Find(window);
  if (w == nullptr || IsDesktop(window)) return nullptr;
  switch (flags) {
    // For a top-level window this is the desktop, where GetParent gives the owner or null.
    case GA_PARENT: return w->parent;
    case GA_ROOT: return RootOf(window);
    case GA_ROOTOWNER: {
      HWND r = RootOf(window);
      // Alternates between root and owner until a window has no owner: for a dialog owned by a
      // main window, the result is the main window.
      while (Window* rw = Find(r, false)) {
        if (rw->owner == nullptr) break;
        r = rw->owner;
      }
      return r;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetWindow(HWND window, UINT command) {
  Window* w = Find(window);
  if (w == nullptr) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->owner;
  Window* p = Find(w->parent, false);
  if (p == nullptr) return nullptr;
  // The window itself stands in its parent's list, so the first and last siblings exist; an only
  // child is both. The list runs from top to bottom, so the next window is the one below.
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), window);
  switch (command) {
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return (it != c.end() && it + 1 != c.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return (it != c.end() && it != c.begin()) ? *(it - 1) : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetDesktopWindow() { return Desktop()->self; }
HWND GetActiveWindow() { return State().active; }
// Activation is kept for top-level windows, so a child activates its root. Only the stored handle
// changes; no activation messages are sent, and the focus stays where it is.
HWND SetActiveWindow(HWND window) {
  HWND old = State().active;
  if (window && !Find(window)) return nullptr;
  State().active = window ? RootOf(window) : nullptr;
  return old;
}
HWND GetForegroundWindow() { return State().active; }
BOOL SetForegroundWindow(HWND window) { return SetActiveWindow(window) != nullptr || GetActiveWindow() == window; }

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  Window* p = parent ? Find(parent) : Desktop();
  if (p == nullptr) return nullptr;
  std::vector<HWND> kids = p->children;
  // The search starts behind `after`, which itself is skipped; if `after` is not a direct child of
  // the parent, nothing is found. Only direct children are looked at.
  bool started = after == nullptr;
  for (HWND k : kids) {
    if (!started) {
      started = k == after;
      continue;
    }
    Window* w = Find(k, false);
    if (w == nullptr) continue;
    bool classOk = className == nullptr ||
                   (IS_INTRESOURCE(className) ? w->cls->atom == WORD(reinterpret_cast<ULONG_PTR>(className))
                                              : EqualsNoCase(w->cls->name, className));
    // The title is compared exactly, including case, with the stored text; no WM_GETTEXT is sent.
    bool nameOk = windowName == nullptr || w->text == windowName;
    if (classOk && nameOk) return k;
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = parent ? Find(parent) : Desktop();
  if (p == nullptr || proc == nullptr) return FALSE;
  // The callback may create or destroy windows, so it walks a copy and each handle is tested
  // before its turn, and once more before its own children are visited.
  std::vector<HWND> kids = p->children;
  for (HWND k : kids) {
    if (!Find(k, false)) continue;
    if (!proc(k, lParam)) return TRUE;
    if (Find(k, false)) EnumChildWindows(k, proc, lParam);
  }
  return TRUE;
}

// ---- long values ------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return LONG_PTR(w->id);
    // The style passes through LONG and is sign-extended, so WS_POPUP (0x80000000) makes a
    // negative value in a wider LONG_PTR.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  // Offsets from 0 up address the class's extra bytes, and the whole value must fit: with 16 extra
  // bytes and an 8-byte LONG_PTR the last valid offset is 8. The copy by memcpy allows offsets
  // that are not aligned.
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // A null procedure is refused, since the window's next message would have nothing to call.
      if (value == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // A child's place in the tree is changed by SetParent, not here; only other windows take a
      // new owner.
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = LONG_PTR(w->id);
      w->id = UINT_PTR(value);
      return old;
    case GWL_STYLE: {
      old = LONG_PTR(LONG(w->style));
      DWORD v = DWORD(value);
      // WS_CHILD can not be changed once the window has its place in the tree.
      v = (v & ~DWORD(WS_CHILD)) | (w->style & WS_CHILD);
      w->style = v;
      return old;
    }
    case GWL_EXSTYLE:
      old = LONG_PTR(LONG(w->exStyle));
      w->exStyle = DWORD(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default: break;
  }
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // The old value must be read before the new one overwrites it.
  std::memcpy(&old, w->extra.data() + index, sizeof old);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  // The old value may well be 0, which is also the answer on failure, so the cleared error lets
  // the caller tell the two apart.
  SetLastError(0);
  return old;
}

LONG GetWindowLongW(HWND window, int index) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  // Near the end of the extra bytes a LONG may fit where a LONG_PTR does not. With 12 bytes and an
  // 8-byte LONG_PTR, offset 8 is read here as a LONG, while offset 4 still takes the wider path.
  if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size() && size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return LONG(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  // With only 4 extra bytes, offset 0 is stored here as a single LONG; the wider function would
  // reject it. Named indices are negative and go on to SetWindowLongPtrW, which also keeps
  // WS_CHILD unchanged.
  if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size() && size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  return LONG(SetWindowLongPtrW(window, index, value));
}

// ---- text -----------------------------------------------------------------------------------------------

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!Find(window)) return FALSE;
  // The text goes through the window's procedure, so a control can react to the change. Null is
  // sent as an empty string.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) > 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  // The buffer is emptied before the checks, so a caller that ignores the result still finds a
  // terminated string after a dead handle.
  if (buffer && size > 0) buffer[0] = 0;
  if (!Find(window) || buffer == nullptr || size <= 0) return 0;
  return int(SendMessageW(window, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
  if (!Find(window)) return 0;
  return int(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- state ---------------------------------------------------------------------------------------------------

BOOL ShowWindow(HWND window, int command) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  const bool was = (w->style & WS_VISIBLE) != 0;
  // Minimizing is treated as hiding here; any other command shows the window.
  const bool show = command != SW_HIDE && command != SW_MINIMIZE;
  if (was != show) {
    SendMessageW(window, WM_SHOWWINDOW, show, 0);
    // WM_SHOWWINDOW is sent while the style still has the old visibility, and its handler may
    // destroy the window, so the pointer is looked up again before the style changes.
    if ((w = Find(window, false)) == nullptr) return was;
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    if (!show && (State().focus == window || IsChild(window, State().focus))) {
      // The focus leaves a window that disappears, to its parent as on Windows.
      HWND target = (w->style & WS_CHILD) ? w->parent : nullptr;
      SetFocus(target);
    }
    if ((w = Find(window, false)) != nullptr) InvalidateRect(window, nullptr, TRUE);
    // Commands that show without activating, such as SW_SHOWNA, leave the active window alone, and
    // a child never becomes active itself.
    if (show && (command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT) && w &&
        !(w->style & WS_CHILD))
      State().active = window;
  }
  return was;
}

BOOL IsWindowVisible(HWND window) {
  Window* w = Find(window, false);
  return w != nullptr && VisibleChain(w);
}

// Returns whether the window was disabled before the call, not whether the call succeeded. When
// the state already matches, no message is sent and nothing is repainted.
BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = Find(window);
  if (w == nullptr) return FALSE;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  // WS_DISABLED is already set at this point, so a WM_KILLFOCUS handler can not give the focus
  // back to this window: SetFocus refuses it.
  if (!enable && State().focus == window) SetFocus(nullptr);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(window, nullptr, TRUE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window* w = Find(window, false);
  return w != nullptr && !(w->style & WS_DISABLED);
}

// Returns the window that had the focus before. Null also means that the new window is dead or
// disabled, in which case the focus stays where it was.
HWND SetFocus(HWND window) {
  Tree& t = State();
  HWND old = t.focus;
  if (window != nullptr) {
    Window* w = Find(window);
    if (w == nullptr) return nullptr;
    if (w->style & WS_DISABLED) return nullptr;
  }
  if (window == old) return old;
  // The stored focus still names the old window while it handles WM_KILLFOCUS, so GetFocus called
  // from there returns that window.
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // A window may have moved the focus itself while losing it.
  if (window && !Find(window, false)) return old;
  // This assignment comes after the old window's handler and decides over any focus change made in
  // it. The root is made active before WM_SETFOCUS, so its handler already sees both new values.
  t.focus = window;
  if (window) {
    t.active = RootOf(window);
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() { return State().focus; }
HWND SetCapture(HWND window) {
  HWND old = State().capture;
  // A dead or null handle clears the capture instead of storing something no message could reach.
  State().capture = Find(window, false) ? window : nullptr;
  return old;
}
BOOL ReleaseCapture() {
  State().capture = nullptr;
  return TRUE;
}
HWND GetCapture() { return State().capture; }

HMENU GetMenu(HWND window) {
  Window* w = Find(window);
  // The id field holds a menu only for windows without WS_CHILD; for a child it is the control id
  // and must not be returned as a menu handle.
  if (w == nullptr || (w->style & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(w->id);
}
