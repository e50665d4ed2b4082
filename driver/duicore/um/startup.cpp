// Start-up and teardown of the printer-interface library: its own handle, the
// UI procedure library VLMDRVXU, the device-communication functions, the
// model description read into this library's own record, and the sheet lock.
// Start-up never fails: whatever is missing stays null and every user checks;
// a model that memory could not hold is read again when a call needs it.
#include <cstring>
#include <mutex>
#include <new>

#include "datafile/datafile.h"
#include "duicore.h"
#include "folder/driver_files.h"
#include "model/device_options.h"
#include "model/file_access.h"
#include "model/option_lists.h"
#include "model/switches.h"

namespace {

HMODULE g_uiModule = nullptr;
DeviceOptionTable* g_installedOptions = nullptr;
DevOption g_devOptionTemplate;

// The device-communication functions, each by its own export type; all null
// without the UI library.
void BindDeviceCommunication(HMODULE ui) {
  DuiState& s = Dui();
  s.qapiComCreate = BindExport(ui, vlmdrvxu::kQAPICom_Create);
  s.qapiComDelete = BindExport(ui, vlmdrvxu::kQAPICom_Delete);
  s.bidiPrinterEventInitialize = BindExport(ui, vlmdrvxu::kBidi_PrnterEvent_Initialize);
  s.bidiDocumentSheetsInit = BindExport(ui, vlmdrvxu::kBidi_DocumentPropertySheets_Init);
  s.bidiDeviceSheetsInit = BindExport(ui, vlmdrvxu::kBidi_DevicePropertySheets_Init);
  s.bidiDocumentEventCreateDC = BindExport(ui, vlmdrvxu::kBidi_DocumentEvent_CreateDC);
  s.bidiGetAuthCapability = BindExport(ui, vlmdrvxu::kBidi_PrintStart_GetAuthCapability);
  s.bidiVerifyAndEncryptKey = BindExport(ui, vlmdrvxu::kBidi_PrintStart_VerifyAndEncryptKey);
  s.bidiGetEncryptionKey = BindExport(ui, vlmdrvxu::kBidi_PrintStart_GetEncryptionKey);
  s.bidiIsCommunicate = BindExport(ui, vlmdrvxu::kBidi_PrintStart_IsCommunicate);
}

// The model list of the glyph-mode check: the last "AppFileName" row of
// "ChkPclGlyphMode", at most 254 characters of the ANSI code page.
// False when memory runs out.
bool LoadGlyphModeModelList(DataFile* file, DeviceDescription* desc) {
  char value[257] = {};
  bool found = false;
  model_io::ForEachKeyValueRow(file, "ChkPclGlyphMode", 288, [&](const char* key, const char* v) {
    if (model_io::EqualsNoCase(key, "AppFileName")) {
      std::strncpy(value, v, 254);
      value[254] = 0;
      found = true;
    }
  });
  auto* list =
      static_cast<GlyphCheckAppList*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(GlyphCheckAppList)));
  if (!list) return false;
  desc->AppGlyphModeList = list;
  list->userCount = -1;
  if (found && value[0] != 0) {
    WCHAR wide[256] = {};
    int n = MultiByteToWideChar(CP_ACP, 0, value, -1, wide, 255);
    wide[n > 0 && n < 256 ? n : 255] = 0;
    SetLastError(ERROR_SUCCESS);
    list->modelCount = UdcParseAppList(wide, &list->modelNames);
    if (list->modelCount == 0 && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return false;
  }
  return true;
}

// Reads the model from VLMDRVXD.VPD into the library's state; false when
// memory ran out (nothing of the model is kept then).
bool ReadDescription(DuiState& s, DataFile* file) {
  const DataFileFault fault = DataFile_CheckDescription(file).fault;
  if (fault == DATAFILE_NO_MEMORY) return false;
  s.descriptionBroken = fault != DATAFILE_SOUND;
  if (s.descriptionBroken) return true;
  s.desc = CreateDeviceDescription(file, ModelReader::PrinterInterface);
  if (!s.desc) return false;  // only for want of memory
  std::memset(&g_devOptionTemplate, 0, sizeof g_devOptionTemplate);
  SetLastError(ERROR_SUCCESS);
  g_installedOptions = LoadDeviceOptionTable(file, s.desc, &g_devOptionTemplate);
  if (!g_installedOptions && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return false;
  // The spreadsheet default: 1 unless the entry gives its default element's value.
  s.desc->ExcelJobCtrlDefault = 1;
  model_io::ListHeader list = {};
  const DWORD entry = model_io::FindEntry(file, "ExcelJobCtrl");
  DWORD v = 0;
  if (entry != 0 && model_io::ReadListHeader(file, entry, &list) && list.defaultOffset != 0 &&
      model_io::ReadU32(file, list.defaultOffset + 12, &v))
    s.desc->ExcelJobCtrlDefault = static_cast<LONG>(v);
  UdcLoadRegistryKeySetting(file);
  return LoadGlyphModeModelList(file, s.desc);
}

void FreeDescription(DuiState& s) {
  if (g_installedOptions) {
    FreeDeviceOptionTable(g_installedOptions);
    g_installedOptions = nullptr;
  }
  if (s.desc) {
    DestroyDeviceDescription(s.desc);
    s.desc = nullptr;
  }
}

void UdcLoadDescription() {
  DuiState& s = Dui();
  FreeDescription(s);
  s.descriptionShort = false;
  WCHAR path[MAX_PATH];
  if (!SiblingPath(u"VLMDRVXD.VPD", path)) return;
  DataFile* file = DataFile_OpenW(path);
  if (!file) {
    s.descriptionShort = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    return;
  }
  bool read = false;
  try {
    read = ReadDescription(s, file);
  } catch (const std::bad_alloc&) {
  }
  DataFile_Close(file);
  if (!read) {
    FreeDescription(s);
    s.descriptionShort = true;
  }
}

void Attach(HINSTANCE module) {
  DuiState& s = Dui();
  s.module = module;
  InitializeCriticalSection(&s.sheetLock);
  s.lockReady = true;
  try {
    // The platform has one version of the common controls, so the libraries
    // carry no manifest and no activation context is needed around the calls.
    InitCommonControls();
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (UdcGetUiProcModule()) BindDeviceCommunication(g_uiModule);
  } catch (const std::bad_alloc&) {
    // The UI library is loaded again by the first call that needs it.
  }
  UdcLoadDescription();
}

void Detach() {
  DuiState& s = Dui();
  FreeDescription(s);
  if (g_uiModule) {
    FreeLibrary(g_uiModule);
    g_uiModule = nullptr;
  }
  BindDeviceCommunication(nullptr);
  if (s.lockReady) {
    DeleteCriticalSection(&s.sheetLock);
    s.lockReady = false;
  }
}

}  // namespace

const DeviceOptionTable* UdcInstalledOptions() { return g_installedOptions; }

bool UdcModelUnavailable() {
  DuiState& s = Dui();
  if (s.descriptionShort) {
    // Calls of several threads may find it short at once: one reads it again.
    static std::mutex reload;
    std::lock_guard<std::mutex> lock(reload);
    if (s.descriptionShort) UdcLoadDescription();
  }
  if (s.descriptionShort) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
  }
  // A UI library that is there but cannot start would leave the settings
  // without the model's rules (a missing one is the caller's affair).
  if (!UdcGetUiProcModule() &&
      (GetLastError() == ERROR_DLL_INIT_FAILED || GetLastError() == ERROR_NOT_ENOUGH_MEMORY)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
  }
  if (s.descriptionBroken) {
    // A record built without the model would hold defaults where the model's
    // settings belong; the last error names the file.
    SetLastError(VLM_ERROR_DESCRIPTION_FILE);
    return true;
  }
  return false;
}

DuiState& Dui() {
  static DuiState state;
  return state;
}

bool SiblingPath(LPCWSTR fileName, WCHAR (&out)[MAX_PATH]) { return ModuleSiblingPath(Dui().module, fileName, out); }

bool ModuleSiblingPath(HMODULE module, LPCWSTR fileName, WCHAR (&out)[MAX_PATH]) {
  WCHAR self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(module, self, MAX_PATH - 1);
  if (n == 0 || n >= MAX_PATH - 1) return false;
  self[n] = 0;
  // The file name is everything after the last backslash; the sibling takes its place.
  DWORD cut = n;
  while (cut > 0 && self[cut - 1] != u'\\') --cut;
  const int nameLength = lstrlenW(fileName);
  if (cut + static_cast<DWORD>(nameLength) + 1 > MAX_PATH) return false;
  std::memcpy(out, self, cut * sizeof(WCHAR));
  std::memcpy(out + cut, fileName, (static_cast<size_t>(nameLength) + 1) * sizeof(WCHAR));
  return true;
}

HMODULE UdcGetUiProcModule() {
  if (!g_uiModule) {
    WCHAR path[MAX_PATH];
    if (SiblingPath(u"VLMDRVXU.DLL", path)) g_uiModule = LoadLibraryW(path);
  }
  return g_uiModule;
}

HMODULE UdcLoadDialogResLib(LPCWSTR path) {
  if (!path) return nullptr;
  HMODULE m = LoadLibraryW(path);
  return reinterpret_cast<ULONG_PTR>(m) < 33 ? nullptr : m;
}

BOOL UdcFreeDialogResLib(HMODULE module) {
  if (module) FreeLibrary(module);
  return TRUE;
}

LONG UdcParseAppList(LPCWSTR text, WCHAR (**slots)[16]) {
  *slots = nullptr;
  if (!text) return 0;
  WCHAR names[50][16] = {};
  LONG count = 0;
  const WCHAR* p = text;
  while (*p != 0 && count < 50) {
    while (*p == u' ' || *p == u'\t') ++p;
    const WCHAR* start = p;
    const WCHAR* end;
    if (*p == u'"') {
      start = ++p;
      while (*p != 0 && *p != u'"') ++p;
      end = p;
      if (*p == u'"') ++p;
      while (*p != 0 && *p != u',') ++p;  // text after the closing quote belongs to no name
    } else {
      while (*p != 0 && *p != u',') ++p;
      end = p;
    }
    if (*p == u',') ++p;
    const ptrdiff_t length = end - start;
    if (length <= 0 || length > 15) continue;
    std::memcpy(names[count], start, static_cast<size_t>(length) * sizeof(WCHAR));
    ++count;
  }
  if (count == 0) return 0;
  auto* block =
      static_cast<WCHAR(*)[16]>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WCHAR[16]) * count));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(block, names, sizeof(WCHAR[16]) * count);
  *slots = block;
  return count;
}

VLM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) Attach(module);
  else if (reason == DLL_PROCESS_DETACH) Detach();
  return TRUE;
}
