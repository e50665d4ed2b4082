/*
 * Finds option items by id or text and applies the user's locale defaults to the document
 * template.
 */
#include "opt_items.h"

#include "records/oemdev.h"
#include "settings/doc_defaults.h"

namespace {

bool IsResourceId(ULONG_PTR value) { return value < 0x10000; }

}  // namespace

POPTITEM FindOptItemByName(POPTITEM items, DWORD count, ULONG_PTR name) {
  if (!items) return nullptr;
  for (DWORD i = 0; i < count; ++i) {
    ULONG_PTR itemName = reinterpret_cast<ULONG_PTR>(items[i].pName);
    // Ids are compared as numbers. Text is compared only with items that carry text, since
    // lstrcmpW would read an id as an address.
    if (IsResourceId(name)) {
      if (itemName == name) return &items[i];
    } else if (!IsResourceId(itemName) &&
               lstrcmpW(items[i].pName, reinterpret_cast<LPCWSTR>(name)) == 0) {
      return &items[i];
    }
  }
  return nullptr;
}

void ApplyCountryPaperDefaults(const DeviceDescription*, BOOL* inch, DataFile* file) {
  OEMDEV* block = GetDocumentTemplate();
  ApplyLocaleDefaults(block, file);
  if (inch) *inch = block->byUnitInUserDefPaper ? 1 : 0;
}
