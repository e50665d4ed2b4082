// Which common control classes each ICC_ flag brings.
#include <vlmplat/commctrl.h>

#include "comctl/comctl.h"
#include "user/window.h"

namespace vlmplat::user {

// Turns a mask of ICC_ flags into class registrations, testing each bit on its own so one call can
// bring several controls, after the standard classes, which come whatever the mask holds.
void RegisterCommonControlClasses(DWORD icc) {
  EnsureStandardClasses();
  if (icc & (ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES))
    comctl::RegisterTooltipClass();
  if (icc & ICC_BAR_CLASSES) comctl::RegisterTrackbarClass();
  if (icc & ICC_UPDOWN_CLASS) comctl::RegisterUpDownClass();
  if (icc & ICC_PROGRESS_CLASS) comctl::RegisterProgressClass();
  if (icc & ICC_TAB_CLASSES) comctl::RegisterTabClass();
  // A report list view creates a header as its child, so this flag brings both.
  if (icc & ICC_LISTVIEW_CLASSES) {
    comctl::RegisterHeaderClass();
    comctl::RegisterListViewClass();
  }
  if (icc & ICC_ANIMATE_CLASS) comctl::RegisterAnimateClass();
}

}  // namespace vlmplat::user
