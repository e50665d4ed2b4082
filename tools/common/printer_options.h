// The options of every tool that works on a printer, spelt and meant alike:
// --sysroot DIR (the system root), -d/--driver DIR (the driver folder) and
// -p/--printer NAME (the printer), with one check of a printer's name.
#pragma once

#include <string>

#include "options.h"

namespace toolio {

// The printer a tool works on unless told otherwise.
constexpr char kDefaultPrinter[] = "QX380-2 Series";

Option SysrootOption();
Option DriverOption();
Option PrinterOption();

struct PrinterChoice {
  std::string sysroot;        // empty: $VLM_SYSROOT, else the user's data folder's vlm-sysroot
  std::string driver;         // the build's driver folder unless given
  bool driverGiven = false;
  std::string printer = kDefaultPrinter;
};

// The shared options of `args` (the last of each) into `choice`, which holds
// the tool's defaults. -1 to go on; 2 after "TOOL: WHY" for a printer name no
// printer may have or an empty folder.
int TakePrinterChoice(const CommandLine& line, const Arguments& args, PrinterChoice* choice);

// ParseCommandLine and TakePrinterChoice in one: -1 to go on, else the exit
// status the tool ends with.
int ParsePrinterCommandLine(const CommandLine& line, int argc, char** argv, Arguments* args, PrinterChoice* choice);

// Why no printer may be named `utf8`, as every tool says it ("the printer
// name "a,b" is not allowed: ..."); empty when a printer may.
std::string PrinterNameFault(const std::string& utf8);

}  // namespace toolio
