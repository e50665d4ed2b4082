/*
 * Keeps the three lists of printer-resident profiles in the registry, one key per list and one
 * value per row. The public functions only pick a CacheKind; Read and Write do the work, and both
 * go through OpenCache, so they build the path of a list in the same way. Writing stores the count
 * before the rows, and reading lets that count decide how many row values to ask for.
 */
#include "stores/profiles/resident_profiles.h"

#include <cstring>

#include "model/switches.h"
#include "stores/profiles/device_profiles.h"
#include "spool/spool.h"
#include "stores/uiquery/ui_query.h"

namespace {

// The registry names that tell one list from another: the key below the printer's own, the count
// value and the wsprintfW format of a row value, numbered from 0.
struct CacheKind {
  LPCWSTR subKey;
  LPCWSTR countName;
  LPCWSTR rowFormat;
};
constexpr CacheKind kRgb = {u"\\Printer Resident\\RGB Source Profiles", u"RGBScNum", u"RGBSc%u"};
constexpr CacheKind kSimulation = {u"\\Printer Resident\\Simulation Profiles", u"ICCSmNum", u"ICCSm%u"};
constexpr CacheKind kDestination = {u"\\Printer Resident\\Destination Profiles", u"DESTiNum", u"DESTi%u"};

constexpr DWORD kKeyChars = 1024;

LONG OpenCache(HANDLE printer, const CacheKind& kind, BOOL create, HKEY* key) {
  // The base gets 960 characters, which leaves 64 for the subkey; the longest of the three has 38,
  // so the joined path fits in 1024.
  WCHAR printerName[MAX_PATH], driverName[MAX_PATH], base[kKeyChars - 64], path[kKeyChars];
  if (!GetPrinterNameText(printer, printerName, MAX_PATH) || !GetDriverNameText(printer, driverName, MAX_PATH) ||
      !UdcGetUserPrinterKeyPath(RegistryVendorName, driverName, printerName, base, kKeyChars - 64) ||
      wsprintfW(path, u"%s%s", base, kind.subKey) <= 0)
    return ERROR_INVALID_PARAMETER;
  return OpenThreadUserRegKey(create, path, key);
}

void Read(HANDLE printer, const CacheKind& kind, BYTE** block, DWORD* count) {
  if (!block) return;
  *block = static_cast<BYTE*>(LocalAlloc(LPTR, kProfileListRows * kProfileEntrySize));
  if (!*block) return;
  HKEY key = nullptr;
  if (OpenCache(printer, kind, FALSE, &key) != ERROR_SUCCESS) return;
  DWORD type = 0, stored = 0, size = sizeof stored;
  // The count is taken only as a whole REG_DWORD; otherwise no row is read and *count keeps the
  // caller's value.
  if (RegQueryValueExW(key, kind.countName, nullptr, &type, reinterpret_cast<LPBYTE>(&stored), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof stored) {
    if (stored > kProfileListRows) stored = kProfileListRows;
    for (DWORD i = 0; i < stored; ++i) {
      WCHAR name[32];
      wsprintfW(name, kind.rowFormat, i);
      BYTE row[kProfileEntrySize];
      DWORD rowType = 0, rowSize = sizeof row;
      // A row that is missing or not exactly 172 bytes stays zeroed in its place, and the count
      // still includes it, so later rows keep their index.
      if (RegQueryValueExW(key, name, nullptr, &rowType, row, &rowSize) != ERROR_SUCCESS || rowSize != sizeof row)
        continue;
      // A damaged row keeps its names within their fields.
      ProfileEntry entry;
      std::memcpy(&entry, row, sizeof row);
      entry.szProfileName[kProfileNameChars] = 0;
      entry.szDownloadName[kProfileNameChars] = 0;
      std::memcpy(*block + i * kProfileEntrySize, &entry, sizeof entry);
    }
    if (count) *count = stored;
  }
  RegCloseKey(key);
}

void Write(HANDLE printer, const CacheKind& kind, const BYTE* rows, DWORD count) {
  HKEY key = nullptr;
  if (OpenCache(printer, kind, TRUE, &key) != ERROR_SUCCESS) return;
  // Null rows store a count of 0, which empties the list for readers; a count of 15 is cut to 12.
  if (!rows || count > kProfileListRows) count = rows ? kProfileListRows : 0;
  // Rows of an earlier, longer list stay behind the count, where no reader looks.
  if (RegSetValueExW(key, kind.countName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
      ERROR_SUCCESS)
    for (DWORD i = 0; i < count; ++i) {
      WCHAR name[32];
      wsprintfW(name, kind.rowFormat, i);
      if (RegSetValueExW(key, name, 0, REG_BINARY, rows + i * kProfileEntrySize, kProfileEntrySize) != ERROR_SUCCESS)
        break;
    }
  RegCloseKey(key);
}

}  // namespace

void ReadResidentRGBProfiles(HANDLE printer, BYTE** block, DWORD* count) { Read(printer, kRgb, block, count); }
void ReadResidentSimulationProfiles(HANDLE printer, BYTE** block, DWORD* count) {
  Read(printer, kSimulation, block, count);
}
void ReadResidentDestinationProfiles(HANDLE printer, BYTE** block, DWORD* count) {
  Read(printer, kDestination, block, count);
}
void WriteResidentRGBProfiles(HANDLE printer, const BYTE* rows, DWORD count) { Write(printer, kRgb, rows, count); }
void WriteResidentSimulationProfiles(HANDLE printer, const BYTE* rows, DWORD count) {
  Write(printer, kSimulation, rows, count);
}
void WriteResidentDestinationProfiles(HANDLE printer, const BYTE* rows, DWORD count) {
  Write(printer, kDestination, rows, count);
}
