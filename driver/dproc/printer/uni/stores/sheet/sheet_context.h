// The sheet context records (PropSheetData, the two plug-in contexts, the
// UIWorkArea and BidiInitResult), declared once for both libraries that use
// them; the accessors are in sheet.h.
#pragma once

#include "records/sheet_context.h"
