// Private state of the window manager: classes, the window tree and the
// helpers the controls share. Windows are found by handle on every use, so a
// window destroyed inside a message is never touched again.
#pragma once

#include <vlmplat/winuser.h>
#include <vlmplat/wingdi.h>

#include <memory>
#include <string>
#include <vector>

namespace vlmplat::user {

// The per-window state of a built-in control.
struct ControlData {
  virtual ~ControlData() = default;
};

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;  // registered by the platform; any instance may use it
};

struct Window {
  HWND self = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT_PTR id = 0;  // the control id of a child, the menu of a top-level window
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // top of the z-order first
  std::u16string text;
  HFONT font = nullptr;
  RECT rect{};  // child: in the parent's client coordinates; top-level: screen
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::unique_ptr<ControlData> data;
  SCROLLINFO scroll[2]{};  // SB_HORZ, SB_VERT
  RECT update{};           // the part that needs painting (empty: none)
  bool erase = false;
  bool created = false;     // WM_NCCREATE answered
  bool destroying = false;  // WM_DESTROY sent
  HBITMAP surface = nullptr;  // top-level windows: the pixels of the window and its children
  HFONT ownFont = nullptr;    // a dialog's font from its template, freed with the dialog
  // Dialogs.
  bool dialog = false;
  bool ended = false;
  INT_PTR result = 0;
  SIZE baseUnits{8, 16};
};

// The window behind a handle, or null (ERROR_INVALID_WINDOW_HANDLE set when
// `report`).
Window* Find(HWND window, bool report = true);
// The class registered under a name (case-insensitive) or an atom for an instance.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance);
// Registers a class of the platform (button, edit, ...); `atom` 0 makes one.
void RegisterSystemClass(const char16_t* name, WNDPROC proc, int wndExtra, UINT style, ATOM atom = 0);
// The built-in classes of user32 and of the common controls.
void EnsureStandardClasses();
void RegisterCommonControlClasses(DWORD icc);

// Sends WM_COMMAND(id, code, control) to the control's parent.
LRESULT NotifyParent(HWND control, WORD code);
// Sends WM_NOTIFY with the header filled from the control.
LRESULT NotifyParentHdr(HWND control, UINT code, NMHDR* hdr);

// The window's font, or the default GUI font.
HFONT WindowFont(HWND window);
// Client rectangle of the window in its top-level window's coordinates.
RECT ClientInRoot(HWND window);
// The window's frame and client rectangles, both in screen coordinates.
RECT ScreenRect(HWND window);
RECT ScreenClient(HWND window);
HWND RootOf(HWND window);

// Virtual clock and the timers that run on it.
DWORD ClockNow();
void DestroyTimers(HWND window);
// Removes posted messages for a window that is gone.
void DropPosted(HWND window);

// Focus bookkeeping when a window goes away.
void ForgetFocus(HWND window);

// Dialog parts: template parsing (dialog_template.cpp) and creation.
bool IsDialogWindow(HWND window);
// Makes a dialog from a template of `size` bytes, with style bits added and
// removed first (property pages become child controls).
HWND CreateDialogStyled(HINSTANCE instance, const BYTE* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        DWORD addStyle, DWORD removeStyle);
// A template of a module (RT_DIALOG, through FindResourceW); false with the error set.
bool FindDialogResource(HINSTANCE instance, LPCWSTR name, const BYTE** data, DWORD* size);
// Runs a made dialog modally (the host's script drives it) and destroys it.
INT_PTR RunModalDialog(HWND dialog, HWND owner);
// A dialog the host answers itself (the file dialogs): the host's modal
// script acts on it like a user, step by step, until it is done (at most
// `steps` calls).
void RunModalScriptSteps(HWND dialog, int steps);
// A template handed over by address alone has no size: its own fields bound it.
constexpr size_t kUnboundedTemplate = size_t(1) << 24;
// The rectangle of a window's frame for its style (borders and caption).
RECT FrameInsets(DWORD style, DWORD exStyle);
// The point size a dialog font maps to and the base units for it.
SIZE BaseUnitsForPoints(int points);

// Painting: draws the window's frame (borders, caption) in root coordinates.
void PaintFrame(HDC dc, HWND window);
// Paints a window and its visible children into its root's surface.
void PaintTree(HWND window);

// Shared drawing of the controls (paint.cpp).
void DrawButtonFace(HDC dc, RECT r, bool pushed, bool isDefault);
void DrawSunken(HDC dc, RECT r);
void DrawControlText(HDC dc, HWND window, RECT r, const std::u16string& text, UINT format, bool enabled);
void DrawArrowBox(HDC dc, RECT r, int direction, bool enabled);  // 0 up, 1 down, 2 left, 3 right
// Scroll bars: whether a bar's range reaches past its page; a bar drawn in
// `r` (no thumb and grey arrows while there is nothing to scroll).
bool Scrollable(const SCROLLINFO& info);
void DrawScrollBar(HDC dc, RECT r, bool vertical, const SCROLLINFO& info, bool enabled);
// A control's own bar (SB_HORZ / SB_VERT) over `total` units of which `page`
// show from `pos`: shown exactly while they overflow, or always, disabled,
// with `keep`. Returns whether it shows.
bool FitScrollBar(HWND window, int bar, int total, int page, int pos, bool keep);
// The position a WM_HSCROLL / WM_VSCROLL request asks of a window's bar,
// `line` units to a line, kept within the range.
int ScrollTarget(HWND window, int bar, WPARAM request, int line);
// The lines (negative: up) a WM_MOUSEWHEEL turn asks for.
int WheelLines(WPARAM wParam);
// Colour brush the parent chooses for a control (WM_CTLCOLOR*), default otherwise.
HBRUSH ControlColour(HWND control, HDC dc, UINT message);

// WM_NCCREATE of a built-in control: its state, then the default answer.
template <typename T>
LRESULT CreateData(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Window* w = Find(window, false)) w->data = std::make_unique<T>();
  return DefWindowProcW(window, message, wParam, lParam);
}
// WM_PAINT: BeginPaint, the painter, EndPaint.
LRESULT PaintWith(HWND window, void (*paint)(HWND, HDC));
// The metrics of the window's font.
TEXTMETRICW FontMetricsOf(HWND window);
// The middle of the window's client area (client coordinates).
POINT ClientCentre(HWND window);

template <typename T>
T* DataOf(HWND window) {
  Window* w = Find(window, false);
  return w ? dynamic_cast<T*>(w->data.get()) : nullptr;
}

// The standard classes' registrations (one per control file).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterScrollBarClass();

// A combo box's drop-down as the user works it (combobox.cpp).
BOOL ComboDropDown(HWND combo);
BOOL ComboCloseUp(HWND combo, BOOL ok);
BOOL ComboHover(HWND combo, int index);
// Brings the item into view in the dropped list as a user does and clicks it.
BOOL ComboClickItem(HWND combo, int index);
// The dropped list of a combo box while it shows, or null.
HWND ComboDroppedList(HWND combo);
int ComboCount(HWND combo);

std::u16string Utf16(LPCWSTR text);
// The text of a name-or-id argument: an id (< 0x10000) gives "#<id>".
std::u16string NameOrId(LPCWSTR name);

}  // namespace vlmplat::user
