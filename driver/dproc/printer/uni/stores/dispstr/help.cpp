// The help file beside the library, showing help, and the hit tests of the
// help targets on a page.
#include "dialog_ids.h"
#include "stores/dispstr/dispstr.h"
#include "state/state.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"

namespace {

// The point is in screen coordinates, and PtInRect leaves out the right and bottom edges. Neither
// visibility nor the enabled state is asked, so a disabled button still counts as hit.
bool PointInControl(HWND dialog, int id, POINT screen) {
  HWND control = GetDlgItem(dialog, id);
  RECT r{};
  return control && GetWindowRect(control, &r) && PtInRect(&r, screen);
}

}  // namespace

// A child control passed as the target is returned unchanged. When the page itself is the target
// the point decides, which also finds a disabled button, whose mouse input Windows gives to the
// parent. Without an availability callback the page stays the target.
HWND FindPaneHelpTarget(HWND dialog, HWND target, POINT point, ControlAvailableTest available) {
  if (target != dialog) return target;
  static const int kPaneButtons[] = {ctl::kPreviewViewButton, ctl::kPrinterInfoButton, 0};
  const PROPSHEETPAGEW* page = Sheet_FromWindow(dialog);
  for (int i = 0; i < 3 && kPaneButtons[i]; ++i)
    if (GetDlgItem(dialog, kPaneButtons[i]) && available && available(page, DWORD(kPaneButtons[i])) &&
        PointInControl(dialog, kPaneButtons[i], point))
      return GetDlgItem(dialog, kPaneButtons[i]);
  return target;
}

BOOL HitTestDlgItemList(HWND dialog, HWND target, POINT point, const int* controlIds) {
  if (!controlIds) return FALSE;
  const int id = target ? GetDlgCtrlID(target) : 0;
  // A child with an id is judged by that id alone and the point is ignored. The page itself, a
  // null target or a child with id 0 goes on to the rectangles below.
  if (target && target != dialog && id != 0) {
    for (const int* p = controlIds; *p; ++p)
      if (*p == id) return TRUE;
    return FALSE;
  }
  for (const int* p = controlIds; *p; ++p)
    if (PointInControl(dialog, *p, point)) return TRUE;
  return FALSE;
}

BOOL IsFileReadable(LPCWSTR path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

// TRUE means the path names the .CHM, FALSE the .HLP, which needs a system before Vista and a file
// that opens for reading. ShowHelp picks its help engine by this result.
BOOL GetHelpFilePath(LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return TRUE;
  WCHAR hlp[MAX_PATH], chm[MAX_PATH];
  const BOOL haveHlp = BuildUiSiblingPath(nullptr, u"VLMDRVX_.HLP", hlp, MAX_PATH);
  BuildUiSiblingPath(nullptr, u"VLMDRVX_.CHM", chm, MAX_PATH);
  if (!IsVistaOrLater() && haveHlp && IsFileReadable(hlp)) {
    lstrcpynW(buffer, hlp, capacity);
    return FALSE;
  }
  lstrcpynW(buffer, chm, capacity);
  return TRUE;
}

void ShowHelp(HWND window, UINT command, ULONG_PTR data) {
  WCHAR path[MAX_PATH];
  if (GetHelpFilePath(path, MAX_PATH)) {
    // The compiled help file has topics by context only.
    if (command == HELP_CONTEXT || command == HH_HELP_CONTEXT) HtmlHelpW(window, path, HH_HELP_CONTEXT, data);
    return;
  }
  const DWORD position = GetMessagePos();
  // The packed screen position from GetMessagePos is what WM_NCHITTEST expects; a request made
  // over the caption shows nothing.
  if (DefDlgProcW(window, WM_NCHITTEST, 0, static_cast<LPARAM>(position)) == HTCAPTION) return;
  WinHelpW(window, path, command, data);
}

// TRUE means the message was one of the two help messages, even if ShowHelp displayed nothing for
// it.
BOOL ShowDialogContextHelp(UINT message, WPARAM wParam, LPARAM lParam, const HelpIdPair* pairs) {
  const auto data = reinterpret_cast<ULONG_PTR>(pairs);
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info && info->iContextType == HELPINFO_WINDOW)
      ShowHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, data);
    return TRUE;
  }
  if (message == WM_CONTEXTMENU) {
    ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, data);
    return TRUE;
  }
  return FALSE;
}
