// Arbitrary bytes as a stored custom paper list of any size. A value that is
// taken gives at most ten rows whose names end inside their field; the
// record made again from the rows is the value taken; the ids, the name
// rules and the spooler forms of the rows never read past a row.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stores/papers/custom_papers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * kCustomPaperDataSize) return 0;
  CustomPaperData record;
  if (!CustomPaper_FromBytes(data, static_cast<DWORD>(size), &record)) {
    const CustomPaperData zero{};
    if (std::memcmp(&record, &zero, sizeof record) != 0) std::abort();
    return 0;
  }
  if (record.count < 0 || record.count > kCustomPaperMaxEntries) std::abort();
  std::vector<CustomPaperEntry> rows(record.entries, record.entries + record.count);
  for (const CustomPaperEntry& e : rows) {
    bool ends = false;
    for (WCHAR c : e.name) ends |= c == 0;
    if (!ends) std::abort();
  }
  const CustomPaperData again = CustomPaper_Record(rows);
  if (std::memcmp(&again, &record, sizeof record) != 0) std::abort();
  const WORD id = CustomPaper_LowestFreeId(rows);
  if (id != 0 && (id < kCustomPaperFirstId || id > kCustomPaperLastId)) std::abort();
  const std::vector<std::u16string> forms = {u"Letter", u"A4"};
  for (size_t i = 0; i < rows.size(); ++i) {
    CustomPaper_CheckName(rows[i].name, rows, i, nullptr, &forms, &record);
    const FORM_INFO_1W form = CustomPaper_Form(rows[i], nullptr);
    if (form.Size.cx != rows[i].width || form.Size.cy != rows[i].length) std::abort();
  }
  return 0;
}
