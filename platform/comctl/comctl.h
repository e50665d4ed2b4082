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
void RegisterAnimateClass();

}  // namespace vlmplat::comctl
