// vlmspool: behaves like the spooler converting settings records between
// DEVMODE versions: "default OUT" writes the driver's default record;
// "convert IN OUT" converts a DEVMODE file (its announced size must lie
// inside the file) into the driver's current record. Exits 0 on success, 2
// on bad input (usage; an input that is not a regular file, is larger than
// any DEVMODE or holds no whole DEVMODE) and 1 when the conversion or the
// system fails; OUT is written whole or not at all.
#include <cstdio>
#include <string>
#include <vector>

#include "file_io.h"
#include "host_common.h"
#include "options.h"
#include "printer_options.h"
#include "records/fulldmode.h"

namespace {

// dmSize and dmDriverExtra are 16-bit: no DEVMODE is larger.
constexpr size_t kMaxDevModeFile = 2 * 65535;

const toolio::CommandLine kCommandLine{
    "vlmspool",
    {"[options] default OUT", "[options] convert IN OUT"},
    "Converts settings records as the spooler does: \"default\" writes the\n"
    "driver's default DEVMODE to OUT; \"convert\" converts the DEVMODE in IN (of\n"
    "an older version, or the driver's own) into the driver's current record.\n"
    "OUT is written whole or not at all. An IN of - is read from standard input,\n"
    "an OUT of - written to standard output.\n",
    {
        toolio::SysrootOption(),
        toolio::DriverOption(),
        toolio::PrinterOption(),
    },
    "Exit status: 0 done; 1 the conversion or the system failed; 2 bad input (the\n"
    "arguments; an IN that is not a regular file, is larger than any DEVMODE or\n"
    "holds no whole DEVMODE).\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

}  // namespace

int main(int argc, char** argv) {
  // The spooler runs as a service: no user sees or answers its windows.
  VlmSetInteractiveHost(FALSE);
  toolio::Arguments given;
  toolio::PrinterChoice choice;
  if (const int status = toolio::ParsePrinterCommandLine(kCommandLine, argc, argv, &given, &choice); status >= 0)
    return status;
  const std::string sysroot = choice.sysroot, printer = choice.printer;
  std::string driver = choice.driver;
  const std::vector<std::string>& args = given.operands;
  const bool isDefault = args.size() == 2 && args[0] == "default";
  const bool isConvert = args.size() == 3 && args[0] == "convert";
  if (!isDefault && !isConvert) return Usage("give default OUT or convert IN OUT");
  std::vector<BYTE> in;
  if (isConvert) {
    std::string error;
    if (!toolio::ReadInput(args[1], kMaxDevModeFile, &in, &error)) {
      std::fprintf(stderr, "vlmspool: %s\n", error.c_str());
      return 2;
    }
    const std::string source = toolio::IsStandardStream(args[1]) ? "standard input" : args[1];
    if (in.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      std::fprintf(stderr, "%s is too short for a DEVMODE (%zu bytes)\n", source.c_str(), in.size());
      return 2;
    }
    const auto* dm = reinterpret_cast<const DEVMODEW*>(in.data());
    const size_t announced = size_t{dm->dmSize} + dm->dmDriverExtra;
    if (announced > in.size() || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      std::fprintf(stderr, "%s announces %zu bytes but holds %zu\n", source.c_str(), announced, in.size());
      return 2;
    }
    in.resize(announced);
  }
  if (!host::CheckDriverFolder(&driver)) return 2;
  host::Driver d;
  if (!host::Setup(sysroot, driver, printer, &d)) return 1;
  std::vector<BYTE> out(kWireDModeSize, 0);
  LONG size = static_cast<LONG>(out.size());
  BOOL ok = d.convert(d.printer.data(), isConvert ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr,
                      reinterpret_cast<DEVMODEW*>(out.data()), &size, isConvert ? 1 : 4);
  if (!ok) {
    host::ReportFailure(d, "conversion");
    return 1;
  }
  out.resize(static_cast<size_t>(size));
  std::string error;
  if (!toolio::WriteOutputFile(args.back(), out.data(), out.size(), &error)) {
    std::fprintf(stderr, "vlmspool: %s\n", error.c_str());
    return 1;
  }
  FreeLibrary(d.module);
  return 0;
}
