// Programs that link the library's code (tests, fuzz targets) run no library
// entry, yet open popups through the launchers: the popup table goes to the
// launchers as the program starts, as the attach sequence hands it over.
#include "dialogs/popup_table.h"

namespace {

const bool kHandedOver = (SetPopupProcs(PopupProcTable()), true);

}  // namespace
