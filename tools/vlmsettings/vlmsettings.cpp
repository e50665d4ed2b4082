// vlmsettings: what an administrator's installer does with the driver's
// installer exports: export a printer's settings to a settings file, import
// one into a printer, store one as a printer's default settings. Each
// operation goes through VLMDRVXU.DLL of the driver folder and prints the
// result code with its text.
//
// The favourite commands stand in for the favourite strip of a property
// sheet: they run the UI library's own favourite code, started over the
// driver folder as the library starts itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "stores/dmode/dmode.h"
#include "stores/easyset/easyset.h"
#include "exports/vlmdrvxu.h"
#include "host_common.h"
#include "stores/installer/installer.h"
#include "stores/installer/install_target.h"
#include "model/switches.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "sheetui/favfiles/favfiles.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/settings/settings.h"
#include "startup/tool_host.h"
#include "state/state.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vlmsettings [--sysroot DIR] [--driver DIR] COMMAND PRINTER FILE\n"
               "  export PRINTER FILE [--with-credentials]  write the printer's settings to FILE\n"
               "  import PRINTER FILE                       apply the settings of FILE to the printer\n"
               "  default PRINTER FILE                      store FILE as the printer's default settings\n"
               "  personal PRINTER FILE                     import personal information (INI file)\n"
               "  fixed PRINTER FILE                        fix settings from an INI file\n"
               "  favourites PRINTER list                   list the printer's favourite settings\n"
               "  favourites PRINTER save NAME              save the current settings as a personal favourite\n"
               "  favourites PRINTER apply NAME             make a favourite the current settings\n"
               "  favourites PRINTER delete NAME            delete a shared favourite\n"
               "  favourites PRINTER export NAME FILE       write a favourite to a settings file\n"
               "  favourites PRINTER import FILE [NAME]     add a settings file as a personal favourite\n"
               "                                            (--yes: take a file of another driver version)\n"
               "The printer is added to the system root when it is missing. Exit 0 when the\n"
               "driver reports success, 1 when it reports a failure, 2 on bad input.\n");
  return 2;
}

// A command-line text in the system's ANSI code page, as the exports take it.
std::string ToAnsi(const std::string& utf8) {
  std::u16string wide = host::Wide(utf8);
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), n, nullptr, nullptr);
  ansi.resize(std::strlen(ansi.c_str()));
  return ansi;
}

std::string Narrow(const WCHAR* text, int units) {
  std::string out;
  for (int i = 0; i < units && text[i]; ++i) out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return out;
}

void Unlink(EasySetList* list, EasySetRecord* r) {
  if (r->prev) r->prev->next = r->next;
  else list->first = r->next;
  if (r->next) r->next->prev = r->prev;
  else list->last = r->prev;
  if (list->current == r) list->current = nullptr;
  r->prev = r->next = nullptr;
}

// The entry a name picks: the user's own first, then a shared one (the
// Default entry and presets among them).
EasySetRecord* FindEntry(const EasySetList* list, const std::u16string& name) {
  if (EasySetRecord* r = EasySet_Find(list, name.c_str(), 1)) return r;
  return EasySet_Find(list, name.c_str(), 0);
}

// Applies an entry to the user's current settings of the printer, as the
// strip does for a sheet: the entry's [OEMDEV] under its restore items, the
// entry named in the settings, the public fields in step.
LONG ApplyEntry(const EasySetRecord* entry, const std::string& printerAnsi) {
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerAnsi.c_str(), InstallAccess::Default, &p)) return rc;
  EasySetParts* parts = LoadSettingRecordFromText(p.printer, &entry->header, entry->text, p.block);
  if (!parts) return kInstallCannotReadFile;
  EasySetParts_Free(parts);
  p.block->byEasySetKind = entry->isDefault ? 0 : (entry->perUser ? 2 : 1);
  std::memset(p.block->szEasySetEntryName, 0, sizeof p.block->szEasySetEntryName);
  if (!entry->isDefault) std::memcpy(p.block->szEasySetEntryName, entry->header.name, 31 * sizeof(WCHAR));
  DevDMode wide;
  DWORD error = 0;
  const bool haveWide = ReadPrivateDevModeData(&wide, p.printer, &error) == kInstallOk;
  Prc_UpdateCmnDModeArea(p.dm(), p.block, haveWide ? &wide : nullptr, 0, p.name.c_str());
  return CommitPrinterDevMode(p.dm(), p.printer, FALSE);
}

// Saves the user's current settings of the printer as a personal entry,
// replacing one of the same name.
LONG SaveEntry(EasySetList* list, const std::u16string& name, const std::string& printerAnsi,
               const WCHAR* driver) {
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerAnsi.c_str(), InstallAccess::Default, &p)) return rc;
  EasySetRecord* made =
      EasySet_CreateFromSheet(name.c_str(), u"", nullptr, 0, 0, 0, p.printer, p.name.c_str(), p.block, nullptr);
  if (!made) return kInstallOutOfMemory;
  if (EasySetRecord* old = EasySet_Find(list, name.c_str(), 1)) {
    Unlink(list, old);
    EasySet_FreeRecord(old);
  }
  if (!EasySet_Append(list, made, 1)) {
    EasySet_FreeRecord(made);
    return kInstallOutOfMemory;
  }
  return EasySet_SavePersonal(list, RegistryVendorName, p.name.c_str(), driver) &&
                 EasySet_SaveOrder(list, RegistryVendorName, p.name.c_str(), driver)
             ? kInstallOk
             : kInstallCannotWriteDevMode;
}

// Adds a settings file as a personal entry, after the check the import
// dialog makes (the version question answered by `acceptVersion`), named
// `name` or, when empty, as the file names itself.
int ImportEntry(EasySetList* list, HANDLE printer, const std::u16string& printerName, const WCHAR* driver,
                const std::u16string& path, std::u16string name, bool acceptVersion) {
  EasySetHeader header;
  const bool read = EasySet_CheckFile(path.c_str(), &header) != FALSE;
  if (read && name.empty()) name = EasySet_HeaderText(header.name);
  EasySetImportFacts facts;
  EasySet_GetImportFacts(printer, &facts);
  LONG verdict = EasySet_ImportVerdict(read ? &header : nullptr, name.c_str(),
                                       EasySet_PersonalNameInList(list, name.c_str()), &facts);
  if (verdict == kEasyFileMsgVersion && acceptVersion) verdict = 0;
  EasySetRecord* made = nullptr;
  if (verdict == 0) {
    made = EasySet_ReadEntryFile(printer, path.c_str(), name.c_str(), nullptr);
    if (!made) verdict = kEasyFileMsgNotMade;
  }
  if (verdict != 0) {
    WCHAR text[1024] = {};
    EasySet_ImportMessageText(verdict, read ? &header : nullptr, &facts, text, 1024);
    std::printf("refused (%d): %s\n", static_cast<int>(verdict), Narrow(text, 1024).c_str());
    return 1;
  }
  if (!EasySet_Append(list, made, 1)) {
    EasySet_FreeRecord(made);
    return 1;
  }
  const bool stored = EasySet_SavePersonal(list, RegistryVendorName, printerName.c_str(), driver) &&
                      EasySet_SaveOrder(list, RegistryVendorName, printerName.c_str(), driver);
  std::printf("%s\n", stored ? "imported" : "the personal favourites could not be stored");
  return stored ? 0 : 1;
}

// The favourite store of the printer: the Default entry, its shared entries
// and the calling user's personal ones, in the user's order.
int Favourites(const std::vector<std::string>& args, bool acceptVersion) {
  std::u16string name = host::Wide(args[1]);
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  const std::string& action = args[2];
  if (!OpenPrinterW(name.data(), &printer, action == "delete" ? &admin : nullptr)) {
    std::fprintf(stderr, "cannot open printer %s (error %u)\n", args[1].c_str(), GetLastError());
    return 1;
  }
  WCHAR driver[261] = {};
  GetPrinterInfoDriverName(printer, driver, 261);
  EasySetList* list = EasySet_LoadPrinterList(printer, name.c_str(), RegistryVendorName);
  if (!list) {
    std::fprintf(stderr, "cannot build the favourite list of %s\n", args[1].c_str());
    ClosePrinter(printer);
    return 1;
  }
  int rc = 0;
  const std::u16string entry = args.size() >= 4 ? host::Wide(args[3]) : std::u16string();
  if (action == "export") {
    const EasySetRecord* r = FindEntry(list, entry);
    if (!r) std::fprintf(stderr, "no favourite %s\n", args[3].c_str());
    rc = r && EasySet_WriteEntryFile(r, host::Wide(args[4]).c_str()) ? 0 : 1;
    if (r) std::printf("%s\n", rc == 0 ? "exported" : "the file could not be written");
  } else if (action == "import") {
    rc = ImportEntry(list, printer, name, driver, entry, args.size() == 5 ? host::Wide(args[4]) : u"", acceptVersion);
  } else if (action == "list") {
    for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r))
      std::printf("%s\t%s\t%u bytes\n", r->isDefault ? "default" : r->perUser ? "personal" : "shared",
                  Narrow(r->header.name, 32).c_str(), r->header.textLength);
  } else if (action == "save") {
    const LONG result = SaveEntry(list, entry, ToAnsi(args[1]), driver);
    std::printf("%s\n", result == kInstallOk ? "saved" : "the personal favourites could not be stored");
    rc = result == kInstallOk ? 0 : 1;
  } else if (action == "apply") {
    const EasySetRecord* r = FindEntry(list, entry);
    const LONG result = r ? ApplyEntry(r, ToAnsi(args[1])) : -1;
    if (!r) std::fprintf(stderr, "no favourite %s\n", args[3].c_str());
    else std::printf("result %d: %s\n", static_cast<int>(result), result == kInstallOk ? "applied" : "not applied");
    rc = result == kInstallOk ? 0 : 1;
  } else {
    EasySetRecord* r = EasySet_Find(list, entry.c_str(), 0);
    if (!r || r->isDefault) {
      std::fprintf(stderr, "no shared favourite %s\n", args[3].c_str());
      rc = 1;
    } else {
      Unlink(list, r);
      EasySet_FreeRecord(r);
      rc = EasySet_SaveShared(list, printer) ? 0 : 1;
      std::printf("%s\n", rc == 0 ? "deleted" : "the shared favourites could not be stored");
    }
  }
  EasySet_FreeList(list);
  ClosePrinter(printer);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sysroot, driverDir = VLM_DEFAULT_DRIVER_DIR;
  std::vector<std::string> args;
  bool withCredentials = false, acceptVersion = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--sysroot" || a == "--driver") && i + 1 < argc) {
      (a == "--sysroot" ? sysroot : driverDir) = argv[++i];
    } else if (a == "--with-credentials") {
      withCredentials = true;
    } else if (a == "--yes") {
      acceptVersion = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return Usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() >= 3 && args[0] == "favourites") {
    const bool list = args.size() == 3 && args[2] == "list";
    const bool named = args.size() == 4 && (args[2] == "delete" || args[2] == "save" || args[2] == "apply");
    const bool files = (args.size() == 5 && args[2] == "export") ||
                       ((args.size() == 4 || args.size() == 5) && args[2] == "import");
    if (!list && !named && !files) return Usage();
    host::Driver driver;
    if (!host::Setup(sysroot, driverDir, args[1], &driver)) return 2;
    // The library's favourite code, started over the driver folder the way
    // the library starts itself; VLMDRVXU.DLL's own code stays unstarted.
    HMODULE ui = UiLibraryStartInFolder(host::Wide(driverDir).c_str());
    if (!ui) {
      std::fprintf(stderr, "cannot load %s/VLMDRVXU.DLL (error %u)\n", driverDir.c_str(), GetLastError());
      return 2;
    }
    const int rc = Favourites(args, acceptVersion);
    UiLibraryStop(ui);
    return rc;
  }
  if (args.size() != 3) return Usage();
  const std::string& command = args[0];
  const bool known = command == "export" || command == "import" || command == "default" || command == "personal" ||
                     command == "fixed";
  if (!known) {
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return Usage();
  }
  if (withCredentials && command != "export") {
    std::fprintf(stderr, "--with-credentials belongs to export\n");
    return Usage();
  }
  host::Driver driver;
  if (!host::Setup(sysroot, driverDir, args[1], &driver)) return 2;
  HMODULE ui = LoadLibraryW((host::Wide(driverDir) + u"/VLMDRVXU.DLL").c_str());
  if (!ui) {
    std::fprintf(stderr, "cannot load %s/VLMDRVXU.DLL (error %u)\n", driverDir.c_str(), GetLastError());
    return 2;
  }
  const std::string printer = ToAnsi(args[1]), file = ToAnsi(args[2]);
  LONG result = -1;
  bool found = true;
  if (command == "export") {
    auto fn = BindExport(ui, vlmdrvxu::kSPRINST_SettingExportEx);
    found = fn != nullptr;
    if (fn) result = fn(printer.c_str(), file.c_str(), withCredentials ? vlmdrvxu::kInstallExportDeviceCredential : 0);
  } else {
    vlmdrvxu::PFN_SPRINST_SettingImport fn = nullptr;
    if (command == "import") fn = BindExport(ui, vlmdrvxu::kSPRINST_SettingImport);
    if (command == "default") fn = BindExport(ui, vlmdrvxu::kSPRINST_DefaultSetting);
    if (command == "personal") fn = BindExport(ui, vlmdrvxu::kSPRINST_PersonalInfoImport);
    if (command == "fixed") fn = BindExport(ui, vlmdrvxu::kSPRINST_FixSetting);
    found = fn != nullptr;
    if (fn) result = fn(printer.c_str(), file.c_str());
  }
  if (!found) {
    std::fprintf(stderr, "VLMDRVXU.DLL has no export for %s\n", command.c_str());
    FreeLibrary(ui);
    return 1;
  }
  auto text = BindExport(ui, vlmdrvxu::kSPRINST_GetErrorMsg);
  // The text belongs to the library: print it before unloading it.
  std::printf("result %d: %s\n", static_cast<int>(result), text ? text(result) : "");
  FreeLibrary(ui);
  return result == 0 ? 0 : 1;
}
