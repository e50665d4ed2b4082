/*
 * Puts the texts of a named display-string table on a dialog, leaving it unchanged when the table
 * has no rows.
 */
#include "dialogs/colour/colour_common.h"

#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"

namespace colourdlg {

void SetDialogTexts(HWND dialog, const char* ownTable) {
  const LocalizedTable* table = FindLocalizedTable(ownTable);
  if (table && table->rows) ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(table->rows));
}

}  // namespace colourdlg
