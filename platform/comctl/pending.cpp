// Classes not yet given their own file.
#include "comctl/comctl.h"
#include "user/window.h"

namespace vlmplat::comctl {
void RegisterAnimateClass() { user::RegisterSystemClass(ANIMATE_CLASSW, DefWindowProcW, 0, CS_GLOBALCLASS); }
}  // namespace vlmplat::comctl
