/*
 * Moves My Tab records between the user's registry key, the printer's data and two sections of a
 * settings document. The readers ask for a value's size, fetch it and return a GlobalAlloc block
 * that the caller frees; the user and printer variants share the same value names.
 * MyTab_XchgSettings sits on top of them and lets the Share byte choose the store. When it reads a
 * document it takes the management bytes first, because the Share byte just read decides where the
 * arrangement goes. Export and import load and free the file around that exchange, and only export
 * saves it.
 */
#include "stores/mytab/mytab_store.h"

#include <vlmplat/text.h>

#include <string>
#include <vector>

#include "stores/easyset/easyset.h"
#include "stores/mytab/mytab_arrangement.h"
#include "model/switches.h"
#include "spool/spool.h"
#include "state/state.h"

namespace {

constexpr WCHAR kManagement[] = u"MyTab_Management";
constexpr WCHAR kArrangement[] = u"MyTab_Arrangement";
// The order must match MyTabManagement, because the loops use one index for both the key name and
// the byte.
constexpr const char16_t* kMngKeys[] = {u"MT_MngOpen", u"MT_MngShare", u"MT_MngEdit", u"MT_MngGuide"};
// A column read from a file holds at most this many groups.
constexpr DWORD kMaxColumnKeys = 256;

LPCWSTR ValueName(int which) { return which == kMyTabInfo ? u"MyTabInfo" : u"MyTabData"; }

bool ManagedModel() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc && desc->MyTab_Management == 1;
}

BYTE* CopyToBlock(const std::vector<BYTE>& bytes, DWORD* size) {
  // An empty value still gets a one-byte block with size 0, so callers can tell it from a missing
  // value, which is null.
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes.size() ? bytes.size() : 1));
  if (!block) return nullptr;
  // A damaged store may hold an empty value: an empty arrangement, and no
  // copy from the empty vector's null data.
  if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
  if (size) *size = static_cast<DWORD>(bytes.size());
  return block;
}

}  // namespace

BOOL MyTab_UserKeyPath(HANDLE printer, LPWSTR out, DWORD capacity) {
  if (!out || capacity == 0) return FALSE;
  // Cleared first, so a failed name lookup leaves an empty string in the buffer.
  out[0] = 0;
  WCHAR printerName[261], driverName[261];
  return GetPrinterNames(printer, printerName, 261, driverName, 261) &&
         UdcGetUserPrinterKeyPath(RegistryVendorName, driverName, printerName, out, capacity);
}

BYTE* MyTab_ReadLayout(HANDLE printer, DWORD* size, int which) {
  WCHAR path[600];
  HKEY key = nullptr;
  if (!MyTab_UserKeyPath(printer, path, 600) || OpenThreadUserRegKey(FALSE, path, &key) != ERROR_SUCCESS) return nullptr;
  DWORD type = 0, bytes = 0;
  BYTE* block = nullptr;
  // The first query only learns the size. If the value grows before the second one, that query
  // fails and the value counts as missing.
  if (RegQueryValueExW(key, ValueName(which), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    std::vector<BYTE> value(bytes);
    if (RegQueryValueExW(key, ValueName(which), nullptr, &type, value.data(), &bytes) == ERROR_SUCCESS) {
      // The second query reports the bytes really written, so a value that shrank in between is
      // cut to its new length.
      value.resize(bytes);
      block = CopyToBlock(value, size);
    }
  }
  RegCloseKey(key);
  return block;
}

BOOL MyTab_WriteLayout(HANDLE printer, const void* data, DWORD size, int which) {
  WCHAR path[600];
  HKEY key = nullptr;
  if (!data || !MyTab_UserKeyPath(printer, path, 600) || OpenThreadUserRegKey(TRUE, path, &key) != ERROR_SUCCESS)
    return FALSE;
  const bool ok =
      RegSetValueExW(key, ValueName(which), 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

BYTE* MyTab_ReadUserInfo(HANDLE printer, DWORD* size) { return MyTab_ReadLayout(printer, size, kMyTabInfo); }

BOOL MyTab_WriteUserInfo(HANDLE printer, DWORD flag) {
  // Stores exactly 4 bytes, the least that MyTab_LoadManagement accepts as a guide flag.
  return MyTab_WriteLayout(printer, &flag, sizeof flag, kMyTabInfo);
}

BYTE* MyTab_ReadPrinterData(HANDLE printer, DWORD* size, int which) {
  if (!printer) return nullptr;
  // A modifiable copy of the name, since GetPrinterDataW takes a non-const string.
  std::u16string name(ValueName(which));
  DWORD type = 0, needed = 0;
  // With no buffer, a value that has data answers ERROR_MORE_DATA. Any other answer returns null,
  // so unlike MyTab_ReadLayout an empty value counts as missing here.
  if (GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA || needed == 0)
    return nullptr;
  std::vector<BYTE> value(needed);
  if (GetPrinterDataW(printer, name.data(), &type, value.data(), needed, &needed) != ERROR_SUCCESS) return nullptr;
  return CopyToBlock(value, size);
}

BOOL MyTab_WritePrinterData(HANDLE printer, const void* data, DWORD size, int which) {
  if (!printer || !data || !size) return FALSE;
  std::u16string name(ValueName(which));
  return SetPrinterDataW(printer, name.data(), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size) ==
         ERROR_SUCCESS;
}

BOOL MyTab_XchgSettings(int direction, SettingFile* doc, HANDLE printer, DevOption* devOption) {
  if (!doc || !printer || !devOption) return FALSE;
  // A model without management is a success with nothing done: neither the document nor the stores
  // are touched.
  if (!ManagedModel()) return TRUE;
  if (direction == kSettingXchgWrite) {
    SettingFile_WriteInt(doc, kManagement, u"Type", 2);
    for (int i = 0; i < 4; ++i) SettingFile_WriteInt(doc, kManagement, kMngKeys[i], MyTabMngByte(devOption, MyTabManagement(i)));
    // Old rows must go first. If the file held Left01 to Left03 and only two keys are written now,
    // the old Left03 would be read back as a third key.
    SettingFile_DeleteSection(doc, kArrangement);
    DWORD size = 0;
    BYTE* record = MyTabMngByte(devOption, kMyTabMngShare) != 0 ? MyTab_ReadPrinterData(printer, &size, kMyTabData)
                                                                 : MyTab_ReadLayout(printer, &size, kMyTabData);
    // A 0 here makes a later import keep the arrangement it finds in the store.
    SettingFile_WriteInt(doc, kArrangement, u"Is_MyTab_Arrangement", record ? 1 : 0);
    if (!record) return TRUE;
    bool right = false;
    LONG number = 1;
    for (DWORD at = 0; at + 4 <= size; at += 4) {
      LONG key;
      memcpy(&key, record + at, 4);
      if (key == 0) break;
      if (key == -1) {
        right = true;
        // Numbering starts again for the right column: {1008, 1063, -1, 1779, 0} becomes
        // Left01=1008, Left02=1063, Right01=1779. The break itself is not written, only implied by
        // the names.
        number = 1;
        continue;
      }
      WCHAR name[32];
      VlmFormatW(name, 32, right ? u"MyTab_Right%.2d" : u"MyTab_Left%.2d", number++);
      SettingFile_WriteInt(doc, kArrangement, name, key);
    }
    GlobalFree(record);
    return TRUE;
  }
  auto read = [&](LPCWSTR section, LPCWSTR key) {
    // Starts at 0, the value that callers take to mean "not there".
    LONG value = 0;
    SettingFile_ReadInt(doc, section, key, &value);
    return value;
  };
  // Bytes whose key is absent from the file keep their present value.
  for (int i = 0; i < 4; ++i)
    if (SettingFile_HasValue(doc, kManagement, kMngKeys[i]))
      MyTabMngByte(devOption, MyTabManagement(i)) = static_cast<BYTE>(read(kManagement, kMngKeys[i]));
  // The guide flag is stored from the byte as it stands now, even if the file did not name it, and
  // with the opposite sense.
  const DWORD guide = MyTabMngByte(devOption, kMyTabMngGuide) == 0 ? 1 : 0;
  MyTab_WriteUserInfo(printer, guide);
  if (read(kArrangement, u"Is_MyTab_Arrangement") == 0) return TRUE;
  auto column = [&](const char16_t* format) {
    std::vector<LONG> keys;
    // Reading stops at the first number that is missing or 0: with Left01 and Left03 but no
    // Left02, only Left01 is taken.
    for (DWORD n = 1; n <= kMaxColumnKeys; ++n) {
      WCHAR name[32];
      VlmFormatW(name, 32, format, n);
      const LONG key = read(kArrangement, name);
      if (key == 0) break;
      keys.push_back(key);
    }
    return keys;
  };
  // A file is outside input: only keys of groups, each once, at most one
  // per group, so a stray -1 cannot split the columns.
  std::vector<LONG> seen;
  const size_t room = MyTab_GroupCount();
  // The left column is filtered first, so a key listed in both columns ends up on the left.
  std::vector<LONG> record = MyTab_FilterImportedKeys(column(u"MyTab_Left%.2d"), &seen, room);
  // The break is added here because the filter removes every -1 that came from the file.
  record.push_back(-1);
  for (LONG key : MyTab_FilterImportedKeys(column(u"MyTab_Right%.2d"), &seen, room)) record.push_back(key);
  record.push_back(0);
  const DWORD bytes = static_cast<DWORD>(record.size() * sizeof(LONG));
  // Uses the Share byte as the file has just set it. Failed writes are not reported: the result is
  // TRUE either way.
  if (MyTabMngByte(devOption, kMyTabMngShare) != 0) MyTab_WritePrinterData(printer, record.data(), bytes, kMyTabData);
  else MyTab_WriteLayout(printer, record.data(), bytes, kMyTabData);
  return TRUE;
}

BOOL MyTab_ExportSettings(HANDLE printer, LPCWSTR printerName, LPCWSTR path, const DevOption* devOption) {
  if (!printer || !printerName || !path || !devOption) return FALSE;
  if (!ManagedModel()) return TRUE;
  SettingFile* doc = SettingFile_Load(path);
  if (!doc) return TRUE;
  // The exchange takes a non-const DevOption, so it works on a copy and the caller's const one
  // stays as it is.
  DevOption copy = *devOption;
  MyTab_XchgSettings(kSettingXchgWrite, doc, printer, &copy);
  SettingFile_Save(doc, path);
  SettingFile_Free(doc);
  return TRUE;
}

BOOL MyTab_ImportSettings(HANDLE printer, LPCWSTR printerName, LPCWSTR path, DevOption* devOption) {
  if (!printer || !printerName || !path || !devOption) return FALSE;
  if (!ManagedModel()) return TRUE;
  SettingFile* doc = SettingFile_Load(path);
  if (!doc) return TRUE;
  // Changes the caller's DevOption in place; the file is only read and not saved again.
  MyTab_XchgSettings(kSettingXchgRead, doc, printer, devOption);
  SettingFile_Free(doc);
  return TRUE;
}
