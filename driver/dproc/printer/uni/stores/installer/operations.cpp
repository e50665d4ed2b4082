// The installer's operations on a printer: export its settings to a settings
// file, import such a file, store one as the printer's default settings.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stores/auth/auth_store.h"
#include "stores/easyset/easyset.h"
#include "stores/uiquery/ui_query.h"
#include "stores/installer/installer.h"
#include "uikit/notifyaddr/notify_address.h"
#include "stores/installer/install_target.h"
#include "stores/papers/papers.h"
#include "records/devdmode.h"
#include "records/find_oemdev.h"
#include "records/oemdev.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/setfile/offered_values.h"
#include "state/state.h"
#include "stores/settings/settings.h"
#include "model/switches.h"
#include "stores/mytab/mytab_store.h"
#include "stores/overlay/form_lists.h"
#include "stores/watermark/watermark_store.h"
#include "exports/export_guard.h"
#include "store/store.h"

namespace {

struct PartsDeleter {
  void operator()(EasySetParts* p) const { EasySetParts_Free(p); }
};
struct DocDeleter {
  void operator()(SettingFile* d) const { SettingFile_Free(d); }
};
using PartsPtr = std::unique_ptr<EasySetParts, PartsDeleter>;
using DocPtr = std::unique_ptr<SettingFile, DocDeleter>;

// The names the per-user stores of the printer are kept under.
struct UserStoreNames {
  WCHAR driver[261] = {};
  explicit UserStoreNames(HANDLE printer) { GetPrinterInfoDriverName(printer, driver, 261); }
};

// The printer's shared and the user's personal watermarks and their order.
void GatherWatermarks(const InstallTarget& p, EasySetParts* parts) {
  const UserStoreNames names(p.printer);
  parts->sharedWatermarkCount = ReadSharedWatermarks(p.printer, &parts->sharedWatermarks);
  parts->userWatermarkCount =
      ReadUserWatermarks(RegistryVendorName, p.name.c_str(), names.driver, &parts->userWatermarks);
  parts->orderCount =
      ReadWatermarkOrder(RegistryVendorName, p.name.c_str(), names.driver, parts->sharedWatermarkCount,
                         parts->sharedWatermarks, parts->userWatermarkCount, parts->userWatermarks, &parts->order);
}

// The user's ten insert-sheet page lists, an unnamed one with its defaults,
// and Excel job control.
void GatherUserLists(const InstallTarget& p, EasySetParts* parts) {
  const UserStoreNames names(p.printer);
  for (int n = 1; n <= kInterSheetListCount; ++n) {
    parts->interSheets[n - 1] = LoadCurrentUserInterSheetList(RegistryVendorName, p.name.c_str(), names.driver, n, FALSE);
    InterSheetList_SetDefaults(parts->interSheets[n - 1], n);
  }
  parts->excelJobCtrl = GetExcelJobCtrl(p.printer, RegistryVendorName);
}

// The file's lists become the user's; a list the file did not carry stays.
// False when one cannot be stored.
bool ApplyUserLists(const InstallTarget& p, const EasySetParts* parts) {
  const UserStoreNames names(p.printer);
  for (int n = 1; n <= kInterSheetListCount; ++n)
    if (const InterSheetList* list = parts->interSheets[n - 1])
      if (!SaveCurrentUserInterSheetList(RegistryVendorName, p.name.c_str(), names.driver, n, list)) return false;
  // The user's key may not exist yet: it is made, then written.
  if (SetExcelJobCtrl(p.printer, parts->excelJobCtrl, RegistryVendorName)) return true;
  CreateExcelJobCtrlKey(p.printer, parts->excelJobCtrl, RegistryVendorName);
  return SetExcelJobCtrl(p.printer, parts->excelJobCtrl, RegistryVendorName) != FALSE;
}

// The file's lists replace the user's (and, for an administrator, the
// printer's shared) watermarks; a file without shared watermarks leaves the
// printer's as they are. *sharedCount the number of shared ones after.
// False when one cannot be stored.
bool ApplyWatermarks(const InstallTarget& p, const EasySetParts* parts, DWORD* sharedCount) {
  const UserStoreNames names(p.printer);
  if (p.admin && parts->sharedWatermarks &&
      !WriteSharedWatermarks(p.name.c_str(), parts->sharedWatermarks, parts->sharedWatermarkCount))
    return false;
  if (!WriteUserWatermarks(RegistryVendorName, p.name.c_str(), names.driver, parts->userWatermarks,
                           parts->userWatermarkCount) ||
      !WriteWatermarkOrder(RegistryVendorName, p.name.c_str(), names.driver, parts->order, parts->orderCount))
    return false;
  WatermarkRecord* shared = nullptr;
  *sharedCount = ReadSharedWatermarks(p.printer, &shared);
  if (shared) LocalFree(shared);
  return true;
}

// The user's registered overlay forms of the model's kind: 0, or 6 when
// memory is short.
LONG GatherForms(const InstallTarget& p, EasySetParts* parts) {
  const UserStoreNames names(p.printer);
  const bool host = Overlay_ModelKeepsHostForms();
  FormFileList* files = host ? FormList_Load(RegistryVendorName, p.name.c_str(), names.driver) : nullptr;
  DevFormList* device = host ? nullptr : DevFormList_Load(RegistryVendorName, p.name.c_str(), names.driver);
  const BOOL ok = Overlay_FormRows(files, device, FALSE, &parts->forms, &parts->formCount);
  FormList_Free(files);
  DevFormList_Free(device);
  return ok ? kInstallOk : kInstallOutOfMemory;
}

// The file's forms replace the user's list of the model's kind; a path that
// is no valid form file is skipped. The shared overlay folder's forms stay
// listed first as the store holds them, so that positions keep naming the
// same forms. *added: the number of forms the list holds after. False when
// the list cannot be stored.
bool ApplyForms(const InstallTarget& p, const EasySetParts* parts, DWORD* formCount) {
  const UserStoreNames names(p.printer);
  DWORD& added = *formCount;
  added = 0;
  if (Overlay_ModelKeepsHostForms()) {
    FormFileList* files = FormList_Load(RegistryVendorName, p.name.c_str(), names.driver);
    if (!files) return false;
    added = Overlay_ModelSharesForms() ? FormList_LoadStoredShared(files) : 0;
    while (FormFileNode* n = FormList_GetFirst(files)) FormList_RemoveFile(files, n);
    for (DWORD i = 0; i < parts->formCount; ++i) {
      WCHAR path[520];
      lstrcpynW(path, parts->forms[i].szPath, 520);
      if (FormList_AddFile(files, path)) ++added;
    }
    const BOOL saved = FormList_Save(files);
    FormList_Free(files);
    return saved != FALSE;
  }
  DevFormList* device = DevFormList_Load(RegistryVendorName, p.name.c_str(), names.driver);
  if (!device) return false;
  while (DevFormNode* n = DevFormList_GetFirst(device)) DevFormList_Remove(device, n);
  for (DWORD i = 0; i < parts->formCount; ++i) {
    const auto& row = parts->forms[i].Device;
    char name[41] = {};
    std::memcpy(name, row.szFname, 40);
    DevFormNode* node = DevFormList_Add(device, name, static_cast<LONG>(row.dwSrcType));
    if (!node) continue;
    std::memcpy(node->displayName, row.szFormName, 63);
    node->registered = 1;
    ++added;
  }
  const BOOL saved = DevFormList_Save(device);
  DevFormList_Free(device);
  return saved != FALSE;
}

// Loads the file and reads every section of it into `parts`: 0 or 7.
LONG ReadSettingFile(LPCSTR filePath, HANDLE printer, EasySetParts* parts, DocPtr* doc, InstallFault* fault) {
  const std::u16string path = InstallerPath(filePath);
  doc->reset(path.empty() ? nullptr : SettingFile_Load(path.c_str()));
  if (!*doc) return fault->Fail(kInstallCannotReadFile);
  if (!SettingFile_XchgAll(kSettingXchgRead, doc->get(), printer, parts)) return fault->Fail(kInstallCannotReadFile);
  return kInstallOk;
}

LONG ExportSettings(LPCSTR printerName, LPCSTR filePath, BOOL withDeviceCredential) {
  InstallFault fault;
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerName, InstallAccess::Default, &p)) return rc;
  PartsPtr parts(EasySetParts_New());
  if (!parts) return kInstallOutOfMemory;
  EasySet_InitHeader(&parts->header, p.printer, u"DD-SETTING", u"");
  // The file carries the user's own output method, kept beside the
  // credentials rather than in the stored settings.
  BYTE outputMethod = 0;
  if (AuthReg_GetOutputMethod(p.printer, RegistryVendorName, &outputMethod, 1)) p.block->nOutputMethod = outputMethod;
  parts->oemdev = p.block;
  parts->exportDeviceCredential = withDeviceCredential;
  if (LONG rc = ReadPrinterDevOption(p.printer, &parts->devOption)) return rc;
  GetCustomPaperData(p.printer, &parts->customPapers);
  GatherWatermarks(p, parts.get());
  GatherUserLists(p, parts.get());
  if (LONG rc = GatherForms(p, parts.get())) return rc;
  DocPtr doc(SettingFile_Create());
  if (!doc) return kInstallOutOfMemory;
  const std::u16string path = InstallerPath(filePath);
  if (path.empty() || !SettingFile_XchgAll(kSettingXchgWrite, doc.get(), p.printer, parts.get()))
    return kInstallCannotWriteFile;
  // The My Tab sections follow the others in the one save; whether they
  // could be gathered changes nothing of the result.
  MyTab_XchgSettings(kSettingXchgWrite, doc.get(), p.printer, &parts->devOption);
  if (!SettingFile_Save(doc.get(), path.c_str())) return fault.Fail(kInstallCannotWriteFile);
  return kInstallOk;
}

}  // namespace

LONG CommitPrinterDevMode(DEVMODEW* devmode, HANDLE printer, BOOL alsoGlobal) {
  if (!devmode) return kInstallCannotWriteDevMode;
  if (OEMDEV* block = FindOEMDevPtr(devmode)) UpdateOEMDevChecksum(block);
  PRINTER_INFO_9W own = {devmode};
  if (!SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0)) return kInstallCannotWriteDevMode;
  PRINTER_INFO_8W global = {devmode};
  if (alsoGlobal && !SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&global), 0)) return kInstallCannotWriteDevMode;
  return kInstallOk;
}

LONG CheckSettingFileMatch(const EasySetParts* parts, HANDLE printer) {
  if (!parts || parts->header.versionnum != kEasySetVersionNum) return kInstallBadVersion;
  WCHAR model[38] = {}, driver[38] = {};
  std::memcpy(model, parts->header.model, sizeof parts->header.model);
  GetPrinterInfoDriverName(printer, driver, 38);
  if (std::u16string(model) != std::u16string(driver)) return kInstallOtherModel;
  WCHAR language[9] = {}, tag[9] = {};
  std::memcpy(language, parts->header.language, sizeof parts->header.language);
  CopyModelLanguageCode(tag, 9);
  if (lstrcmpiW(language, tag) != 0) return kInstallOtherLanguage;
  // The notification address becomes a quoted PJL value: settings that carry
  // one the device's command line cannot take are refused, not printed.
  if (parts->oemdev) {
    WCHAR address[kNotifyAddressUnits];
    std::memcpy(address, parts->oemdev->szEmailAddress, sizeof address);
    if (!IsNotifyAddressSafe(address)) return kInstallBadPersonalValue;
  }
  return kInstallOk;
}

LONG SPRINST_SettingExport(LPCSTR printerName, LPCSTR filePath) try {
  return ExportSettings(printerName, filePath, FALSE);
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}

LONG SPRINST_SettingExportEx(LPCSTR printerName, LPCSTR filePath, DWORD options) try {
  return ExportSettings(printerName, filePath, (options & vlmdrvxu::kInstallExportDeviceCredential) != 0);
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}

LONG SPRINST_SettingImport(LPCSTR printerName, LPCSTR filePath) try {
  InstallFault fault;
  // The whole import, from reading the printer's settings to the last value
  // stored, is one store transaction: an import or a sheet's OK at the same
  // time comes before it or after it, and whatever stops it midway (a failed
  // write, the end of the process) leaves the old settings and lists whole.
  StoreTransaction store;
  if (!store.open()) return fault.Fail(kInstallCannotWriteDevMode);
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerName, InstallAccess::FullElseDefault, &p)) return rc;
  PartsPtr parts(EasySetParts_New());
  if (!parts) return kInstallOutOfMemory;
  // The file is read into a copy: nothing reaches the printer's settings
  // before the file has passed its match check.
  std::vector<BYTE> working(p.block ? kOemDevSize : 0);
  std::memcpy(working.data(), p.block, kOemDevSize);
  parts->oemdev = reinterpret_cast<OEMDEV*>(working.data());
  if (LONG rc = ReadPrinterDevOption(p.printer, &parts->devOption)) return rc;
  GetCustomPaperData(p.printer, &parts->customPapers);
  // What the file may not carry starts as the user's own, so a file without
  // its section leaves it as it was.
  parts->excelJobCtrl = GetExcelJobCtrl(p.printer, RegistryVendorName);
  if (LONG rc = GatherForms(p, parts.get())) return rc;
  DocPtr doc;
  if (LONG rc = ReadSettingFile(filePath, p.printer, parts.get(), &doc, &fault)) return rc;
  if (LONG rc = CheckSettingFileMatch(parts.get(), p.printer)) return rc;
  if (LONG rc = CheckImportedChoices(p.printer, p.admin, *p.block, *parts->oemdev, *parts)) return fault.Fail(rc);
  // A resolution the file chooses brings its dots along, as the sheet's list does.
  OemDev_FollowResolution(GetDeviceDescription(), parts->oemdev);

  std::memcpy(p.block, working.data(), kOemDevSize);
  DWORD forms = 0, sharedWatermarks = 0;
  if (!ApplyForms(p, parts.get(), &forms) || !ApplyWatermarks(p, parts.get(), &sharedWatermarks) ||
      !ApplyUserLists(p, parts.get()))
    return fault.Fail(kInstallCannotWriteDevMode);
  EasySet_ClampPositions(forms, sharedWatermarks, parts->userWatermarkCount, p.block);
  DevDMode wide;
  DWORD error = 0;
  DevDMode* printerWide = ReadPrivateDevModeData(&wide, p.printer, &error) == kInstallOk ? &wide : nullptr;
  if (printerWide) printerWide->devOption = parts->devOption;
  Prc_UpdateCmnDModeArea(p.dm(), p.block, printerWide, 0, p.name.c_str());
  MyTab_XchgSettings(kSettingXchgRead, doc.get(), p.printer, &parts->devOption);
  if (p.admin) {
    if (LONG rc = WritePrinterDevOption(&parts->devOption, p.printer)) return fault.Fail(rc);
    SetCustomPaperData(p.printer, &parts->customPapers);
    // The device credential of the file, checked when it was read, is stored
    // only now that the whole file is accepted, and only by an administrator.
    EasySetParts_StoreDeviceCredential(p.printer, parts.get());
  }
  AuthReg_SetOutputMethod(p.printer, RegistryVendorName, p.block->nOutputMethod);
  if (LONG rc = CommitPrinterDevMode(p.dm(), p.printer, p.admin)) return fault.Fail(rc);
  // A write the steps above let pass unreported fails the commit: then
  // nothing of the import stays, and the cause is the last error.
  if (!store.Commit().PassOn()) return fault.Fail(kInstallCannotWriteDevMode);
  return kInstallOk;
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}

LONG SPRINST_DefaultSetting(LPCSTR printerName, LPCSTR filePath) try {
  InstallFault fault;
  // The four default values are stored together or not at all.
  StoreTransaction transaction;
  if (!transaction.open()) return fault.Fail(kInstallCannotStoreDefault);
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerName, InstallAccess::Full, &p)) return rc;
  PartsPtr parts(EasySetParts_New());
  if (!parts) return kInstallOutOfMemory;
  std::vector<BYTE> working(kOemDevSize);
  std::memcpy(working.data(), p.block, kOemDevSize);
  auto* block = reinterpret_cast<OEMDEV*>(working.data());
  parts->oemdev = block;
  Prc_ResetDevOption(&parts->devOption);
  DocPtr doc;
  if (LONG rc = ReadSettingFile(filePath, p.printer, parts.get(), &doc, &fault)) return rc;
  if (LONG rc = CheckSettingFileMatch(parts.get(), p.printer)) return rc;
  if (LONG rc = CheckImportedChoices(p.printer, TRUE, *p.block, *block, *parts)) return fault.Fail(rc);
  OemDev_FollowResolution(GetDeviceDescription(), block);

  auto store = [&](const char16_t* name, DWORD type, const void* data, DWORD size) {
    std::u16string n(name);
    return SetPrinterDataW(p.printer, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size) ==
           ERROR_SUCCESS;
  };
  if (!store(u"DefaultExcelJobCtrl", REG_DWORD, &parts->excelJobCtrl, sizeof(DWORD))) return kInstallCannotStoreDefault;
  block->byEasySetKind = 0;
  std::memset(block->szEasySetEntryName, 0, sizeof block->szEasySetEntryName);
  UpdateOEMDevChecksum(block);
  if (!store(u"DefaultOEMDEV", REG_BINARY, block, kOemDevSize) ||
      !store(u"DefaultDevOption", REG_BINARY, &parts->devOption, sizeof(DevOption)))
    return kInstallCannotStoreDefault;
  DWORD bytes = 0;
  LPWSTR text = SettingFile_ToText(doc.get(), &bytes);
  if (!text) return kInstallCannotStoreDefault;
  const bool ok = store(u"DefaultEasySet", REG_BINARY, text, bytes);
  GlobalFree(text);
  return ok && transaction.Commit().PassOn() ? kInstallOk : fault.Fail(kInstallCannotStoreDefault);
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}
