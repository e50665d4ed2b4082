// What the launchers learn about a popup's sheet through the sheet context.
#include "launch/launch.h"

MyTabContextHead* PopupMyTabContext(LPVOID sheet) {
  (void)sheet;
  return nullptr;
}

BOOL PopupSheetIsPropSheetData(PopupParam kind, LPARAM param) {
  (void)kind, (void)param;
  return TRUE;
}
