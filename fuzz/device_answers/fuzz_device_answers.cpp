// Every answer of a device that the outside-library stand-ins turn into the
// driver's records: the first byte picks the request, the rest is the
// answer. Each parse must fail cleanly or fill its record within bounds,
// with every text terminated inside its field.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "outside/vlmdrvxd.h"
#include "qapi_wire.h"

namespace {

template <size_t N>
void Terminated(const char (&field)[N]) {
  if (!memchr(field, 0, N)) __builtin_trap();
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
