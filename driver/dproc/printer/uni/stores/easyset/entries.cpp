// Favourite entries made from settings texts: a header and the text that
// carries the same header in its [DriverInfo] and [EasySetName] sections.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stores/easyset/easyset.h"
#include "model/device_description.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/settings/settings.h"
#include "spool/spool.h"
#include "state/state.h"

namespace {

struct DocDeleter {
  void operator()(SettingFile* d) const { SettingFile_Free(d); }
};
using DocPtr = std::unique_ptr<SettingFile, DocDeleter>;

void CopyCut(LPWSTR out, DWORD capacity, LPCWSTR text) {
  if (!out || capacity == 0) return;
  std::memset(out, 0, capacity * sizeof(WCHAR));
  if (text) lstrcpynW(out, text, static_cast<int>(capacity));
}

// Writes the header into the document and makes the record of the text.
EasySetRecord* RecordOf(SettingFile* doc, EasySetHeader* header) {
  if (!SettingFile_WriteHeader(doc, header)) return nullptr;
  DWORD bytes = 0;
  LPWSTR text = SettingFile_ToText(doc, &bytes);
  if (!text) return nullptr;
  EasySetRecord* record = EasySet_NewRecord(header, text, bytes);
  GlobalFree(text);
  return record;
}

void DefaultRestoreItems(EasySetHeader* header) {
  std::memset(header->restoreItems, 0, sizeof header->restoreItems);
  header->preset = header->iconShown = header->icon = 0;
}

}  // namespace

BOOL GetPrinterNames(HANDLE printer, LPWSTR printerName, DWORD printerCapacity, LPWSTR driverName,
                     DWORD driverCapacity) {
  CopyCut(printerName, printerCapacity, nullptr);
  CopyCut(driverName, driverCapacity, nullptr);
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return FALSE;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return FALSE;
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  CopyCut(printerName, printerCapacity, p2->pPrinterName);
  CopyCut(driverName, driverCapacity, p2->pDriverName);
  return p2->pPrinterName != nullptr && p2->pDriverName != nullptr;
}

BOOL GetPrinterInfoDriverName(HANDLE printer, LPWSTR out, DWORD capacity) {
  return GetPrinterNames(printer, nullptr, 0, out, capacity) && out && out[0];
}

void CopyModelLanguageCode(LPWSTR out, DWORD capacity) {
  const DeviceDescription* desc = GetDeviceDescription();
  LPCSTR code = desc ? GetLanguageCode(static_cast<LANGID>(desc->CountryCode)) : nullptr;
  std::u16string tag;
  for (; code && *code; ++code) tag.push_back(static_cast<char16_t>(static_cast<unsigned char>(*code)));
  CopyCut(out, capacity, tag.c_str());
}

void GetOsDriverEnvironment(LPWSTR out, DWORD capacity) {
  CopyCut(out, capacity, UdcOsVersion() == 102 ? u"Windows NT x86 Version-2" : u"Windows NT x86 Version-3");
}

void EasySet_InitHeader(EasySetHeader* header, HANDLE printer, LPCWSTR name, LPCWSTR comment) {
  std::memset(header, 0, sizeof *header);
  std::memcpy(header->magic, kEasySetMagic, 4);
  header->versionnum = kEasySetVersionNum;
  CopyCut(header->name, 32, name);
  CopyCut(header->comment, 256, comment);
  GetPrinterInfoDriverName(printer, header->model, 37);
  CopyCut(header->version, 16, kEasySetDriverVersion);
  GetOsDriverEnvironment(header->system, 32);
  CopyModelLanguageCode(header->language, 8);
}

EasySetRecord* EasySet_CreateFromSettings(SettingFile* doc) {
  if (!doc) return nullptr;
  EasySetHeader header = {};
  if (!SettingFile_ReadHeader(doc, nullptr, &header, nullptr)) return nullptr;
  DefaultRestoreItems(&header);
  return RecordOf(doc, &header);
}

EasySetRecord* EasySet_CreateFromFile(LPCWSTR path, LPCWSTR newName, LPCWSTR newComment) {
  DocPtr doc(path ? SettingFile_Load(path) : nullptr);
  if (!doc) return nullptr;
  EasySetHeader header = {};
  if (!SettingFile_ReadHeader(doc.get(), nullptr, &header, nullptr)) return nullptr;
  DefaultRestoreItems(&header);
  if (newName) CopyCut(header.name, 32, newName);
  if (newComment) CopyCut(header.comment, 256, newComment);
  return RecordOf(doc.get(), &header);
}

BOOL EasySet_CheckFile(LPCWSTR path, EasySetHeader* header) {
  DocPtr doc(path ? SettingFile_Load(path) : nullptr);
  if (!doc) return FALSE;
  EasySetHeader read = {};
  if (!SettingFile_ReadHeader(doc.get(), nullptr, &read, nullptr)) return FALSE;
  if (header) *header = read;
  return TRUE;
}

EasySetRecord* EasySet_RewriteText(EasySetRecord* record) {
  if (!record) return nullptr;
  DocPtr doc(SettingFile_ParseBytes(record->text, record->header.textLength));
  if (!doc) return nullptr;
  EasySetRecord* rewritten = RecordOf(doc.get(), &record->header);
  if (!rewritten) return nullptr;
  rewritten->isDefault = record->isDefault;
  rewritten->perUser = record->perUser;
  rewritten->prev = record->prev;
  rewritten->next = record->next;
  EasySet_FreeRecord(record);
  return rewritten;
}

EasySetRecord* EasySet_LoadDefault(HANDLE printer) {
  WCHAR name[] = u"DefaultEasySet";
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA) return nullptr;
  std::vector<BYTE> text(needed);
  if (GetPrinterDataW(printer, name, &type, text.data(), needed, &needed) != ERROR_SUCCESS) return nullptr;
  DocPtr doc(SettingFile_ParseBytes(text.data(), needed));
  if (!doc) return nullptr;
  EasySetHeader header;
  EasySet_InitHeader(&header, printer, kEasySetDefaultName, u"");
  header.preset = 1;
  return RecordOf(doc.get(), &header);
}
