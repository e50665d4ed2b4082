// vlmprint: prints a job file through the driver and writes the spooled bytes
// to a file (kCommandLine; tools/vlmprint/README.md).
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
#include "options.h"
#include "printer_options.h"

namespace {

// Far above any job file written by hand or by a script; a larger file is
// taken for a wrong argument.
constexpr size_t kMaxJobFile = size_t(16) << 20;

const toolio::CommandLine kCommandLine{
    "vlmprint",
    {"[options] -o OUT.prn JOBFILE"},
    "Prints JOBFILE through the driver as an application does and writes the\n"
    "bytes the spooler receives to OUT.prn (README.md beside the tool tells the\n"
    "job file and its drawing commands). A JOBFILE of - is read from standard\n"
    "input, its images named from the current folder.\n",
    {
        {'o', "output", "FILE",
         "where the spooled bytes go (required; not the job file itself), written only when the job printed; - "
         "writes them to standard output, and the line that tells the job to standard error",
         toolio::Dash::Standard},
        {'s', "set", "KEY=VALUE",
         "a setting of the job, before the job file's own (paper, orientation, copies, duplex, collate, source, "
         "media, or any private settings field by its name; a value the model does not offer is refused)"},
        {'P', "printer-set", "KEY=VALUE",
         "a setting of the printer, stored before the job prints: AutoAcquisition=0|1 (communicate with the "
         "device), VerifyAuthentic=0|1 (the device checks the credentials), PopupAuthenticDlg=0|1 (ask the user "
         "for them), EMFSpool=0|1 (spool as EMF: no authentication at print start), ClipTest=0|2|3 (the "
         "text-clipping test of the property sheets: 3 every text, 2 the texts that do not fit, 0 off)"},
        {0, "playback", nullptr,
         "spool the job as EMF: the spooler prints the pages on a device context of its own, in the same job"},
        {0, "form-save", "PATH",
         "a job captured as an overlay form is saved as PATH (the answer a user gives the save dialog; a path "
         "\\\\SERVER\\SHARE\\... names a share of the system root's network)",
         toolio::Dash::Refused},
        {0, "form-name", "NAME", "the form name the user types in that dialog"},
        toolio::SysrootOption(),
        {'d', "driver", "DIR",
         "the driver folder (default: the build's, BUILD/driver); the printer's driver is installed from it again",
         toolio::Dash::Refused},
        toolio::PrinterOption(),
        {'a', "answer", "LINE",
         "what the user answers when the printer asks, one line each, in order: user=NAME, password=TEXT, "
         "department=NAME, department-password=TEXT, public, registered (the user type), then ok or cancel to "
         "close the dialog; box=yes|no|ok answers the next message box; field=LABEL=VALUE fills the middle "
         "server's field LABEL (a date as Y/M/D H:M ZONE); verify presses the dialog's Verify button; yes or no "
         "answers the blank-page question; picture=FILE.png writes a picture of the open dialog. Other processes "
         "can read a command line: give passwords with --answers"},
        {0, "answers", "FILE|-",
         "the same lines from a file, or from standard input for -, one a line (blank lines and # comments "
         "skipped), in their place among the --answer lines",
         toolio::Dash::Standard},
    },
    "Exit status: 0 printed, or the document was aborted or captured as an overlay\n"
    "form (nothing printed and no OUT.prn written); 1 the job failed (the reason on\n"
    "one line); 2 bad input.\n",
};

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

int Usage(const std::string& mistake) { return toolio::Usage(kCommandLine, mistake); }

int Run(int argc, char** argv) {
  vlmprint::HostOptions options;
  std::string output, jobPath, formSave, sysroot;
  std::vector<vlmprint::Answer> answers;
  std::vector<vlmprint::PrinterSetting> printerSettings;
  FormAnswer formName;
  toolio::Arguments args;
  toolio::PrinterChoice choice;
  if (const int status = toolio::ParsePrinterCommandLine(kCommandLine, argc, argv, &args, &choice); status >= 0)
    return status;
  options.driverFolder = choice.driver;
  options.installDriver = choice.driverGiven;
  vlmprint::Utf8ToUtf16(choice.printer, &options.printer);
  sysroot = choice.sysroot;
  if (args.operands.size() > 1) return Usage("only one job file");
  if (!args.operands.empty()) jobPath = args.operands[0];
  // Standard input holds one of them.
  for (const toolio::GivenOption& given : args.options)
    if (toolio::IsStandardStream(jobPath) && given.option->name == std::string("answers") &&
        toolio::IsStandardStream(given.value))
      return Usage("the job file and --answers cannot both come from standard input (-)");
  for (const toolio::GivenOption& given : args.options) {
    const std::string a = given.option->name;
    const std::string& v = given.value;
    if (a == "output") {
      output = v;
    } else if (a == "set") {
      vlmprint::Setting s;
      std::string error;
      if (!vlmprint::ParseSettingArgument(v, &s, &error)) return Usage(error);
      options.settings.push_back(s);
    } else if (a == "printer-set") {
      vlmprint::PrinterSetting s;
      std::string error;
      if (!vlmprint::ParsePrinterSetting(v, &s, &error)) return Usage(error);
      printerSettings.push_back(s);
    } else if (a == "playback") {
      options.playback = true;
    } else if (a == "form-save") {
      if (v.empty()) return Usage("--form-save needs a file");
      formSave = v;
    } else if (a == "form-name") {
      if (!vlmprint::Utf8ToUtf16(v, &formName.name) || formName.name.size() > 31)
        return Usage("--form-name needs UTF-8 text of at most 31 characters");
    } else if (a == "answer") {
      vlmprint::Answer answer;
      std::string error;
      if (!vlmprint::ParseAnswer(v, &answer, &error)) return Usage(error);
      answers.push_back(answer);
    } else if (a == "answers") {
      if (v.empty()) return Usage("--answers needs a file, or - for standard input");
      std::string text, error;
      const bool read = toolio::ReadInput(v, kMaxAnswers, &text, &error);
      const std::string source = toolio::IsStandardStream(v) ? "standard input" : v;
      const bool parsed = read && vlmprint::ParseAnswerLines(text, source, &answers, &error);
      explicit_bzero(text.data(), text.size());  // the passwords typed there
      if (!parsed) {
        std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
        return 2;
      }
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
  const bool toStandardOutput = toolio::IsStandardStream(output);
  const std::string jobName = toolio::IsStandardStream(jobPath) ? "standard input" : jobPath;
  if (!toStandardOutput && !toolio::IsStandardStream(jobPath) && std::filesystem::equivalent(output, jobPath, ec)) {
    std::fprintf(stderr, "vlmprint: the output file %s is the job file itself; choose another (the job file is kept)\n",
                 output.c_str());
    return 2;
  }

  std::string text, error;
  int cause = 0;
  if (!toolio::ReadInput(jobPath, kMaxJobFile, &text, &error, &cause)) {
    std::fprintf(stderr, "vlmprint: %s\n", error.c_str());
    return toolio::IsShortage(cause) ? 1 : 2;
  }
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text, &job, &error)) {
    std::fprintf(stderr, "vlmprint: %s: %s\n", jobName.c_str(), error.c_str());
    return 2;
  }
  // Nothing would be printed: an empty file or a forgotten page line.
  if (job.steps.empty()) {
    std::fprintf(stderr, "vlmprint: %s: no page to print (the job file has no page line)\n", jobName.c_str());
    return 2;
  }
  // Image files are named relative to the job file.
  bool shortage = false;
  if (!vlmprint::LoadJobImages(&job, std::filesystem::path(jobPath).parent_path().string(), &error, &shortage)) {
    std::fprintf(stderr, "vlmprint: %s: %s\n", jobName.c_str(), error.c_str());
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
  // With the job on standard output, the line that tells it goes beside the
  // errors.
  FILE* status = toStandardOutput ? stderr : stdout;
  const std::string outputName = toStandardOutput ? "standard output" : output;
  if (job.abort) {
    // The spooler discarded the job: there is nothing to put at the output.
    out.Discard();
    std::fprintf(status, "vlmprint: the document was aborted; nothing was printed and %s was not written\n",
                 outputName.c_str());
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
    std::fprintf(status, "vlmprint: %u page(s), none printed (%s was not written): %s\n", result.pages,
                 outputName.c_str(), what.c_str());
  } else {
    std::fprintf(status, "vlmprint: %u page(s), %llu bytes to %s\n", result.pages,
                 static_cast<unsigned long long>(result.size), outputName.c_str());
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
