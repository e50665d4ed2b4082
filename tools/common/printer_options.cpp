#include "printer_options.h"

#include <vlmplat/windows.h>

namespace toolio {

Option SysrootOption() {
  return {0, "sysroot", "DIR",
          "the system root (default: $VLM_SYSROOT, else vlm-sysroot in $XDG_DATA_HOME or ~/.local/share)",
          Dash::Refused};
}

Option DriverOption() {
  return {'d', "driver", "DIR", "the driver folder (default: the build's, BUILD/driver)", Dash::Refused};
}

Option PrinterOption() {
  return {'p', "printer", "NAME", "the printer (default \"QX380-2 Series\"; added when missing)"};
}

std::string PrinterNameFault(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  std::u16string name(utf8.size(), u'\0');
  const int units = size ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, name.data(), size) : 0;
  if (size && units <= 0) return "the printer name must be UTF-8 text";
  name.resize(units > 0 ? static_cast<size_t>(units) : 0);
  if (const char* fault = VlmPrinterNameFault(name.c_str()))
    return "the printer name \"" + utf8 + "\" is not allowed: " + fault;
  return {};
}

int TakePrinterChoice(const CommandLine& line, const Arguments& args, PrinterChoice* choice) {
#ifdef VLM_BUILD_DRIVER_DIR
  if (choice->driver.empty()) choice->driver = VLM_BUILD_DRIVER_DIR;
#endif
  if (const std::string* v = args.Last("sysroot")) {
    if (v->empty()) return Refuse(line, "--sysroot needs a folder");
    choice->sysroot = *v;
  }
  if (const std::string* v = args.Last("driver")) {
    if (v->empty()) return Refuse(line, "--driver needs a folder");
    choice->driver = *v;
    choice->driverGiven = true;
  }
  if (const std::string* v = args.Last("printer")) choice->printer = *v;
  const std::string fault = PrinterNameFault(choice->printer);
  return fault.empty() ? -1 : Refuse(line, fault);
}

int ParsePrinterCommandLine(const CommandLine& line, int argc, char** argv, Arguments* args, PrinterChoice* choice) {
  const int status = ParseCommandLine(line, argc, argv, args);
  return status >= 0 ? status : TakePrinterChoice(line, *args, choice);
}

}  // namespace toolio
