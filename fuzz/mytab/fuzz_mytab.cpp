// Arbitrary bytes, by their first byte, as: a stored arrangement record
// fitted into a block of the size the second byte gives; a settings file
// whose My Tab sections are imported; the description's FeatureSetting rows
// ({key[32]; value[32]}); a dialog template laid out as clones. Whatever
// comes out must be a well-formed arrangement (one -1, a closing 0, nothing
// written past the block) or a layout inside its columns. Nothing may
// fault, hang or leak.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../common/fuzz_file.h"

#include "model/device_description.h"
#include "pages/mytab/mytab_layout.h"
#include "state/state.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/mytab/mytab_store.h"
#include "stores/setfile/setting_file.h"

namespace {

void CheckArrangement(const std::vector<LONG>& block, DWORD written, DWORD capacity) {
  if (capacity < 2) return;
  if (written >= capacity || block[written] != 0) abort();
  int breaks = 0;
  for (DWORD i = 0; i < written; ++i) {
    if (block[i] == 0) abort();
    breaks += block[i] == -1;
  }
  if (breaks != 1 || block[capacity] != 0x5A5A5A5A) abort();
}

void Record(const uint8_t* data, size_t size) {
  const DWORD capacity = size ? data[0] : 0;
  std::vector<LONG> block(capacity + 1, 0x5A5A5A5A);
  const std::vector<LONG> entries = MyTab_RecordEntries(data + (size ? 1 : 0), DWORD(size ? size - 1 : 0));
  CheckArrangement(block, MyTab_FitArrangement(entries, block.data(), capacity), capacity);
}

void Settings(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_mytab", ".vsf");
  static DeviceDescription desc = [] {
    DeviceDescription d{};
    d.MyTab_Management = 1;
    return d;
  }();
  SetDeviceDescription(&desc);
  if (!input.Write(data, size)) return;
  SettingFile* doc = SettingFile_Load(input.wide());
  if (!doc) return;
  DevOption option{};
  // No printer stands behind the handle: the stores refuse it, the reading does not.
  MyTab_XchgSettings(kSettingXchgRead, doc, reinterpret_cast<HANDLE>(uintptr_t(0x7FF0)), &option);
  SettingFile_Free(doc);
  SetDeviceDescription(nullptr);
}

void Rows(const uint8_t* data, size_t size) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (size_t at = 0; at + 64 <= size; at += 64) {
    const char* row = reinterpret_cast<const char*>(data + at);
    rows.emplace_back(std::string(row, strnlen(row, 32)), std::string(row + 32, strnlen(row + 32, 32)));
  }
  const std::vector<LONG> arrangement = MyTab_DefaultFromRows(rows);
  std::vector<LONG> block(rows.size() + 3, 0x5A5A5A5A);
  CheckArrangement(block, MyTab_FitArrangement(arrangement, block.data(), DWORD(rows.size() + 2)), DWORD(rows.size() + 2));
}

void Template(const uint8_t* data, size_t size) {
  std::vector<MyTabTemplateItem> items;
  MyTab_ParseTemplate(data, DWORD(size), &items);
  MyTabLayoutInput in;
  // Every group of the table, left and right, taken from this one template.
  in.availableGroups = MyTab_AvailableGroups([](DWORD) { return true; });
  bool right = false;
  for (size_t i = 0; i < in.availableGroups.size(); ++i) {
    const LONG v = in.availableGroups[i];
    if (v > 0 && (i == 0 || in.availableGroups[i - 1] < 0 || in.availableGroups[i - 1] == v)) {
      in.arrangement.push_back(v);
      if (!right && in.arrangement.size() > 40) in.arrangement.push_back(-1), right = true;
    }
  }
  in.findItem = [&](WORD, DWORD id) -> const MyTabTemplateItem* {
    for (const MyTabTemplateItem& item : items)
      if (item.id == id) return &item;
    return nullptr;
  };
  in.available = [](DWORD id) { return id % 3 != 0; };
  const MyTabLayout layout = MyTab_Layout(in);
  for (const MyTabClone& c : layout.clones)
    if (c.item && c.dlu.right > 264) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 4) {
    case 0: Record(data + 1, size - 1); break;
    case 1: Settings(data + 1, size - 1); break;
    case 2: Rows(data + 1, size - 1); break;
    default: Template(data + 1, size - 1); break;
  }
  return 0;
}
