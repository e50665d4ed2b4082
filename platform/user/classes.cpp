// The classes user32 has from the start: the dialog class and the standard
// controls. The common controls join when InitCommonControls(Ex) asks.
#include "user/window.h"

namespace vlmplat::user {

void EnsureStandardClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSystemClass(u"#32770", DefDlgProcW, DLGWINDOWEXTRA, CS_GLOBALCLASS, 0x8002);
  RegisterButtonClass();
  RegisterEditClass();
  RegisterStaticClass();
  RegisterListBoxClass();
  RegisterScrollBarClass();
  RegisterComboBoxClass();
}

}  // namespace vlmplat::user
