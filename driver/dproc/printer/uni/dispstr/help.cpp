// Hit tests of the help targets on a page.
#include "dispstr/dispstr.h"

namespace {

// `screen` must be in screen coordinates, as GetWindowRect returns them; a control missing from
// the dialog counts as not hit.
bool PointInControl(HWND dialog, int id, POINT screen) {
  HWND control = GetDlgItem(dialog, id);
  RECT r{};
  return control && GetWindowRect(control, &r) && PtInRect(&r, screen);
}

}  // namespace

HWND FindPaneHelpTarget(HWND dialog, HWND target, POINT point) {
  if (target != dialog) return target;
  static const int kPaneButtons[] = {1130, 1201, 0};
  // The 0 entry ends the search; if both rectangles hold the point, 1130 wins.
  for (int i = 0; i < 3 && kPaneButtons[i]; ++i)
    if (PointInControl(dialog, kPaneButtons[i], point)) return GetDlgItem(dialog, kPaneButtons[i]);
  return target;
}

BOOL HitTestDlgItemList(HWND dialog, HWND target, POINT point, const int* controlIds) {
  if (!controlIds) return FALSE;
  const int id = target ? GetDlgCtrlID(target) : 0;
  // A child with a nonzero id is judged by that id alone, ignoring `point`.
  if (target && target != dialog && id != 0) {
    // The caller's list must end in 0, which stops both loops.
    for (const int* p = controlIds; *p; ++p)
      if (*p == id) return TRUE;
    return FALSE;
  }
  for (const int* p = controlIds; *p; ++p)
    if (PointInControl(dialog, *p, point)) return TRUE;
  return FALSE;
}
