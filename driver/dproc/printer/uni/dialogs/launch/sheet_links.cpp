// What the launchers learn about a popup's sheet through the sheet context.
#include "dialogs/launch/launch.h"
#include "stores/sheet/sheet.h"

BOOL PopupSheetIsPropSheetData(PopupParam kind, LPARAM param) {
  if (kind == PopupParam::OwnRecord || !param) return FALSE;
  const LPVOID sheet = kind == PopupParam::RecordWithSheet ? *reinterpret_cast<LPVOID*>(param)
                                                           : reinterpret_cast<LPVOID>(param);
  return Sheet_IsPropSheetData(static_cast<const PROPSHEETPAGEW*>(sheet));
}
