// The device lists the Stamp page's editors read: the first byte picks the
// list, the rest is what the device sent. Every parsed text must end inside
// its field and every id must be one the tables know.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dialogs/headerfooter/header_footer.h"
#include "outside/qapi_records.h"
#include "sheetui/stampedit/stamp_lists.h"

namespace {

template <size_t N>
void Ended(const WCHAR (&field)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (field[i] == 0) return;
  __builtin_trap();
}

void HeaderFooter(const uint8_t* data, size_t size) {
  std::vector<HFDeviceRow> start(21), rows(21);
  for (int i = 0; i < 20; ++i) {
    start[size_t(i)].head.rowSize = sizeof(HFDeviceRow);
    start[size_t(i)].head.keyword[0] = 'R';
    start[size_t(i)].head.id = i + 1;
  }
  rows = start;
  DeviceHeaderFooter table[20] = {};
  BOOL empty = FALSE;
  // The list as the device sent it, in a buffer of exactly its size.
  std::vector<BYTE> buffer(data, data + size);
  const int read = HF_ParseDeviceList(buffer.empty() ? nullptr : buffer.data(), DWORD(buffer.size()), table,
                                      start.data(), rows.data(), 20, &empty);
  if (read < 0 || read > 20) __builtin_trap();
  for (const DeviceHeaderFooter& s : table) {
    Ended(s.name);
    Ended(s.header);
    Ended(s.footer);
    if (s.dateFormat < 0 || s.dateFormat > 4 || s.timeFormat < 0 || s.timeFormat > 2) __builtin_trap();
    HF_DetailCells(nullptr, true, empty != FALSE, &s);
  }
  for (const HFDeviceRow& r : rows) {
    WCHAR name[48];
    std::memcpy(name, r.displayName, sizeof name);
    Ended(name);
  }
}

void CopyProtect(const uint8_t* data, size_t size) {
  CopyProtectList record{};
  std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
  std::vector<CopyProtectRow> start(17);
  for (int i = 0; i < 16; ++i) {
    start[size_t(i)].head.rowSize = sizeof(CopyProtectRow);
    start[size_t(i)].head.keyword[0] = 'S';
    start[size_t(i)].deviceRegistered = i >= 8;
  }
  std::vector<CopyProtectRow> table = start;
  CopyProtect_MergeDeviceStrings(start.data(), &record, table.data(), 16);
  for (const CopyProtectRow& r : table) Ended(r.displayName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) CopyProtect(data + 1, size - 1);
  else HeaderFooter(data + 1, size - 1);
  return 0;
}
