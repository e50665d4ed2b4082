// Every answer of a device that the outside-library stand-ins turn into the
// driver's records: the first byte picks the request, the rest is the
// answer. Each parse must fail cleanly or fill its record within bounds,
// with every text terminated inside its field.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "model/device_options.h"
#include "outside/vlmdrvxd.h"
#include "pages/configure/configure_mapping.h"
#include "qapi_wire.h"

namespace {

template <size_t N>
void Terminated(const char (&field)[N]) {
  if (!memchr(field, 0, N)) __builtin_trap();
}

// Value lists of two options and a media list, as the model loads them.
OptionRow144 Value(const char* keyword, LONG id) {
  OptionRow144 row{};
  row.head.rowSize = sizeof row;
  std::strncpy(row.head.keyword, keyword, sizeof row.head.keyword - 1);
  row.head.id = id;
  return row;
}
OptionRow144 gMachines[] = {Value("QX380-2", 0), Value("QX450-2", 1), Value("", 0)};
OptionRow144 gFinishers[] = {Value("NoneOpFinisher", 0), Value("OpSaddleFinisher", 1), Value("", 0)};
OptionRow144 gMedia[] = {Value("MediaTypeList_Portrait", 1), Value("MediaTypeList_Landscape", 2), Value("", 0)};

DeviceOptionRow Option(const char* keyword, LONG index, OptionRow144* values) {
  DeviceOptionRow row{};
  row.rowSize = DEVICE_OPTION_ROW_SIZE;
  std::strncpy(row.keyword, keyword, sizeof row.keyword - 1);
  row.index = index;
  row.values = &values[0].head;
  return row;
}

// The Configure page's mapping of an answer: every index it stores names a
// value of its row, and the trays keep ids of their lists.
void MapAsConfigure(const ModelLibOptionEntry* options, DWORD nOptions, const ModelLibTrayRecord* trays, DWORD nTrays) {
  static DeviceOptionRow table[] = {Option("OpMachine", 0, gMachines), Option("OpFinisher", 1, gFinishers),
                                    Option("", 2, gMachines)};
  table[2].keyword[0] = 0;
  OptionRecord* media = &gMedia[0].head;
  const MediaTypeLists lists{media, media, media, media, media, media};
  DevOption tmpl{}, dev{};
  ApplyOptionAnswers(table, options, nOptions, &dev);
  ApplyTrayAnswers(trays, nTrays, &lists, TrayMediaGates{true, true}, tmpl, &dev);
  if (dev.OptionIndex[0] > 1 || dev.OptionIndex[1] > 1) __builtin_trap();
  for (const DevOptionTray& t : dev.InTrayInfo)
    if (t.paperId < 0 || t.paperId > 2 || t.prePunched > 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string detail;
  switch (data[0] % 11) {
    case 0: {
      ConfigurationCheckResult r;
      qapiwire::ParseCheck(answer, &r, detail);
      break;
    }
    case 1: {
      DWORD handle = 0;
      if (qapiwire::ParseAccess(answer, &handle, detail) == 0 && handle == 0) __builtin_trap();
      break;
    }
    case 2: {
      DeviceCapability r;
      qapiwire::ParseCapability(answer, &r, detail);
      Terminated(r.authType);
      Terminated(r.accountTrackType);
      if (r.serverCount < 0 || r.serverCount > 20) __builtin_trap();
      for (int i = 0; i < r.serverCount; ++i) Terminated(r.servers[i].name);
      break;
    }
    case 3: {
      PrinterEncryptionSetting r;
      qapiwire::ParseEncryption(answer, &r, detail);
      Terminated(r.kind);
      Terminated(r.key);
      break;
    }
    case 4: {
      auto r = std::make_unique<HeaderFooterList>();
      qapiwire::ParseHeaderFooter(answer, r.get(), detail);
      if (r->count < 0 || r->count > 20) __builtin_trap();
      for (int i = 0; i < r->count; ++i) Terminated(r->entries[i].footerText);
      break;
    }
    case 5:
    case 6:
    case 7: {
      static const DWORD kinds[] = {6, 8, 9};
      auto r = std::make_unique<OverlayList>();  // the largest of the three records
      DWORD maxEntries = size > 1 ? data[1] : 0;
      qapiwire::ParseFileInfo(answer, kinds[data[0] % 11 - 5], maxEntries, r.get(), detail);
      break;
    }
    case 8: {
      auto r = std::make_unique<MiddleServerSetting>();
      qapiwire::ParseMiddleServer(answer, r.get(), detail);
      if (r->fieldCount < 0 || r->fieldCount > 100) __builtin_trap();
      Terminated(r->trailer);
      for (int i = 0; i < r->fieldCount; ++i) Terminated(r->fields[i].label);
      break;
    }
    case 9: {
      ModelLibOptionEntry options[3] = {{"OpMachine", ""}, {"OpFinisher", ""}, {"", ""}};
      ModelLibTrayRecord trays[2] = {{"InTray1", {}, {}}, {"InTray2", {}, {}}};
      DWORD found = 0;
      qapiwire::ParseMibInfo(answer, &found, 3, options, 2, trays);
      for (auto& o : options) Terminated(o.answer);
      for (auto& t : trays)
        for (auto& a : t.answers) Terminated(a);
      MapAsConfigure(options, 3, trays, 2);
      // The same mapping over raw bytes: texts without terminators, any count.
      ModelLibOptionEntry rawOptions[3] = {};
      ModelLibTrayRecord rawTrays[2] = {};
      std::memcpy(rawOptions, answer.data(), std::min(answer.size(), sizeof rawOptions));
      if (answer.size() > sizeof rawOptions)
        std::memcpy(rawTrays, answer.data() + sizeof rawOptions, std::min(answer.size() - sizeof rawOptions, sizeof rawTrays));
      MapAsConfigure(rawOptions, 3, rawTrays, 2);
      break;
    }
    default: {
      // A refused answer leaves the rows as they were.
      ModelLibConsumable records[12] = {};
      if (!qapiwire::ParseSupplies(answer, 12, records)) break;
      for (auto& r : records) {
        Terminated(r.name);
        if (r.kind < 0 || r.kind > 3) __builtin_trap();
      }
      break;
    }
  }
  if (detail.size() > 255) __builtin_trap();
  return 0;
}
