// The two paper lists of a sheet (PaperSize: model papers, the printer's
// custom papers and the usable spooler forms; OutPaperSize: the model's
// output papers, the custom papers and the forms that fit the custom range),
// built once when the sheet's first page opens and freed when its pages go
// away. They live in the sheet's work area; Sheet_PaperList (normalize.h)
// reads them.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

// Builds both lists unless they are built (reading the printer's custom
// papers into the work area first). 1 when the lists exist afterwards.
BOOL Sheet_BuildPaperLists(const PROPSHEETPAGEW* page);
// Frees both lists and clears the mark; nothing when they are not built.
void Sheet_FreePaperLists(const PROPSHEETPAGEW* page);
