// The country's paper in the document template, and the model's default paper.
#include <vlmplat/windows.h>

#include "datafile/datafile.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"
#include "stores/uiquery/ui_query.h"

namespace {
SHORT g_defaultPaperId = 9;
}  // namespace

LONG PaperSizeDefaultId(DataFile* file) {
  LONG id = 0;
  if (!file || !GetPaperSizeRecord(file, nullptr, nullptr, &id, nullptr)) return -1;
  return id > 0 ? id : -1;
}

void ApplyCountryPaperDefaults(const DeviceDescription*, BOOL* inch, DataFile* file) {
  OEMDEV* block = GetDocumentTemplate();
  ApplyLocaleDefaults(block, file);
  if (inch) *inch = IsUserMeasureInch();
  g_defaultPaperId = block->nPaperSize;
}

SHORT GetDefaultPaperId() { return g_defaultPaperId; }
