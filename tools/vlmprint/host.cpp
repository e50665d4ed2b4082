// vlmprint's host: the application printing on a printer DC, and the
// printer's port.
#include "host.h"

#include <cstring>
#include <mutex>
#include <string>

#include <vlmplat/useract.h>

#include "cipher/sha256.h"
#include "draw.h"
#include "exports/vlmdrvxu.h"
#include "exports/vlmdrvxx.h"
#include "folder/driver_files.h"
#include "host_common.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "spool/driver_package.h"

namespace vlmprint {
namespace {

constexpr DWORD kDmOutBuffer = 0x0002;
constexpr DWORD kDmInBuffer = 0x0008;
constexpr DWORD kRecordSize = sizeof(FullDMode);
constexpr DWORD kDllInitFailed = 1114;  // a library whose start-up failed
constexpr DWORD kModuleNotFound = 126;  // a library that is not there

// The settings entry points of the printer-interface library are the
// application's side of the job; the host keeps them to one thread at a time,
// as a single application's UI thread would. The hooks are not serialised.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  Utf8ToUtf16(utf8, &out);
  return out;
}

std::string LastError(const char* what) { return CallFailed(what); }

// The SID a job file's user acts with: a user of the machine of its own,
// named by the user's name (ignoring case, as account names are), so that the
// job reads that user's stored settings and credentials and no one else's.
// Empty for the process's own user, who needs no token.
std::u16string ActingSid(const std::u16string& user) {
  WCHAR self[256] = {};
  DWORD size = 256;
  if (GetUserNameW(self, &size) && lstrcmpiW(self, user.c_str()) == 0) return {};
  std::u16string folded = user;
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  BYTE digest[32];
  SHA256_Digest(folded.data(), folded.size() * sizeof(char16_t), digest);
  // Four sub-authorities of the name's digest after the machine's prefix.
  std::string sid = "S-1-5-21";
  for (int i = 0; i < 4; ++i) {
    DWORD part = 0;
    std::memcpy(&part, digest + 4 * i, sizeof part);
    sid.push_back('-');
    sid += std::to_string(part);
  }
  return std::u16string(sid.begin(), sid.end());
}

// Why a call into the driver failed: the last error, and when it names a
// file of the driver folder (or the rendering core refused to load), that
// file and what is wrong with it.
std::string DriverError(const std::string& folder, const char* what, bool loadingCore = false) {
  const DWORD code = GetLastError();
  char text[400] = {};
  std::u16string wide = Wide(folder);
  if (!DriverFile_ExplainError(wide.c_str(), code, loadingCore, text, sizeof text)) {
    SetLastError(code);
    return CallFailed(what);
  }
  return std::string(what) + " failed: " + folder + "/" + text;
}

// A library of the driver folder, loaded by path and freed with the object.
class Module {
 public:
  Module(const std::string& folder, const char* name) {
    std::u16string path = Wide(folder + "/" + name);
    module_ = LoadLibraryW(path.c_str());
  }
  ~Module() {
    if (module_) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// What a failed GDI call on the printer DC says: the driver's reason when its
// last error names a file of the driver folder.
std::string DcError(const std::string& folder, const char* what) { return DriverError(folder, what); }

// The spooler finds no driver library where the printer's driver record says
// it is (the folder it was installed from is gone): the message names that
// file and the way out. `call` failed on the library the record names as its
// settings library (DocumentProperties) or as its rendering core (CreateDC).
std::string MissingDriverError(const std::u16string& printerName, const char* call, bool settingsLibrary) {
  const DWORD code = GetLastError();
  const std::string path = host::InstalledDriverFile(printerName, settingsLibrary);
  if (path.empty()) return CallFailed(call);
  return std::string(call) + " failed (error " + std::to_string(code) + "): the printer's driver is installed from " +
         path + ", which cannot be loaded; name a driver folder with -d to install the driver from it";
}

// Applies settings onto a record and lets the driver merge and check them,
// through the spooler as an application does (DocumentPropertiesW).
bool Settle(const HostOptions& options, HANDLE printer, const std::vector<Setting>& settings,
            std::vector<BYTE>* record, std::string* error) {
  // The private fields first: a public field the job sets as well wins over
  // the private field it mirrors.
  for (bool publicFields : {false, true})
    for (const Setting& s : settings)
      if (IsPublicSetting(s) == publicFields && !ApplySetting(record->data(), kRecordSize, s, error)) return false;
  auto* full = reinterpret_cast<FullDMode*>(record->data());
  OemDevStoreChecksum(full->oemdev);
  std::vector<BYTE> merged(kRecordSize, 0);
  std::u16string name = options.printer;
  if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(merged.data()),
                          reinterpret_cast<DEVMODEW*>(record->data()), kDmInBuffer | kDmOutBuffer) < 0) {
    *error = GetLastError() == kModuleNotFound ? MissingDriverError(name, "DocumentProperties", true)
                                               : DriverError(options.driverFolder, "DrvDocumentProperties");
    return false;
  }
  record->swap(merged);
  return true;
}

// The printer's port: the spooled bytes of the job go to the host's output.
struct Port {
  const JobOutput* output;
  JobResult* result;
  std::string error;  // why the output refused

  static BOOL Write(void* context, const BYTE* bytes, DWORD count) {
    auto* port = static_cast<Port*>(context);
    port->result->size += count;
    if (*port->output) return (*port->output)(bytes, count, &port->error) ? TRUE : FALSE;
    port->result->bytes.insert(port->result->bytes.end(), bytes, bytes + count);
    return TRUE;
  }
};

}  // namespace

bool EnsurePrinter(const HostOptions& options, std::string* error) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  HANDLE printer = nullptr;
  std::u16string name = options.printer;
  std::u16string folder = Wide(options.driverFolder);
  if (OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) {
    BOOL installed = FALSE;
    if (options.installDriver) {
      const std::vector<BYTE> record = host::DriverRecord(printer);
      const LPCWSTR driver =
          record.empty() ? options.driverName.c_str() : reinterpret_cast<const DRIVER_INFO_2W*>(record.data())->pName;
      installed = InstallDriverPackage(driver, folder.c_str());
    } else {
      installed = KeepDriverPackage(printer, options.driverName.c_str(), folder.c_str());
    }
    ClosePrinter(printer);
    if (!installed) *error = LastError("installing the printer's driver");
    return installed != FALSE;
  }
  // The printer may well be there: the system root could not be read.
  if (GetLastError() != ERROR_INVALID_PRINTER_NAME) {
    *error = LastError("opening the printer");
    return false;
  }
  VlmPrinterSetup setup = {name.c_str(), options.driverName.c_str(), u"IP_192.0.2.10", 0};
  // Another job on the same root may add it first.
  if (!AddPrinterAsInstalled(setup, folder.c_str()) && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    *error = LastError("adding the printer");
    return false;
  }
  return true;
}

bool MakeSettings(const HostOptions& options, const std::vector<Setting>& settings, std::vector<BYTE>* record,
                  std::string* error) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  HANDLE printer = nullptr;
  std::u16string name = options.printer;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    *error = LastError("opening the printer");
    return false;
  }
  // The job starts from the settings an application is given when it asks
  // for the printer's defaults: the user's printing preferences, else the
  // printer's default settings, as the spooler hands them to the driver.
  record->assign(kRecordSize, 0);
  bool ok = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(record->data()), nullptr,
                                kDmOutBuffer) >= 0;
  if (!ok)
    *error = GetLastError() == kModuleNotFound ? MissingDriverError(name, "DocumentProperties", true)
                                               : DriverError(options.driverFolder, "DrvDocumentProperties");
  ok = ok && Settle(options, printer, settings, record, error);
  ClosePrinter(printer);
  return ok;
}

bool CheckOfferedSettings(const HostOptions& options, const std::vector<Setting>& settings, std::string* error,
                          bool* systemFault) {
  *systemFault = true;
  // Loaded first, the UI library stays loaded while the settings are made:
  // it is attached once, not once for each.
  Module ui(options.driverFolder, "VLMDRVXU.DLL");
  std::vector<BYTE> record;
  if (!MakeSettings(options, {}, &record, error)) return false;
  auto check = ui.get() ? BindExport(ui.get(), vlmdrvxu::kPrc_CheckOfferedValue) : nullptr;
  if (!check) {
    *error = DriverError(options.driverFolder, "loading the UI library");
    return false;
  }
  std::u16string name = options.printer;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    *error = LastError("opening the printer");
    return false;
  }
  *systemFault = false;
  bool offered = true;
  for (const Setting& s : settings) {
    if (!ApplySetting(record.data(), kRecordSize, s, error)) {
      offered = false;
      break;
    }
    std::string key;
    LONG value = 0;
    if (!OfferedField(record.data(), kRecordSize, s, &key, &value)) continue;
    WCHAR allowed[512] = {};
    const auto* block = &reinterpret_cast<const FullDMode*>(record.data())->oemdev;
    if (check(printer, block, key.c_str(), value, allowed, 512)) continue;
    std::string words;
    for (const WCHAR* c = allowed; *c; ++c) words.push_back(*c < 0x80 ? char(*c) : '?');
    *error = "setting \"" + s.key + "\": not a value the printer offers (it may be " + words + "), not \"" + s.value +
             "\"";
    offered = false;
    break;
  }
  ClosePrinter(printer);
  return offered;
}

DriverLoaded::DriverLoaded(const HostOptions& options) {
  driver_ = LoadLibraryW(Wide(options.driverFolder + "/VLMDRVXC.DLL").c_str());
}

DriverLoaded::~DriverLoaded() {
  if (driver_) FreeLibrary(driver_);
}

std::vector<std::string> DriverNotes(DWORD from) {
  std::vector<std::string> notes;
  for (DWORD i = from; i < VlmDebugOutputCount(); ++i) {
    WCHAR line[1024] = {};
    VlmGetDebugOutput(i, line, 1024);
    char utf8[3072] = {};
    WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::string note = utf8;
    while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
    if (!note.empty()) notes.push_back(note);
  }
  return notes;
}

namespace {
std::string Utf8Of(const WCHAR* text) {
  char utf8[4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}
const char* ButtonName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDRETRY: return "Retry";
    case IDABORT: return "Abort";
    case IDIGNORE: return "Ignore";
    default: return "?";
  }
}
}  // namespace

std::vector<std::string> MessageBoxesShown(DWORD from) {
  std::vector<std::string> lines;
  for (DWORD i = from; i < VlmMessageBoxCount(); ++i) {
    VLM_MESSAGEBOX_RECORD box{};
    if (!VlmGetMessageBox(i, &box)) continue;
    lines.push_back("message box [" + Utf8Of(box.caption) + "] answered " + ButtonName(box.answer) + ":");
    // A box breaks its text at CR LF and at LF alike.
    std::string text = Utf8Of(box.text);
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back("  " + line);
      at = end + 1;
    }
  }
  return lines;
}

bool PrintJob(const HostOptions& options, const JobFile& job, JobResult* result, std::string* error,
              const JobOutput& output) {
  *result = JobResult();
  const DWORD notesFrom = VlmDebugOutputCount();
  std::vector<Setting> settings = options.settings;
  settings.insert(settings.end(), job.jobSettings.begin(), job.jobSettings.end());
  // An application keeps the printer driver loaded while it prints, so that
  // its settings calls and the printer DC share one load of the driver's
  // libraries instead of starting them twice.
  Module driver(options.driverFolder, "VLMDRVXC.DLL");
  std::vector<BYTE> record;
  if (!MakeSettings(options, settings, &record, error)) return false;

  std::u16string name = options.printer;
  bool acting = false;
  if (!job.user.empty()) {
    // The spooler's thread acts for the user who prints, with that user's
    // own account; the process's own user needs no token.
    const std::u16string sid = ActingSid(job.user);
    if (!sid.empty()) {
      acting = VlmSetThreadToken(job.user.c_str(), sid.c_str());
      if (!acting) {
        *error = LastError("acting for the job's user");
        return false;
      }
    }
  }
  const std::string& folder = options.driverFolder;
  HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(record.data()));
  if (!dc) {
    const DWORD code = GetLastError();
    *error = code == kDllInitFailed    ? DriverError(folder, "loading VLMDRVXX.DLL", true)
             : code == kModuleNotFound ? MissingDriverError(name, "CreateDC", false)
                                       : DcError(folder, "CreateDC");
    if (acting) RevertToSelf();
    return false;
  }

  // The application's drawing: the job's images are handed to the DC from
  // their decoded rows.
  PageDrawer drawer(dc);
  std::u16string document = job.document;
  DOCINFOW info = {sizeof(DOCINFOW), document.c_str(), nullptr, u"RAW", 0};
  bool ok = drawer.Prepare(job.images, error);
  // The DC the pages are printed on: the application's, or for a job spooled
  // as EMF the spooler's, which plays them back into the same job.
  HDC pages = dc;
  auto sendEscapes = [&](const std::vector<JobEscape>& escapes) {
    // An application goes on whatever the driver answers.
    for (const JobEscape& e : escapes)
      ExtEscape(pages, e.code, static_cast<int>(e.input.size()), reinterpret_cast<LPCSTR>(e.input.data()), 0,
                nullptr);
  };
  int jobId = 0;
  if (ok) {
    jobId = StartDocW(dc, &info);
    ok = jobId > 0;
    if (!ok) *error = DcError(folder, "StartDoc");
  }
  // The spooler plays back no job that the driver cancelled at its start:
  // the application's EndDoc says why, as it does without EMF spooling.
  VlmJobInfo started{};
  if (ok && options.playback && VlmGetJobInfo(DWORD(jobId), &started) && started.state == VLM_JOB_SPOOLING) {
    pages = VlmCreatePlaybackDC(name.c_str(), DWORD(jobId), reinterpret_cast<const DEVMODEW*>(record.data()));
    ok = pages && StartDocW(pages, &info) > 0;
    if (!ok) *error = DcError(folder, "the spooler's playback of the job");
    if (!pages) pages = dc;
    drawer.DrawOn(pages);
  }
  for (size_t i = 0; ok && i < job.steps.size(); ++i) {
    const JobStep& step = job.steps[i];
    if (i > 0 && !step.settings.empty()) {
      // The application changes the settings between pages (ResetDC).
      std::vector<BYTE> next = record;
      {
        std::lock_guard<std::mutex> guard(SettingsLock());
        HANDLE printer = nullptr;
        ok = OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr);
        if (!ok) *error = LastError("opening the printer");
        ok = ok && Settle(options, printer, step.settings, &next, error);
        if (printer) ClosePrinter(printer);
      }
      if (!ok) {
        *error = "line " + std::to_string(step.line) + ": " + *error;
        break;
      }
      if (!ResetDCW(pages, reinterpret_cast<const DEVMODEW*>(next.data()))) {
        *error = DcError(folder, "ResetDC");
        ok = false;
        break;
      }
      record.swap(next);
    }
    if (ok) sendEscapes(step.escapes);
    for (DWORD p = 0; ok && p < step.pages; ++p) {
      const DWORD notesAtPage = VlmDebugOutputCount();
      if (StartPage(pages) <= 0) {
        const DWORD code = GetLastError();
        // A page the driver refused at its start: its note says why.
        const std::vector<std::string> notes = DriverNotes(notesAtPage);
        SetLastError(code);
        *error = code == ERROR_CANCELLED && !notes.empty() ? "the job was cancelled before it printed: " + notes.front()
                                                           : DcError(folder, "DrvStartPage");
        ok = false;
        break;
      }
      if (!step.drawing.empty()) ok = drawer.DrawPage(step.drawing, error);
      if (!ok) {
        result->badImage = drawer.ImageDamaged();
        break;
      }
      if (EndPage(pages) <= 0) {
        if (error->empty()) *error = DcError(folder, "EndPage");
        ok = false;
        break;
      }
      ++result->pages;
    }
  }
  if (ok && jobId > 0) sendEscapes(job.finalEscapes);
  if (pages != dc) {
    // The spooler has played the job back before the application ends it.
    if (job.abort || !ok) {
      AbortDoc(pages);
    } else if (EndDoc(pages) <= 0) {
      *error = DcError(folder, "the spooler's EndDoc");
      ok = false;
    }
    DeleteDC(pages);
  }
  if (jobId > 0) {
    if (job.abort || !ok) {
      AbortDoc(dc);
    } else if (EndDoc(dc) <= 0) {
      const DWORD code = GetLastError();
      *error = code == ERROR_PRINT_CANCELLED ? std::string("the job was cancelled before it printed")
                                             : DcError(folder, "EndDoc");
      // The driver's own account of why it stopped the job, when it gave one
      // (later notes are what followed from it).
      const std::vector<std::string> notes = DriverNotes(notesFrom);
      if (code == ERROR_PRINT_CANCELLED && !notes.empty()) *error += ": " + notes.front();
      // A job the driver failed at its end: the driver's last word is why.
      if (code != ERROR_PRINT_CANCELLED && !notes.empty()) *error += ": " + notes.back();
      ok = false;
    }
  }
  DeleteDC(dc);

  if (jobId > 0 && ok && !job.abort) {
    // A driver may end a job well although the spooler lost some of its
    // bytes (a full disk under the system root): such a job failed.
    VlmJobInfo spooled{};
    Port port{&output, result, {}};
    if (VlmGetJobInfo(DWORD(jobId), &spooled) && spooled.writeError) {
      SetLastError(spooled.writeError);
      *error = LastError("spooling the job");
      ok = false;
    } else if (!VlmPrintJob(DWORD(jobId), Port::Write, &port)) {
      *error = port.error.empty() ? LastError("printing the spooled job") : port.error;
      ok = false;
    }
  }
  result->jobId = jobId > 0 ? DWORD(jobId) : 0;
  if (acting) RevertToSelf();
  return ok;
}

}  // namespace vlmprint
