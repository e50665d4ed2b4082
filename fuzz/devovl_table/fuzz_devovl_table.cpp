// Arbitrary bytes as the device's overlay list (whatever their length) and
// as a stored slot order. The table must stay within its records, keep every
// text terminated within its field, and mark as present only slots a record
// of the list named; an order is taken only when it places each slot once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "stores/devovl/devovl_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto work = std::make_unique<UIWorkArea>();
  const BOOL filled = DevOvlTable_Fill(work.get(), data, size);
  bool named[kDevOvlSlots] = {};
  if (filled) {
    SHORT count = 0;
    std::memcpy(&count, data, sizeof count);
    for (int i = 0; i < count && i < kDevOvlSlots; ++i) {
      DWORD number = 0;
      std::memcpy(&number, data + 4 + size_t(i) * 184, sizeof number);
      if (number >= 1 && number <= DWORD(kDevOvlSlots)) named[number - 1] = true;
    }
  }
  for (LONG n = 1; n <= kDevOvlSlots; ++n) {
    const DevOvlListRecord* r = DevOvlTable_Record(work.get(), n);
    if (!r || r->present > 1 || (r->present && !named[n - 1])) abort();
    for (const WCHAR* field : {r->name, r->paper, r->orientation, r->colour, r->date, r->resolution}) {
      size_t k = 0;
      while (k < kDevOvlTextUnits && field[k]) ++k;
      if (k == kDevOvlTextUnits) abort();
    }
    const DevOvlFileRow row = DevOvlFile_Row(work.get(), n);
    if (DevOvlFile_Number(row.text[0]) != DWORD(n)) abort();
  }
  if (size >= kDevOvlOrderBytes) {
    DWORD order[kDevOvlSlots];
    std::memcpy(order, data, kDevOvlOrderBytes);
    if (DevOvlOrder_IsPermutation(order)) {
      bool seen[kDevOvlSlots] = {};
      for (DWORD n : order) {
        if (n < 1 || n > DWORD(kDevOvlSlots) || seen[n - 1]) abort();
        seen[n - 1] = true;
      }
    }
  }
  return 0;
}
