// vlmprint's host: it plays the application that prints and the printer's
// port. It adds the printer when the system root lacks it, obtains the job's
// settings through the driver's own settings entry points, prints a job file
// on a printer DC (the platform's engine calls the driver's hooks and
// document events) and hands back the spooled bytes.
#pragma once

#include <vlmplat/windows.h>

#include <functional>
#include <string>
#include <vector>

#include "jobfile.h"

namespace vlmprint {

struct HostOptions {
  std::string driverFolder;          // the folder of the driver libraries and data files
  std::u16string printer = u"QX380-2 Series";
  std::u16string driverName = u"QX380-2 Series";
  std::vector<Setting> settings;     // command-line settings, before the job file's
  // The user named the driver folder: the printer's driver is installed from
  // it again, as installing a driver does, so that its record names it.
  bool installDriver = false;
  // The job is spooled as EMF: the application's DC starts and ends the
  // document, and the spooler plays the pages back into the same job on a
  // DC of its own (VlmCreatePlaybackDC).
  bool playback = false;
};

// Where a printed job's spooled bytes go, a piece at a time, as the printer's
// port takes them; false with a message fails the job.
using JobOutput = std::function<bool(const BYTE* bytes, size_t count, std::string* error)>;

struct JobResult {
  std::vector<BYTE> bytes;  // what reached the spooler, when PrintJob is given no output
  DWORD64 size = 0;         // how many bytes reached the spooler
  DWORD pages = 0;          // pages driven through the hooks
  DWORD jobId = 0;
  bool badImage = false;    // the job was refused for an image its page could not decode
};

// Adds the printer (driver folder = options.driverFolder) when missing; with
// installDriver, installs the printer's driver from that folder again.
bool EnsurePrinter(const HostOptions& options, std::string* error);

// The printer's current settings as an application gets them (the user's
// printing preferences, else the printer's default, through
// DocumentPropertiesW) with the settings applied and merged by the driver;
// `record` gets the whole driver record (public and private part).
bool MakeSettings(const HostOptions& options, const std::vector<Setting>& settings, std::vector<BYTE>* record,
                  std::string* error);

// Whether the model offers every value the settings choose (the command
// line's, then the job file's, in order, each over the ones before), by the
// driver's own check of a settings file's import (Prc_CheckOfferedValue of
// the driver folder's UI library). False with one line naming the first
// setting it refuses and what that setting may be; a failure of the system
// sets `systemFault`, for a status other than bad input's.
bool CheckOfferedSettings(const HostOptions& options, const std::vector<Setting>& settings, std::string* error,
                          bool* systemFault);

// The printer driver (options.driverFolder's VLMDRVXC.DLL, which starts the
// UI library with it), loaded for as long as the object lives. An application
// that asks for a job's settings and then prints keeps its printer driver
// loaded from the one to the other, so that the driver's libraries start once
// instead of once for each. A driver that cannot be loaded is left to the
// calls that need it, which tell why.
class DriverLoaded {
 public:
  explicit DriverLoaded(const HostOptions& options);
  ~DriverLoaded();
  DriverLoaded(const DriverLoaded&) = delete;
  DriverLoaded& operator=(const DriverLoaded&) = delete;

 private:
  HMODULE driver_ = nullptr;
};

// What the driver wrote to the debugger output from note number `from` on,
// one line each (a decoration it left out and why, a form that refused a job).
std::vector<std::string> DriverNotes(DWORD from);

// The message boxes shown from box number `from` on, as a user read them:
// "message box [CAPTION] answered BUTTON:" and then each line of the text,
// indented by two spaces.
std::vector<std::string> MessageBoxesShown(DWORD from);

// Prints the job. Safe to call from several threads at once (each call has
// its own device contexts and spooler job). The spooler's job is then printed
// to `output` (without one, into result->bytes), which deletes its spool file.
// An image that cannot be decoded when a page first draws it aborts the
// document (result->badImage): nothing reaches the output.
bool PrintJob(const HostOptions& options, const JobFile& job, JobResult* result, std::string* error,
              const JobOutput& output = nullptr);

}  // namespace vlmprint
