// vlmsettings: what an administrator's installer does with the driver's
// installer exports: export a printer's settings to a settings file, import
// one into a printer, store one as a printer's default settings. Each
// operation goes through VLMDRVXU.DLL of the driver folder and prints the
// result code with its text.
//
// The favourite commands stand in for the favourite strip of a property
// sheet: they run the UI library's own favourite code, started over the
// driver folder as the library starts itself.
#include <unistd.h>

#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <dialog_ids.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stores/dmode/dmode.h"
#include "stores/easyset/easyset.h"
#include "stores/easyset/entry_ops.h"
#include "exports/vlmdrvxu.h"
#include "file_io.h"
#include "host_common.h"
#include "stores/installer/installer.h"
#include "stores/installer/install_target.h"
#include "model/switches.h"
#include "records/devdmode.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "sheetui/favfiles/favfiles.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/setfile/text_lines.h"
#include "stores/settings/settings.h"
#include "startup/tool_host.h"
#include "state/state.h"
#include "options.h"
#include "printer_options.h"
#include "store/store.h"
#include "watermark/watermark_check.h"

// The spooler's mode of the printing preferences (the user's own default).
#define DM_USER_DEFAULT_MODE 0x0040

namespace {

// The characters a favourite's stored name keeps (EasySetHeader::name).
constexpr unsigned kFavouriteNameMax = 31;

const toolio::CommandLine kCommandLine{
    "vlmsettings",
    {"[options] COMMAND ..."},
    "Does with a printer's settings what an administrator's installer does:\n"
    "  export FILE                    write the printer's settings to FILE\n"
    "  import FILE                    apply the settings of FILE to the printer\n"
    "  default FILE                   store FILE as the printer's default settings\n"
    "  personal FILE                  import personal information (INI file)\n"
    "  fixed FILE                     fix settings from an INI file\n"
    "  favourites list                list the printer's favourite settings\n"
    "  favourites save NAME           save the current settings as a personal favourite\n"
    "  favourites apply NAME          make a favourite the current settings\n"
    "  favourites delete NAME         delete a favourite (the user's own first)\n"
    "  favourites export NAME FILE    write a favourite to a settings file\n"
    "  favourites import FILE [NAME]  add a settings file as a personal favourite\n"
    "The printer is --printer's; a command may instead name it as its first word\n"
    "(export PRINTER FILE, favourites PRINTER list). It is added to the system\n"
    "root when it is missing. A relative FILE is taken from the current folder;\n"
    "the driver reads and writes FILE itself, so - cannot stand for it.\n",
    {
        {0, "with-credentials", nullptr, "export: the device credentials too"},
        {0, "yes", nullptr, "favourites import: take a file of another driver version"},
        toolio::SysrootOption(),
        toolio::DriverOption(),
        toolio::PrinterOption(),
    },
    "Exit status: 0 the driver reports success; 1 it reports a failure or the\n"
    "system fails (a full disk, too many open files, not enough memory); 2 bad\n"
    "input (a FILE that cannot be read, or written for export, among it).\n",
};

int Usage(const std::string& mistake = "give a command") { return toolio::Usage(kCommandLine, mistake); }

// Whether a favourites action takes `words` words after it (import: FILE
// and perhaps NAME).
bool FavouritesFit(const std::string& action, size_t words) {
  if (action == "list") return words == 0;
  if (action == "save" || action == "apply" || action == "delete") return words == 1;
  if (action == "export") return words == 2;
  if (action == "import") return words == 1 || words == 2;
  return false;
}

// Whether the command's words hold the printer as their first word: a
// favourites command when its action does not stand first with the right
// count of words after it, another command when it has two words.
bool NamesPrinter(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  if (args[0] == "favourites") return !FavouritesFit(args[1], args.size() - 2);
  return args.size() == 3;
}

// Why the driver could not read (or write) a settings file, from the error
// it left.
std::string FileFault(DWORD error, bool writing) {
  std::string why;
  switch (error) {
    case ERROR_FILE_NOT_FOUND: why = "no such file"; break;
    case ERROR_PATH_NOT_FOUND: why = "no such folder"; break;
    case ERROR_ACCESS_DENIED: why = "access denied (a read-only file, a folder, or no permission)"; break;
    case ERROR_BAD_FILE_TYPE: why = "not a regular file (a FIFO or a device)"; break;
    case ERROR_FILE_TOO_LARGE:
      // Written, the process's file size limit stopped it; read, the file
      // passes the settings files' own limit.
      why = writing ? "file too large"
                    : "larger than the limit of " + std::to_string(setfile::kMaxTextFileBytes) + " bytes";
      break;
    case ERROR_FILE_CORRUPT: why = "it holds a NUL byte: damaged, or no settings file"; break;
    case ERROR_HANDLE_EOF: why = "it does not end with a line break: cut short, or no settings file"; break;
    case ERROR_INVALID_DATA: why = "it holds a value, count or record the driver does not take (unknown, out of range or damaged)"; break;
    case ERROR_NOT_FOUND: why = "it lacks the section the command reads"; break;
    default: {
      // The cause the system gives for it ("disk full", "I/O error", ...).
      SetLastError(error);
      char cause[512];
      why = VlmGetLastErrorDetail(cause, sizeof cause) > 0 ? cause : "error " + std::to_string(error);
      break;
    }
  }
  return why + (writing ? "; the file was not written" : "; nothing was changed");
}

// Says on standard error why the system failed a call, when the platform
// knows the cause (a full disk, a damaged or busy system root, too many open
// files, not enough memory): the input was sound, and the result alone
// would not tell.
void ReportSystemFault(DWORD error) {
  SetLastError(error);
  char detail[1024];
  if (VlmGetLastErrorDetail(detail, sizeof detail) > 0) std::fprintf(stderr, "%s\n", detail);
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

// The driver takes a bare file name as Windows does, from the Windows
// folder (an INI file) or the driver's own working folder; the administrator
// means the current folder. Why the file cannot serve is told here, since an
// INI file the driver cannot read looks to it like an empty one.
bool ResolveFileArgument(const std::string& command, std::string* file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path = fs::absolute(*file, ec).lexically_normal();
  if (ec) {
    std::fprintf(stderr, "vlmsettings: %s: %s\n", file->c_str(), ec.message().c_str());
    return false;
  }
  *file = path.string();
  std::string why;
  if (command != "export") {
    std::string text;
    if (toolio::ReadInputFile(*file, size_t(64) << 20, &text, &why)) return true;
  } else if (fs::is_directory(path, ec)) {
    why = *file + " is a folder, not a file";
  } else if (!fs::is_directory(path.parent_path(), ec)) {
    why = "cannot write " + *file + ": the folder " + path.parent_path().string() + " does not exist";
  } else if (::access(path.parent_path().c_str(), W_OK | X_OK) != 0 ||
             (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0)) {
    why = "cannot write " + *file + ": " + toolio::ErrnoText(errno);
  } else {
    return true;
  }
  std::fprintf(stderr, "vlmsettings: %s\n", why.c_str());
  return false;
}

// A stored name as the terminal may show it: UTF-8, with every character
// that would act instead of showing (C0 and C1 controls, DEL, the invisible
// format and direction marks, a lone surrogate) escaped, and the backslash
// doubled, so that a name can neither colour the terminal nor forge a row.
std::string ShownName(const WCHAR* text, int units) {
  std::u16string shown;
  for (int i = 0; i < units && text[i]; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      shown += c;
      shown += text[++i];
      continue;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF);
    const bool invisible = IsInvisibleFormatChar(c);
    const char* named = c == u'\\' ? "\\\\" : c == u'\t' ? "\\t" : c == u'\n' ? "\\n" : c == u'\r' ? "\\r" : nullptr;
    char escape[8] = {};
    if (named)
      std::snprintf(escape, sizeof escape, "%s", named);
    else if (control || invisible)
      std::snprintf(escape, sizeof escape, c < 0x100 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
    if (!escape[0]) shown += c;
    for (const char* e = escape; *e; ++e) shown += static_cast<char16_t>(*e);
  }
  return host::Narrow(shown);
}

// A name as the favourites keep it: without blanks at either end.
std::u16string TrimmedName(std::u16string name) {
  EasySet_TrimName(name.data());
  return name.c_str();
}

// The entry a name picks: the one listed under that name (the Default
// entry by the name the model shows for it), the user's own first.
EasySetRecord* FindEntry(const EasySetList* list, const std::u16string& name) {
  return EasySet_FindShown(list, name.c_str());
}

// What the driver told a debugger since note `from` (a record of a settings
// file it refused and why, for one), on stderr.
void ReportDriverNotes(DWORD from) {
  for (DWORD i = from; i < VlmDebugOutputCount(); ++i) {
    WCHAR line[1024] = {};
    VlmGetDebugOutput(i, line, 1024);
    std::u16string note(line);
    while (!note.empty() && (note.back() == u'\n' || note.back() == u'\r')) note.pop_back();
    if (!note.empty()) std::fprintf(stderr, "vlmsettings: driver note: %s\n", host::Narrow(note).c_str());
  }
}

// Applying an entry is choosing it in the favourites strip of the printing
// preferences and pressing OK, as a user does: the sheet's own code path
// (the entry's settings and the lists it restores, the settings brought back
// into the rules, the rules run), then the preferences stored as the
// printers folder stores them. The sheet's script chooses the entry on the
// first page that shows the strip.
struct StripChoice {
  std::u16string name;  // the entry as the strip shows it
  int position = -1;    // its place in the favourites' order, which the strip lists
  bool chosen = false;
};

// The favourites combo of the page on show, or null.
HWND StripCombo(HWND sheet) {
  HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  HWND combo = page ? GetDlgItem(page, ctl::kFavoritesCombo) : nullptr;
  return combo && IsWindowVisible(combo) && IsWindowEnabled(combo) ? combo : nullptr;
}

BOOL ChooseInStrip(HWND sheet, int depth, void* context) {
  auto* choice = static_cast<StripChoice*>(context);
  if (depth != 1 || choice->chosen) return FALSE;
  HWND combo = StripCombo(sheet);
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  const int pages = tabs ? int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; !combo && i < pages; ++i)
    if (VlmSelectTab(tabs, i)) combo = StripCombo(sheet);
  if (!combo) return FALSE;
  // The row of the entry's place when it shows the entry's name (a store of
  // an older driver may hold two entries of one name), else the first row
  // of that name.
  auto shows = [&](int row) {
    WCHAR text[64] = {};
    if (row < 0 || SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(row), 0) >= 64) return false;
    return SendMessageW(combo, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text)) >= 0 && choice->name == text;
  };
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  int row = choice->position < count && shows(choice->position) ? choice->position : -1;
  for (int i = 0; i < count && row < 0; ++i)
    if (shows(i)) row = i;
  if (row >= 0) choice->chosen = VlmSelectItem(combo, row) != FALSE;
  // Without the entry the sheet is cancelled: nothing changes.
  if (choice->chosen) VlmPressSheetButton(sheet, PSBTN_OK);
  return FALSE;
}

int ApplyInStrip(const host::Driver& driver, const StripChoice& entry, const std::string& printerArg) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = driver.printer;
  if (!OpenPrinterW(name.data(), &printer, &all)) {
    std::fprintf(stderr, "cannot open printer %s (%s)\n", printerArg.c_str(), host::LastErrorText().c_str());
    return 1;
  }
  std::vector<BYTE> in(sizeof(FullDMode), 0), out(sizeof(FullDMode), 0);
  if (!host::UserSettings(driver, printer, &in)) {
    host::ReportFailure(driver, "reading the settings");
    ClosePrinter(printer);
    return 1;
  }
  std::memcpy(out.data(), in.data(), kWireDModeSize);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  StripChoice choice = entry;
  const DWORD boxes = VlmMessageBoxCount();
  VlmSetModalScript(ChooseInStrip, &choice);
  const LONG result = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                          reinterpret_cast<DEVMODEW*>(in.data()),
                                          DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | DM_USER_DEFAULT_MODE);
  VlmSetModalScript(nullptr, nullptr);
  // What the sheet told the user on the way, in its words.
  for (DWORD i = boxes; i < VlmMessageBoxCount(); ++i) {
    VLM_MESSAGEBOX_RECORD box{};
    if (VlmGetMessageBox(i, &box)) std::printf("message: %s\n", ShownName(box.text, 1024).c_str());
  }
  int rc = 0;
  if (result < 0) {
    host::ReportFailure(driver, "opening the preferences");
    rc = 1;
  } else if (!choice.chosen || result != IDOK) {
    std::printf("result 1: not applied (the preferences' favourites strip offers no %s)\n",
                host::Narrow(entry.name).c_str());
    rc = 1;
  } else {
    PRINTER_INFO_9W info = {reinterpret_cast<DEVMODEW*>(out.data())};
    if (!SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0)) {
      const DWORD error = GetLastError();
      std::printf("result 3: not applied\n");
      ReportSystemFault(error);
      rc = 1;
    } else {
      std::printf("result 0: applied\n");
    }
  }
  ClosePrinter(printer);
  return rc;
}

// A personal entry more fits while fewer than the limit are stored; Save
// and import refuse alike.
bool NoRoomForPersonal(const EasySetList* list) {
  if (EasySet_Counts(list).personal < kEasySetMaxPersonal) return false;
  std::fprintf(stderr, "there is no room for another personal favourite\n");
  return true;
}

// What a favourites command stores is said once it is stored: the word its
// success prints, or, when it fails, the line that says what was not stored.
struct Outcome {
  const char* done = nullptr;
  const char* notStored = nullptr;
};

// Adds `made` (null: it could not be made) to the user's entries and the
// order, in the command's store transaction; `done` is said once it commits.
int AddPersonal(EasySetList* list, EasySetRecord* made, const EasySetStoreTarget& target, const char* done,
                Outcome* outcome) {
  outcome->notStored = "the personal favourites could not be stored";
  if (!made || !EasySet_AddEntry(list, made, 1, target)) {
    const DWORD error = GetLastError();
    std::printf("%s\n", outcome->notStored);
    ReportSystemFault(error);
    return 1;
  }
  outcome->done = done;
  return 0;
}

// Saves the user's current settings of the printer as a personal entry
// under the Save dialog's rules: a name of at most 30 characters that no
// other personal entry carries, room for it, stored or not kept.
int SaveEntry(EasySetList* list, std::u16string name, const std::string& printerAnsi, HANDLE printer,
              Outcome* outcome) {
  name = TrimmedName(name);
  if (name.size() > size_t(kEasySetNameTyped)) {
    std::fprintf(stderr, "a favourite's name has at most %d characters\n", kEasySetNameTyped);
    return 2;
  }
  switch (EasySet_CheckName(list, name.c_str(), nullptr)) {
    case kEasySetNameEmpty: std::fprintf(stderr, "a favourite needs a name\n"); return 2;
    case kEasySetNameTaken: std::fprintf(stderr, "a favourite of that name exists (letter case aside)\n"); return 1;
    case kEasySetNameReserved:
      std::fprintf(stderr, "the driver keeps that name for its own (letter case aside)\n");
      return 1;
    case kEasySetNameOk: break;
  }
  if (NoRoomForPersonal(list)) return 1;
  InstallTarget p;
  EasySetStoreTarget target;
  if (OpenForInstall(printerAnsi.c_str(), InstallAccess::Default, &p) || !EasySet_TargetOfPrinter(printer, &target)) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "cannot read the printer's settings\n");
    ReportSystemFault(error);
    return 1;
  }
  EasySetRecord* made =
      EasySet_CreateFromSheet(name.c_str(), u"", nullptr, 0, 0, 0, p.printer, p.name.c_str(), p.block, nullptr);
  return AddPersonal(list, made, target, "saved", outcome);
}

// Adds a settings file as a personal entry, after the check the import
// dialog makes (the version question answered by `acceptVersion`), named
// `name` or, when empty, as the file names itself.
int ImportEntry(EasySetList* list, HANDLE printer, const std::u16string& path, std::u16string name, bool acceptVersion,
                Outcome* outcome) {
  if (NoRoomForPersonal(list)) return 1;
  EasySetHeader header;
  const bool read = EasySet_CheckFile(path.c_str(), &header) != FALSE;
  if (read && name.empty()) name = EasySet_HeaderText(header.name);
  name = TrimmedName(name);
  EasySetImportFacts facts;
  EasySet_GetImportFacts(printer, &facts);
  LONG verdict = EasySet_ImportVerdict(read ? &header : nullptr, name.c_str(),
                                       EasySet_NameTakenInList(list, name.c_str()), &facts);
  if (verdict == kEasyFileMsgVersion && acceptVersion) verdict = 0;
  EasySetRecord* made = nullptr;
  if (verdict == 0) {
    const DWORD notes = VlmDebugOutputCount();
    made = EasySet_ReadEntryFile(printer, path.c_str(), name.c_str(), nullptr);
    ReportDriverNotes(notes);
    if (!made) verdict = kEasyFileMsgNotMade;
  }
  if (verdict != 0) {
    WCHAR text[1024] = {};
    EasySet_ImportMessageText(verdict, read ? &header : nullptr, &facts, text, 1024);
    std::printf("refused (%d): %s\n", static_cast<int>(verdict), host::Narrow(text).c_str());
    return 1;
  }
  // The entry and the order that lists it are stored together or not at
  // all; a failed store takes the entry off the list again.
  EasySetStoreTarget target;
  if (!EasySet_TargetOfPrinter(printer, &target)) {
    EasySet_FreeRecord(made);
    made = nullptr;
  }
  return AddPersonal(list, made, target, "imported", outcome);
}

// The favourite store of the printer: the Default entry, its shared entries
// and the calling user's personal ones, in the user's order.
int Favourites(const std::vector<std::string>& args, bool acceptVersion, StripChoice* chosen) {
  std::u16string name = host::Wide(args[1]);
  HANDLE printer = nullptr;
  const std::string& action = args[2];
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    std::fprintf(stderr, "cannot open printer %s (%s)\n", args[1].c_str(), host::LastErrorText().c_str());
    return 1;
  }
  const std::u16string entry = args.size() >= 4 ? host::Wide(args[3]) : std::u16string();
  // A save, a delete or an import reads the list and writes it back as one
  // store transaction, begun before the read: a save made at the same
  // moment by another process comes before or after it, neither lost nor
  // losing this one. What the command reports is said once it is stored.
  std::optional<StoreTransaction> store;
  if (action == "save" || action == "delete" || action == "import") {
    store.emplace();
    if (!store->open()) {
      std::fprintf(stderr, "the favourites of %s cannot be changed now: %s; nothing was saved\n", args[1].c_str(),
                   host::Narrow(store->error().Cause()).c_str());
      store.reset();
      ClosePrinter(printer);
      return 1;
    }
  }
  EasySetList* list = EasySet_LoadPrinterList(printer, name.c_str(), RegistryVendorName);
  if (!list) {
    std::fprintf(stderr, "cannot build the favourite list of %s (%s)\n", args[1].c_str(), host::LastErrorText().c_str());
    store.reset();
    ClosePrinter(printer);
    return 1;
  }
  Outcome outcome;
  int rc = 0;
  if (action == "export") {
    const EasySetRecord* r = FindEntry(list, entry);
    if (!r) std::fprintf(stderr, "no favourite %s\n", args[3].c_str());
    rc = r && EasySet_WriteEntryFile(r, host::Wide(args[4]).c_str()) ? 0 : 1;
    if (r && rc == 0) std::printf("exported\n");
    else if (r) std::printf("the file could not be written: %s\n", FileFault(GetLastError(), true).c_str());
  } else if (action == "import") {
    rc = ImportEntry(list, printer, entry, args.size() == 5 ? host::Wide(args[4]) : u"", acceptVersion, &outcome);
  } else if (action == "list") {
    // Each entry by the name the strip shows for it, which the commands take.
    for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r)) {
      WCHAR shown[33];
      EasySet_ShownName(r, shown);
      std::printf("%s\t%s\t%u bytes\n", r->isDefault ? "default" : r->perUser ? "personal" : "shared",
                  ShownName(shown, 33).c_str(), r->header.textLength);
    }
  } else if (action == "save") {
    rc = SaveEntry(list, entry, ToAnsi(args[1]), printer, &outcome);
  } else if (action == "apply") {
    // The entry is chosen in the sheet's strip once these stores are let go.
    const EasySetRecord* r = FindEntry(list, entry);
    if (!r) std::fprintf(stderr, "no favourite %s\n", args[3].c_str());
    WCHAR shown[33] = {};
    if (r) EasySet_ShownName(r, shown);
    chosen->name = shown;
    for (const EasySetRecord* e = EasySet_First(list); r && e; e = EasySet_Next(e), ++chosen->position)
      if (e == r) break;
    rc = r ? 0 : 1;
  } else {
    // The user's own entry of that name first, then a shared one.
    EasySetRecord* r = FindEntry(list, entry);
    EasySetStoreTarget target;
    if (!r || r->isDefault || r->header.preset) {
      std::fprintf(stderr, "no favourite %s that may be deleted\n", args[3].c_str());
      rc = 1;
    } else if (!EasySet_TargetOfPrinter(printer, &target) || !EasySet_DeleteEntry(list, r, target)) {
      const DWORD error = GetLastError();
      std::printf("the favourites could not be stored\n");
      ReportSystemFault(error);
      rc = 1;
    } else {
      outcome = Outcome{"deleted", "the favourites could not be stored"};
    }
  }
  EasySet_FreeList(list);
  if (store && rc == 0 && outcome.done) {
    const StoreError stored = store->Commit();
    if (stored.ok()) {
      std::printf("%s\n", outcome.done);
    } else {
      std::printf("%s\n", outcome.notStored);
      std::fprintf(stderr, "%s\n", host::Narrow(stored.Cause()).c_str());
      rc = 1;
    }
  }
  store.reset();
  ClosePrinter(printer);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments given;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &given); status >= 0) return status;
  const bool withCredentials = given.Has("with-credentials"), acceptVersion = given.Has("yes");
  // The commands below take the printer as their second word.
  std::vector<std::string> args = given.operands;
  toolio::PrinterChoice choice;
  if (NamesPrinter(args)) {
    if (given.Has("printer")) return Usage("the printer is named twice: by --printer and after " + args[0]);
    choice.printer = args[1];
  } else if (!args.empty()) {
    args.insert(args.begin() + 1, choice.printer);
  }
  if (const int status = toolio::TakePrinterChoice(kCommandLine, given, &choice); status >= 0) return status;
  if (args.size() >= 2) args[1] = choice.printer;
  const std::string sysroot = choice.sysroot;
  std::string driverDir = choice.driver;
  // The FILE of each command: the third word, a favourite's after its action.
  const bool favourites = !args.empty() && args[0] == "favourites";
  const size_t fileAt = !favourites ? 2 : args.size() > 2 && args[2] == "export" ? 4 : 3;
  if (args.size() > fileAt && toolio::IsStandardStream(args[fileAt]) &&
      (!favourites || args[2] == "export" || args[2] == "import"))
    return toolio::Refuse(kCommandLine, toolio::NoStandardStream("FILE"));
  if (args.size() >= 3 && args[0] == "favourites") {
    const bool list = args.size() == 3 && args[2] == "list";
    const bool named = args.size() == 4 && (args[2] == "delete" || args[2] == "save" || args[2] == "apply");
    const bool files = (args.size() == 5 && args[2] == "export") ||
                       ((args.size() == 4 || args.size() == 5) && args[2] == "import");
    if (!list && !named && !files)
      return Usage("favourites takes list, save NAME, apply NAME, delete NAME, export NAME FILE or import FILE [NAME]");
    // A favourite keeps 31 characters of its name: a longer one could never
    // be found again by the name the user typed.
    if (named && host::Wide(args[3]).size() > kFavouriteNameMax) {
      std::fprintf(stderr, "a favourite name has at most %u characters (UTF-16 units): %s\n", kFavouriteNameMax,
                   args[3].c_str());
      return 2;
    }
    if (files && !ResolveFileArgument(args[2], &args[args[2] == "export" ? 4 : 3])) return 2;
    if (!host::CheckDriverFolder(&driverDir)) return 2;
    // From here on a failure is the system's or the driver's: the input was sound.
    host::Driver driver;
    if (!host::Setup(sysroot, driverDir, args[1], &driver)) return 1;
    // The library's favourite code, started over the driver folder the way
    // the library starts itself; VLMDRVXU.DLL's own code stays unstarted.
    HMODULE ui = UiLibraryStartInFolder(host::Wide(driverDir).c_str());
    if (!ui) {
      std::fprintf(stderr, "cannot load %s/VLMDRVXU.DLL (%s)\n", driverDir.c_str(), host::LastErrorText().c_str());
      return 1;
    }
    StripChoice chosen;
    chosen.position = 0;
    const int rc = Favourites(args, acceptVersion, &chosen);
    UiLibraryStop(ui);
    if (rc != 0 || args[2] != "apply") return rc;
    return ApplyInStrip(driver, chosen, args[1]);
  }
  if (args.empty()) return Usage();
  if (args[0] == "favourites")
    return Usage("favourites takes list, save NAME, apply NAME, delete NAME, export NAME FILE or import FILE [NAME]");
  const std::string& command = args[0];
  const bool known = command == "export" || command == "import" || command == "default" || command == "personal" ||
                     command == "fixed";
  if (!known) return Usage("unknown command " + command);
  if (args.size() != 3) return Usage(command + " takes FILE");
  if (withCredentials && command != "export") return Usage("--with-credentials belongs to export");
  if (!ResolveFileArgument(command, &args[2])) return 2;
  if (!host::CheckDriverFolder(&driverDir)) return 2;
  // From here on a failure is the system's or the driver's: the input was sound.
  host::Driver driver;
  if (!host::Setup(sysroot, driverDir, args[1], &driver)) return 1;
  HMODULE ui = LoadLibraryW((host::Wide(driverDir) + u"/VLMDRVXU.DLL").c_str());
  if (!ui) {
    std::fprintf(stderr, "cannot load %s/VLMDRVXU.DLL (%s)\n", driverDir.c_str(), host::LastErrorText().c_str());
    return 1;
  }
  const std::string printer = ToAnsi(args[1]), file = ToAnsi(args[2]);
  const DWORD notes = VlmDebugOutputCount();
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
  const DWORD cause = GetLastError();
  if (!found) {
    std::fprintf(stderr, "VLMDRVXU.DLL has no export for %s\n", command.c_str());
    FreeLibrary(ui);
    return 1;
  }
  auto text = BindExport(ui, vlmdrvxu::kSPRINST_GetErrorMsg);
  // The text belongs to the library: print it before unloading it.
  std::printf("result %d: %s\n", static_cast<int>(result), text ? text(result) : "");
  // The driver leaves the cause of a file it could not read or write as the
  // last error; the result code alone does not say it.
  if (result == kInstallCannotReadFile || result == kInstallCannotWriteFile)
    std::fprintf(stderr, "%s: %s\n", args[2].c_str(), FileFault(cause, result == kInstallCannotWriteFile).c_str());
  else if (result != 0)
    ReportSystemFault(cause);
  ReportDriverNotes(notes);
  FreeLibrary(ui);
  return result == 0 ? 0 : 1;
}
