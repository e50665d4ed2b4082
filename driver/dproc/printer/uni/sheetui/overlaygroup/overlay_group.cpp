// Until the overlay lists and dialogs are wired, the group is shown as on a
// model without overlays: hidden, and nothing it owns changes.
#include "sheetui/overlaygroup/overlay_group.h"

#include <dialog_ids.h>

namespace {

const int kControls[] = {ctl::kOverlayCheck,     ctl::kOverlayCreateCheck,    ctl::kOverlayFormList,
                         ctl::kOverlayChosenText, ctl::kOverlayModeLabel,      ctl::kOverlayModeList,
                         ctl::kOverlayInfoButton, ctl::kOverlayDeviceInfoButton, ctl::kOverlayStopIcon,
                         ctl::kOverlayCreateStopIcon, ctl::kOverlayModeStopIcon};

}  // namespace

BOOL OverlayGroup_OwnsControl(int id) {
  for (int control : kControls)
    if (control == id) return TRUE;
  return FALSE;
}

void OverlayGroup_Init(PageCtx& c) {
  for (int control : kControls)
    if (HWND item = GetDlgItem(c.window, control)) ShowWindow(item, SW_HIDE);
}

void OverlayGroup_Prepare(PageCtx&) {}
void OverlayGroup_Fill(PageCtx&) {}
void OverlayGroup_Update(PageCtx&) {}
BOOL OverlayGroup_Command(PageCtx&, int id, WORD) { return OverlayGroup_OwnsControl(id); }
int OverlayGroup_Validate(PageCtx&) { return 0; }
BOOL OverlayGroup_Default(PageCtx&, const OEMDEV&) { return FALSE; }
BOOL OverlayGroup_DrawItem(PageCtx&, const DRAWITEMSTRUCT*) { return FALSE; }
UINT OverlayGroup_ItemHeight(int) { return 0; }
void OverlayGroup_Destroy(PageCtx&) {}
