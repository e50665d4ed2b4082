// The font resource library: the device fonts' resources (compiled in by the
// build) and the device font family list for the user interface, filtered by
// the model description's "XLUserDeviceFont" rows.
#include <vlmplat/windows.h>

#include <cstring>

#include "datafile/datafile.h"
#include "fonts/device_font_records.h"

#include "exports/vlmdrvxf.h"
#include "exports/export_guard.h"

namespace {

#pragma pack(push, 1)
// A row of "XLUserDeviceFont": a family allowed (enabled != 0) or not.
struct UserDeviceFontRow {
  char name[32];
  DWORD enabled;
};
static_assert(sizeof(UserDeviceFontRow) == 36);

// One listed family.
struct FamilyEntry {
  WORD number;     // 1 to 32
  BYTE name[64];   // UTF-16 (type 259) or ANSI (type 258), zero-filled
  WORD charSet;
};
static_assert(sizeof(FamilyEntry) == 68);
#pragma pack(pop)

// Process-wide, as the callers use it: built, read and freed in one sequence.
HMODULE g_module = nullptr;
FamilyEntry* g_families = nullptr;
WORD g_familyCount = 0;
UserDeviceFontRow* g_rows = nullptr;
WORD g_rowCount = 0;
bool g_rowsRead = false;

void FreeAll() {
  if (g_families) HeapFree(GetProcessHeap(), 0, g_families);
  if (g_rows) HeapFree(GetProcessHeap(), 0, g_rows);
  g_families = nullptr;
  g_rows = nullptr;
  g_familyCount = 0;
  g_rowCount = 0;
  g_rowsRead = false;
}

// Reads the "XLUserDeviceFont" rows of the description file beside this
// library; false when the file cannot be opened.
bool ReadUserDeviceFontRows() {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  DWORD folder = length;
  while (folder > 0 && path[folder - 1] != u'\\' && path[folder - 1] != u'/') --folder;
  static const WCHAR kFile[] = u"VLMDRVXD.VPD";
  if (folder + sizeof kFile / sizeof(WCHAR) > MAX_PATH) return false;
  std::memcpy(path + folder, kFile, sizeof kFile);
  DataFile* file = DataFile_OpenW(path);
  if (!file) return false;
  const DWORD entry = DataFile_FindEntry(file, "XLUserDeviceFont");
  VpdEntryHeader header = {};
  VpdListHeader list = {};
  if (entry != 0 && DataFile_ReadEntry(file, entry, &header) &&
      DataFile_ReadListHeader(file, entry + VPD_LIST_HEADER_OFFSET, &list)) {
    // Each row needs its index slot and its 36 bytes inside the file.
    DWORD count = DataFile_BoundCount(file, list.count, sizeof(UserDeviceFontRow) + 4);
    if (count > 0xFFFF) count = 0xFFFF;
    if (count > 0) {
      g_rows = static_cast<UserDeviceFontRow*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                         SIZE_T(count) * sizeof(UserDeviceFontRow)));
      if (!g_rows) {
        DataFile_Close(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      for (DWORD i = 0; i < count; ++i) {
        DWORD at = 0;
        DataFile_ReadDword(file, list.indexOffset + 4 * i, &at);
        DataFile_ReadBytes(file, at, sizeof(UserDeviceFontRow), &g_rows[i]);
      }
      g_rowCount = WORD(count);
    }
  }
  DataFile_Close(file);
  g_rowsRead = true;
  return true;
}

// Whether the rows let a family be listed: the first row of the same name
// (ignoring case) decides; without one it is listed.
bool FamilyAllowed(const char* ansiName) {
  for (WORD i = 0; i < g_rowCount; ++i) {
    char rowName[33] = {};
    std::memcpy(rowName, g_rows[i].name, sizeof g_rows[i].name);
    if (lstrcmpiA(rowName, ansiName) == 0) return g_rows[i].enabled != 0;
  }
  return true;
}

// The bytes of a resource of this library; null when it is missing.
const BYTE* ResourceBytes(WORD type, WORD id, DWORD* size) {
  HRSRC found = FindResourceW(g_module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(g_module, found);
  *size = SizeofResource(g_module, found);
  return loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
}

bool ResourceExists(WORD type, WORD id) {
  return FindResourceW(g_module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type)) != nullptr;
}

// The family name and character set of a regular font's type 259 record.
bool FamilyFrom259(const BYTE* data, DWORD size, FamilyEntry* entry, char* ansi) {
  DeviceFontResourceHeader header;
  if (size < sizeof header) return false;
  std::memcpy(&header, data, sizeof header);
  IFIMETRICS ifi;
  if (header.metricsOffset > size || size - header.metricsOffset < sizeof ifi) return false;
  std::memcpy(&ifi, data + header.metricsOffset, sizeof ifi);
  const DWORD block = header.metricsOffset, blockSize = ifi.cjThis > size - block ? 0 : ifi.cjThis;
  if (blockSize < sizeof ifi) return false;
  // The family name lies inside the block; a name that runs off it is cut there.
  WCHAR name[33] = {};
  if (ifi.dpwszFamilyName > 0) {
    for (DWORD i = 0; i < 32; ++i) {
      const DWORD at = block + DWORD(ifi.dpwszFamilyName) + 2 * i;
      if (at + 2 > size) break;
      WCHAR c;
      std::memcpy(&c, data + at, 2);
      if (c == 0) break;
      name[i] = ifi.jWinCharSet == SYMBOL_CHARSET ? WCHAR(c & 0x0FFF) : c;
    }
  }
  std::memcpy(entry->name, name, sizeof entry->name);
  entry->charSet = ifi.jWinCharSet;
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, 32, nullptr, nullptr) == 0) ansi[0] = 0;
  ansi[31] = 0;
  return true;
}

// The ANSI name and character set of a type 258 record.
bool FamilyFrom258(const BYTE* data, DWORD size, FamilyEntry* entry, char* ansi) {
  if (size < DEVICE_FONT_ALT_NAME_OFFSET_AT + 4) return false;
  DWORD at;
  std::memcpy(&at, data + DEVICE_FONT_ALT_NAME_OFFSET_AT, 4);
  if (at >= size) return false;
  DWORD n = 0;
  while (n < 31 && at + n < size && data[at + n] != 0) ++n;
  std::memcpy(ansi, data + at, n);
  ansi[n] = 0;
  std::memcpy(entry->name, ansi, n);
  entry->charSet = data[DEVICE_FONT_ALT_CHARSET_AT];
  return true;
}

}  // namespace

VLM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

VLM_EXPORT BOOL InitXLFontData(DWORD kind) try {
  if (!g_rowsRead && !ReadUserDeviceFontRows()) return 0;
  const WORD type = kind == 0 ? RT_DEVICE_FONT : RT_DEVICE_FONT_ALT;
  WORD firstMissing = 1;
  while (firstMissing < 0xFFFF && ResourceExists(type, firstMissing)) ++firstMissing;
  const WORD families = WORD(firstMissing / 4);
  if (families == 0) return 0;

  if (g_families) HeapFree(GetProcessHeap(), 0, g_families);
  g_familyCount = 0;
  g_families = static_cast<FamilyEntry*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, families * sizeof(FamilyEntry)));
  if (!g_families) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  WORD listed = 0;
  for (WORD n = 1; n <= families; ++n) {
    DWORD size = 0;
    const BYTE* data = ResourceBytes(type, WORD(4 * n - 3), &size);
    if (!data) break;
    FamilyEntry entry = {};
    char ansi[33] = {};
    const bool read = kind == 0 ? FamilyFrom259(data, size, &entry, ansi) : FamilyFrom258(data, size, &entry, ansi);
    if (!read) {
      HeapFree(GetProcessHeap(), 0, g_families);
      g_families = nullptr;
      return 0;
    }
    if (!FamilyAllowed(ansi)) continue;
    entry.number = n;
    g_families[listed++] = entry;
  }
  g_familyCount = listed;
  return 1;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT WORD GetXLFontCount() { return g_families ? g_familyCount : 0; }

VLM_EXPORT BOOL GetXLFontData(WORD index, SHORT* number, WCHAR* name, WORD size, SHORT* charSet) {
  if (!g_families || index >= g_familyCount) return 0;
  const FamilyEntry& entry = g_families[index];
  if (number) *number = SHORT(entry.number);
  if (charSet) *charSet = SHORT(entry.charSet);
  if (name && size != 0) std::memcpy(name, entry.name, size < sizeof entry.name ? size : sizeof entry.name);
  return 1;
}

VLM_EXPORT void TermXLFontData() { FreeAll(); }
