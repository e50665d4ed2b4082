#include "stores/sheet/sheet_host.h"

void Sheet_InitOwnContext(PropSheetData* sheet, PROPSHEETPAGEW* page, LONG mode, DWORD permission, DWORD printer) {
  sheet->printerSheet = mode == kSheetModePrinter ? 1 : 0;
  sheet->mode = mode;
  sheet->permission = permission;
  sheet->hPrinter = printer;
  sheet->size = kPropSheetDataSize;
  sheet->native.self = sheet;
  sheet->native.working = &sheet->working;
  sheet->native.reference = &sheet->reference;
  page->dwSize = sizeof *page;
  page->lParam = reinterpret_cast<LPARAM>(sheet);
}
