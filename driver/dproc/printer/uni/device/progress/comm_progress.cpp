/*
 * Shows one modeless progress window for any number of nested operations, using a count kept in
 * the caller's object. Init fills the texts and sets the signature that the other calls check, so
 * it has to come first. The first start creates the dialog and hands it the object, from which the
 * dialog procedure takes the caption, message and animation. The last stop destroys the window,
 * and Destroy forces that stop, frees the title and clears the signature so that later calls do
 * nothing.
 */
#include "device/progress/comm_progress.h"

#include <string.h>

#include "dialog_ids.h"
#include "stores/localize/localize.h"
#include "state/state.h"

#ifndef WS_EX_APPWINDOW
#define WS_EX_APPWINDOW 0x00040000L
#endif

namespace {

constexpr LONG kMessageText = 543;

// Reads the object's own memory, so the structure must still exist after Destroy for a late call
// to be turned away here.
bool Alive(const CommProgress* p) { return p && memcmp(p->signature, "VLWD", 4) == 0; }

// Falls back to the desktop when the owner is null or already gone. For an owner spanning 100 to
// 900 and a window 200 wide, x is 100 + (800 - 200) / 2 = 400.
void CentreOn(HWND window, HWND owner) {
  RECT self{}, around{};
  GetWindowRect(window, &self);
  GetWindowRect(owner && IsWindow(owner) ? owner : GetDesktopWindow(), &around);
  int w = self.right - self.left, h = self.bottom - self.top;
  int x = around.left + ((around.right - around.left) - w) / 2, y = around.top + ((around.bottom - around.top) - h) / 2;
  SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

void CommProgress_Init(CommProgress* p, HWND owner, LPCWSTR printerName) {
  if (!p) return;
  memset(p, 0, sizeof *p);
  memcpy(p->signature, "VLWD", 4);
  int n = printerName ? lstrlenW(printerName) : 0;
  // LPTR zeroes the block, so the extra character is already the terminator. A failed allocation
  // leaves a null title, which the dialog shows as an empty caption.
  p->title = static_cast<LPWSTR>(LocalAlloc(LPTR, (n + 1) * sizeof(WCHAR)));
  if (p->title && n) memcpy(p->title, printerName, n * sizeof(WCHAR));
  LPCWSTR text = GetMessageStrById(kMessageText);
  // The limit of 351 includes the terminator, so a longer message is cut to 350 characters.
  lstrcpynW(p->message, text ? text : u"", 351);
  p->animationId = kCommProgressAnimation;
  p->owner = owner;
}

void CommProgress_Start(CommProgress* p) {
  if (!Alive(p)) return;
  // Counted before the window is attempted, so each start pairs with a stop even if creation
  // fails; a nested start does not try again.
  if (p->count++ > 0) return;
  HMODULE templates = GetDlgResInst();
  // WM_INITDIALOG arrives inside this call, before p->window is assigned, which is why the
  // procedure works with its own window argument.
  p->window = templates ? CreateDialogParamW(templates, MAKEINTRESOURCEW(tpl::kProgress), nullptr,
                                             reinterpret_cast<DLGPROC>(Prc_CommProgressProc),
                                             reinterpret_cast<LPARAM>(p))
                        : nullptr;
  if (!p->window) return;
  LONG ex = GetWindowLongW(p->window, GWL_EXSTYLE);
  SetWindowLongW(p->window, GWL_EXSTYLE, (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
  CentreOn(p->window, p->owner);
  // Shown without activation, so the focus stays where the user had it.
  ShowWindow(p->window, SW_SHOWNOACTIVATE);
}

void CommProgress_Stop(CommProgress* p) {
  if (!Alive(p) || p->count <= 0) return;
  if (--p->count > 0) return;
  if (p->window) DestroyWindow(p->window);
  p->window = nullptr;
  if (p->owner && IsWindow(p->owner)) SetForegroundWindow(p->owner);
}

void CommProgress_Destroy(CommProgress* p) {
  if (!Alive(p)) return;
  if (p->count > 0) {
    // Collapses nested starts: with a count of 3, one Stop now takes the closing path.
    p->count = 1;
    CommProgress_Stop(p);
  }
  if (p->title) LocalFree(p->title);
  p->title = nullptr;
  memset(p->signature, 0, sizeof p->signature);
}

INT_PTR Prc_CommProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  switch (message) {
    case WM_INITDIALOG: {
      auto* p = reinterpret_cast<CommProgress*>(lParam);
      SetWindowTextW(window, p && p->title ? p->title : u"");
      SetDlgItemTextW(window, ctl::kProgressMessage, p ? p->message : u"");
      // The animation plays where the template keeps its place.
      RECT place{};
      HWND placeholder = GetDlgItem(window, ctl::kProgressAnimationPlace);
      if (placeholder) {
        GetWindowRect(placeholder, &place);
        // The rectangle is in screen coordinates, but a child is placed in client coordinates; the
        // two points are its corners.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        ShowWindow(placeholder, SW_HIDE);
      }
      // The animation class must be registered before the control can be created.
      INITCOMMONCONTROLSEX classes{sizeof classes, ICC_ANIMATE_CLASS};
      InitCommonControlsEx(&classes);
      HWND animation = CreateWindowExW(0, ANIMATE_CLASSW, u"", WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT, place.left,
                                       place.top, place.right - place.left, place.bottom - place.top, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCommProgressAnimationControl)),
                                       nullptr, nullptr);
      HMODULE images = reinterpret_cast<HMODULE>(GetImgResInst());
      if (animation && images && p)
        SendMessageW(animation, ACM_OPENW, reinterpret_cast<WPARAM>(images),
                     reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(p->animationId)));
      return TRUE;
    }
    case WM_SHOWWINDOW:
      if (wParam) {
        HWND animation = GetDlgItem(window, kCommProgressAnimationControl);
        if (animation) SendMessageW(animation, ACM_PLAY, WPARAM(-1), MAKELONG(0, 0xFFFF));  // every frame, again and again
      }
      return FALSE;
    default:
      return FALSE;
  }
}
