// vlmprint: prints a job file through the driver and writes the spooled bytes
// to a file (kUsage; tools/vlmprint/README.md).
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include <vlmplat/commdlg.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include "answers.h"
#include "printer_settings.h"
#include "file_io.h"
#include "host.h"
#include "jobfile.h"
#include "records/fulldmode.h"
#include "usage.h"

namespace {

// Far above any job file written by hand or by a script; a larger file is
// taken for a wrong argument.
constexpr size_t kMaxJobFile = size_t(16) << 20;

const char kUsage[] =
    "usage: vlmprint [options] -o OUT.prn JOBFILE\n"
    "Prints JOBFILE through the driver as an application does and writes the\n"
    "bytes the spooler receives to OUT.prn (README.md beside the tool tells the\n"
    "job file and its drawing commands).\n"
    "  -o, --output FILE        where the spooled bytes go (required; not the job\n"
    "                           file itself); written only when the job printed\n"
    "  -s, --set KEY=VALUE      a setting of the job, before the job file's own\n"
    "                           (paper, orientation, copies, duplex, collate, source,\n"
    "                           media, or any private settings field by its name; a\n"
    "                           value the model does not offer is refused)\n"
    "  -P, --printer-set KEY=0|1  a setting of the printer, stored before the job\n"
    "                           prints: AutoAcquisition (communicate with the device),\n"
    "                           VerifyAuthentic (the device checks the credentials),\n"
    "                           PopupAuthenticDlg (ask the user for them),\n"
    "                           EMFSpool (spool as EMF: no authentication at print start)\n"
    "      --playback           spool the job as EMF: the spooler prints the pages\n"
    "                           on a device context of its own, in the same job\n"
    "      --form-save PATH     a job captured as an overlay form is saved as PATH\n"
    "                           (the answer a user gives the save dialog; a path\n"
    "                           \\\\SERVER\\SHARE\\... names a share of the system root's network)\n"
    "      --form-name NAME     the form name the user types in that dialog\n"
    "      --sysroot DIR        the system root (default: $VLM_SYSROOT)\n"
    "  -d, --driver DIR         the driver folder (default: the build's); the\n"
    "                           printer's driver is installed from it again\n"
    "  -p, --printer NAME       the printer (default \"QX380-2 Series\"; added when missing)\n"
    "  -a, --answer LINE        what the user answers when the printer asks, one\n"
    "                           line each, in order: user=NAME, password=TEXT,\n"
    "                           department=NAME, department-password=TEXT, public,\n"
    "                           registered (the user type), then ok or cancel to\n"
    "                           close the dialog; box=yes|no|ok answers the next\n"
    "                           message box; field=LABEL=VALUE fills the middle\n"
    "                           server's field LABEL (a date as Y/M/D H:M ZONE);\n"
    "                           verify presses the dialog's Verify button; yes or\n"
    "                           no answers the blank-page question; picture=FILE.png\n"
    "                           writes a picture of the open dialog. Other processes\n"
    "                           can read a command line: give passwords with --answers\n"
    "      --answers FILE|-     the same lines from a file, or from standard input\n"
    "                           for -, one a line (blank lines and # comments\n"
    "                           skipped), in their place among the --answer lines\n"
    "  -h, --help               this text\n"
    "Exit status: 0 printed, or the document was aborted or captured as an overlay\n"
    "form (nothing printed and no OUT.prn written); 1 the job failed (the reason on\n"
    "one line); 2 bad input.\n";

// The user of the form save dialog: types the form name into the dialog's
// name field (the library's own control) and lets the dialog go on.
struct FormAnswer {
  std::u16string name;
  bool typed = false;
};

BOOL CALLBACK FindFormNameEdit(HWND window, LPARAM found) {
  if (GetDlgCtrlID(window) != 1281) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

BOOL TypeFormName(HWND dialog, int, void* context) {
  auto* answer = static_cast<FormAnswer*>(context);
  if (answer->typed) return FALSE;
  HWND edit = nullptr;
  EnumChildWindows(dialog, FindFormNameEdit, reinterpret_cast<LPARAM>(&edit));
  if (edit) answer->typed = VlmTypeText(edit, answer->name.c_str()) != FALSE;
  return FALSE;
}

// Far above any answers a user gives one job.
constexpr size_t kMaxAnswers = size_t(64) << 10;

// The text of --answers: a file, or standard input for "-".
bool ReadAnswers(const std::string& source, std::string* text, std::string* error) {
  if (source != "-") return toolio::ReadInputFile(source, kMaxAnswers, text, error);
  text->clear();
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    text->append(buffer, n);
    if (text->size() > kMaxAnswers) {
      *error = "the answers on standard input pass " + std::to_string(kMaxAnswers) + " bytes";
      return false;
    }
  }
  if (std::ferror(stdin)) {
    *error = "cannot read the answers from standard input";
    return false;
  }
  return true;
}

int Usage(const char* mistake) { return toolio::Usage("vlmprint", kUsage, mistake ? mistake : ""); }

int Run(int argc, char** argv) {
  vlmprint::HostOptions options;
#ifdef VLMPRINT_DRIVER_DIR
  options.driverFolder = VLMPRINT_DRIVER_DIR;
#endif
  std::string output, jobPath, formSave, sysroot;
  std::vector<vlmprint::Answer> answers;
  std::vector<vlmprint::PrinterSetting> printerSettings;
  FormAnswer formName;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (a == "-h" || a == "--help") return Usage(nullptr);
    if (a == "-o" || a == "--output") {
      const char* v = value("output");
      if (!v) return Usage("--output needs a file");
      output = v;
    } else if (a == "-s" || a == "--set") {
      const char* v = value("set");
      if (!v) return Usage("--set needs KEY=VALUE");
      vlmprint::Setting s;
      std::string error;
      if (!vlmprint::ParseSettingArgument(v, &s, &error)) return Usage(error.c_str());
      options.settings.push_back(s);
    } else if (a == "-P" || a == "--printer-set") {
      const char* v = value("printer-set");
      if (!v) return Usage("--printer-set needs KEY=VALUE");
      vlmprint::PrinterSetting s;
      std::string error;
      if (!vlmprint::ParsePrinterSetting(v, &s, &error)) return Usage(error.c_str());
      printerSettings.push_back(s);
    } else if (a == "--playback") {
      options.playback = true;
    } else if (a == "--form-save") {
      const char* v = value("form-save");
      if (!v || !*v) return Usage("--form-save needs a file");
      formSave = v;
    } else if (a == "--form-name") {
      const char* v = value("form-name");
      if (!v || !vlmprint::Utf8ToUtf16(v, &formName.name) || formName.name.size() > 31)
        return Usage("--form-name needs UTF-8 text of at most 31 characters");
    } else if (a == "-p" || a == "--printer") {
      const char* v = value("printer");
      if (!v || !*v) return Usage("--printer needs a name");
      if (!vlmprint::Utf8ToUtf16(v, &options.printer))
        return Usage("the printer name must be UTF-8 text");
      if (const char* fault = VlmPrinterNameFault(options.printer.c_str())) {
        std::fprintf(stderr, "vlmprint: the printer name \"%s\" is not allowed: %s\n", v, fault);
        return 2;
      }
    } else if (a == "-d" || a == "--driver") {
      const char* v = value("driver");
      if (!v || !*v) return Usage("--driver needs a folder");
      options.driverFolder = v;
      options.installDriver = true;
    } else if (a == "--sysroot") {
      const char* v = value("sysroot");
      if (!v || !*v) return Usage("--sysroot needs a folder");
      sysroot = v;
    } else if (a == "-a" || a == "--answer") {
      const char* v = value("answer");
      if (!v) return Usage("--answer needs a line");
      vlmprint::Answer answer;
      std::string error;
      if (!vlmprint::ParseAnswer(v, &answer, &error)) return Usage(error.c_str());
      answers.push_back(answer);
    } else if (a == "--answers") {
      const char* v = value("answers");
      if (!v || !*v) return Usage("--answers needs a file, or - for standard input");
      std::string text, error;
      const bool read = ReadAnswers(v, &text, &error);
      const std::string source = std::string(v) == "-" ? "standard input" : v;
      const bool parsed = read && vlmprint::ParseAnswerLines(text, source, &answers, &error);
      explicit_bzero(text.data(), text.size());  // the passwords typed there
      if (!parsed) {
        std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (jobPath.empty()) {
      jobPath = a;
    } else {
      return Usage("only one job file");
    }
  }
  if (jobPath.empty()) return Usage("no job file");
  if (output.empty()) return Usage("no output file (-o)");
  if (options.driverFolder.empty()) return Usage("no driver folder (-d)");
  if (!sysroot.empty() && !VlmSetSystemRoot(sysroot.c_str())) {
    std::fprintf(stderr, "vlmprint: %s: cannot be used as the system root\n", sysroot.c_str());
    return 2;
  }
  // The printer keeps its driver folder; a relative one would change meaning
  // with the next working directory.
  std::error_code ec;
  if (!std::filesystem::is_directory(options.driverFolder, ec)) {
    std::fprintf(stderr, "vlmprint: %s is not a folder\n", options.driverFolder.c_str());
    return 2;
  }
  options.driverFolder = toolio::AbsolutePath(options.driverFolder);

  // The output is put in place by a rename once the job printed: naming the
  // job file there would replace the job by its own print.
  if (std::filesystem::equivalent(output, jobPath, ec)) {
    std::fprintf(stderr, "vlmprint: the output file %s is the job file itself; choose another (the job file is kept)\n",
                 output.c_str());
    return 2;
  }

  std::string text, error;
  int cause = 0;
  if (!toolio::ReadInputFile(jobPath, kMaxJobFile, &text, &error, &cause)) {
    std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
    return toolio::IsShortage(cause) ? 1 : 2;
  }
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text, &job, &error)) {
    std::fprintf(stderr, "vlmprint: %s: %s\n", jobPath.c_str(), error.c_str());
    return 2;
  }
  // Nothing would be printed: an empty file or a forgotten page line.
  if (job.steps.empty()) {
    std::fprintf(stderr, "vlmprint: %s: no page to print (the job file has no page line)\n", jobPath.c_str());
    return 2;
  }
  // Image files are named relative to the job file.
  bool shortage = false;
  if (!vlmprint::LoadJobImages(&job, std::filesystem::path(jobPath).parent_path().string(), &error, &shortage)) {
    std::fprintf(stderr, "vlmprint: %s: %s\n", jobPath.c_str(), error.c_str());
    return shortage ? 1 : 2;
  }
  // Settings are checked before anything is printed.
  for (const vlmprint::Setting& s : options.settings) {
    std::vector<BYTE> probe(sizeof(FullDMode), 0);
    if (!vlmprint::ApplySetting(probe.data(), static_cast<DWORD>(probe.size()), s, &error)) {
      std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
      return 2;
    }
  }

  // The spooled bytes reach the output path only when the job printed and
  // every byte is written.
  toolio::AtomicOutput out;
  if (!out.Open(output, &error)) {
    std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
    return 2;
  }

  if (!vlmprint::EnsurePrinter(options, &error)) {
    std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
    return 1;
  }
  if (!vlmprint::StorePrinterSettings(options.driverFolder, options.printer, printerSettings, &error)) {
    std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
    return 1;
  }
  // The settings are checked and the job printed on one load of the driver.
  std::optional<vlmprint::DriverLoaded> driver(std::in_place, options);
  // The values the settings choose are the model's own, or the job is bad
  // input: the command line's, then the job file's in their order.
  {
    std::vector<vlmprint::Setting> chosen = options.settings;
    chosen.insert(chosen.end(), job.jobSettings.begin(), job.jobSettings.end());
    for (const vlmprint::JobStep& step : job.steps) chosen.insert(chosen.end(), step.settings.begin(), step.settings.end());
    bool systemFault = false;
    if (!chosen.empty() && !vlmprint::CheckOfferedSettings(options, chosen, &error, &systemFault)) {
      std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
      return systemFault ? 1 : 2;
    }
  }
  if (!answers.empty()) vlmprint::InstallAnswers(&answers);
  if (!formSave.empty()) {
    // A network path names a share of the system root's simulated network as
    // it stands; any other path is a file of this machine.
    const bool network = formSave.size() > 2 && (formSave[0] == '\\' || formSave[0] == '/') &&
                         formSave[1] == formSave[0];
    std::u16string path;
    if (!vlmprint::Utf8ToUtf16(network ? formSave : std::filesystem::absolute(formSave, ec).string(), &path))
      return Usage("bad --form-save");
    VlmQueueFileDialogAnswer(path.c_str());
    if (!formName.name.empty()) VlmSetModalScript(TypeFormName, &formName);
  }
  vlmprint::JobResult result;
  const DWORD notesFrom = VlmDebugOutputCount();
  const DWORD boxesFrom = VlmMessageBoxCount();
  // What the printer asked or told the user, as the user read it, whether
  // the job printed or not: for a run that answers it. Without answers a
  // failed job keeps to its one line of status.
  const bool answering = !answers.empty();
  auto reportBoxes = [boxesFrom, answering] {
    if (!answering) return;
    for (const std::string& line : vlmprint::MessageBoxesShown(boxesFrom))
      std::fprintf(stderr, "vlmprint: %s\n", line.c_str());
  };
  auto write = [&out](const BYTE* bytes, size_t count, std::string* why) { return out.Write(bytes, count, why); };
  const bool printed = vlmprint::PrintJob(options, job, &result, &error, write);
  driver.reset();
  // A job that sent the printer nothing (captured as an overlay form) leaves
  // no output, as an aborted document does.
  const bool nothing = printed && !job.abort && result.size == 0;
  if (!printed || (!job.abort && !nothing && !out.Commit(&error))) {
    reportBoxes();
    std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
    return result.badImage ? 2 : 1;
  }
  reportBoxes();
  if (job.abort) {
    // The spooler discarded the job: there is nothing to put at the output.
    out.Discard();
    std::printf("vlmprint: the document was aborted; nothing was printed and %s was not written\n", output.c_str());
    return 0;
  }
  // What the driver told a debugger while it printed (a decoration it left
  // out and why, for one).
  std::vector<std::string> notes = vlmprint::DriverNotes(notesFrom);
  if (nothing) {
    // The driver's last word says what became of the job.
    out.Discard();
    std::string what = notes.empty() ? std::string("the driver sent nothing") : notes.back();
    if (!notes.empty()) notes.pop_back();
    std::printf("vlmprint: %u page(s), none printed (%s was not written): %s\n", result.pages, output.c_str(),
                what.c_str());
  } else {
    std::printf("vlmprint: %u page(s), %llu bytes to %s\n", result.pages, static_cast<unsigned long long>(result.size),
                output.c_str());
  }
  for (const std::string& note : notes) std::fprintf(stderr, "vlmprint: driver note: %s\n", note.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocks of 128 KiB and more (the driver libraries' message pools, a
  // photo's bands, a description file read whole) come from the system and
  // go back to it when freed. Left to itself the allocator raises that bound
  // as such blocks are freed, and a library loaded again then takes its
  // cleared pools from freed heap memory, clearing every page of them, where
  // fresh pages are clear already and hold no memory until written; and a
  // description file read whole from the heap leaves, once freed, a hole
  // under the small blocks allocated while it was read, which keeps the heap
  // at its height for the rest of the job.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  // The top of the heap is kept when freed, up to a few megabytes: a job
  // frees and takes the same blocks again for every band of a page, and each
  // time the heap shrank and grew back, every page of it was given back and
  // faulted in anew, which costs a photo's job more than its own rows. The
  // peak stays the job's largest use, as it was.
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
  // Memory that runs out in the host itself (the job file, its images, the
  // platform's own tables) fails the job with its one line, as any failed
  // job does; the output file is not written.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vlmprint: not enough memory\n");
    return 1;
  }
}
