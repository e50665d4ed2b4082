// A sheet context of this system's own form for a host that shows pages or
// pictures without the printer-interface library that builds one (the
// preview tools, the benchmarks, fuzzing and the tests): a zeroed
// PropSheetData whose native pointers lead to itself, and the page context
// that carries it.
#pragma once

#include <memory>

#include "stores/sheet/sheet.h"

// Sets what the accessors check and read first: the size, the mode, the
// printer-sheet flag, the permission, the printer's handle value and the
// native pointers; and `page` to carry the context.
void Sheet_InitOwnContext(PropSheetData* sheet, PROPSHEETPAGEW* page, LONG mode, DWORD permission, DWORD printer);

struct OwnSheetContext {
  std::unique_ptr<PropSheetData> sheet = std::make_unique<PropSheetData>();
  PROPSHEETPAGEW page{};

  explicit OwnSheetContext(LONG mode, DWORD permission = 1, DWORD printer = 0) {
    Sheet_InitOwnContext(sheet.get(), &page, mode, permission, printer);
  }
  // What the pages hung off the work area as blocks of their own.
  ~OwnSheetContext() {
    if (sheet && sheet->native.work.pStampLists) GlobalFree(sheet->native.work.pStampLists);
  }
  OwnSheetContext(const OwnSheetContext&) = delete;
  OwnSheetContext& operator=(const OwnSheetContext&) = delete;
};
