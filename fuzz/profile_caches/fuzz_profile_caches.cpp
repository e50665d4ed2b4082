// Arbitrary values in the per-user profile caches. The input is a run of
// stores: {target byte, 16-bit size, bytes}; the target's low bits pick the
// list (RGB source, simulation, destination), the next ones the value (0: the
// count, n: row n - 1) and the top bit the value type (REG_DWORD or
// REG_BINARY). Reading must give a whole block of at most 12 rows whose names
// end within their fields, and writing what was read must read back the same.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "spool/driver_package.h"
#include "spool/spool.h"
#include "stores/profiles/device_profiles.h"
#include "stores/profiles/resident_profiles.h"

namespace {

constexpr char16_t kDriver[] = u"QX380-2 Series";
WCHAR gPrinterName[] = u"Fuzz";
HANDLE gPrinter = nullptr;
std::string gRoot;

struct Kind {
  const char16_t* subKey;
  const char16_t* count;
  const char16_t* row;
  void (*read)(HANDLE, BYTE**, DWORD*);
  void (*write)(HANDLE, const BYTE*, DWORD);
};
const Kind kKinds[3] = {
    {u"RGB Source Profiles", u"RGBScNum", u"RGBSc%d", ReadResidentRGBProfiles, WriteResidentRGBProfiles},
    {u"Simulation Profiles", u"ICCSmNum", u"ICCSm%d", ReadResidentSimulationProfiles,
     WriteResidentSimulationProfiles},
    {u"Destination Profiles", u"DESTiNum", u"DESTi%d", ReadResidentDestinationProfiles,
     WriteResidentDestinationProfiles},
};
constexpr DWORD kValues = 41;  // the count and rows 0 to 39

void RemoveRoot() {
  if (gPrinter) ClosePrinter(gPrinter);
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
}

HKEY CacheKey(const Kind& kind) {
  WCHAR path[700];
  UdcGetUserPrinterKeyPath(u"Velmora", kDriver, gPrinterName, path, 560);
  lstrcatW(path, u"\\Printer Resident\\");
  lstrcatW(path, kind.subKey);
  HKEY key = nullptr;
  OpenThreadUserRegKey(TRUE, path, &key);
  return key;
}

void Name(WCHAR (&out)[32], const Kind& kind, DWORD value) {
  if (value == 0) lstrcpynW(out, kind.count, 32);
  else VlmFormatW(out, 32, kind.row, int(value - 1));
}

bool NamesEnd(const ProfileEntry& e) {
  return e.szProfileName[kProfileNameChars] == 0 && e.szDownloadName[kProfileNameChars] == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string templ = (std::filesystem::temp_directory_path() / "vlmfuzz-prof-XXXXXX").string();
  if (!mkdtemp(templ.data())) abort();
  gRoot = templ;
  VlmSetSystemRoot(gRoot.c_str());
  if (!InstallDriverPackage(kDriver, u"/nonexistent")) abort();
  VlmPrinterSetup setup = {gPrinterName, kDriver, u"IP_192.0.2.10", 0};
  if (!VlmAddPrinter(&setup)) abort();
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(gPrinterName, &gPrinter, &all)) abort();
  atexit(RemoveRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HKEY keys[3];
  for (int k = 0; k < 3; ++k) {
    keys[k] = CacheKey(kKinds[k]);
    if (!keys[k]) abort();
    // Each run starts from empty caches.
    for (DWORD v = 0; v < kValues; ++v) {
      WCHAR name[32];
      Name(name, kKinds[k], v);
      RegDeleteValueW(keys[k], name);
    }
  }
  for (size_t at = 0, stores = 0; at + 3 <= size && stores < 64; ++stores) {
    const BYTE target = data[at];
    DWORD length = data[at + 1] | DWORD(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = DWORD(size - at);
    const int k = (target & 0x7F) % 3;
    const DWORD value = ((target & 0x7F) / 3) % kValues;
    WCHAR name[32];
    Name(name, kKinds[k], value);
    RegSetValueExW(keys[k], name, 0, (target & 0x80) ? REG_BINARY : REG_DWORD, data + at, length);
    at += length;
  }
  for (HKEY key : keys) RegCloseKey(key);

  for (const Kind& kind : kKinds) {
    BYTE* block = nullptr;
    DWORD count = 0;
    kind.read(gPrinter, &block, &count);
    if (!block || count > kProfileListRows) abort();
    const auto* rows = reinterpret_cast<const ProfileEntry*>(block);
    for (DWORD i = 0; i < kProfileListRows; ++i)
      if (!NamesEnd(rows[i])) abort();
    // What was read is what a later reader finds after the sheet writes it back.
    kind.write(gPrinter, block, count);
    BYTE* again = nullptr;
    DWORD againCount = 0;
    kind.read(gPrinter, &again, &againCount);
    if (!again || againCount != count || std::memcmp(again, block, count * kProfileEntrySize) != 0) abort();
    LocalFree(again);
    LocalFree(block);
  }
  return 0;
}
