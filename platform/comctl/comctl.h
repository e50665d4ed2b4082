// Private parts the common controls share.
#pragma once

#include <vlmplat/commctrl.h>

namespace vlmplat::comctl {

void RegisterTooltipClass();
void RegisterTrackbarClass();
void RegisterUpDownClass();
void RegisterProgressClass();
void RegisterTabClass();
void RegisterListViewClass();
void RegisterHeaderClass();

// Asks a list view to draw an owner-drawn row itself (lParam: the row's
// DRAWITEMSTRUCT); sent by the default window procedure when the parent left
// the row undrawn.
inline constexpr UINT kListViewDrawDefault = LVM_FIRST + 250;
void RegisterAnimateClass();

}  // namespace vlmplat::comctl
