// vlmapp: behaves like an application that prints. It asks the driver for the
// DEVMODE size, gets the default, changes public fields, has the driver merge
// them, and prints the result and (with --caps) capability answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_common.h"
#include "options.h"
#include "printer_options.h"
#include "records/fulldmode.h"

namespace {

const toolio::CommandLine kCommandLine{
    "vlmapp",
    {"[options]"},
    "Asks the driver as an application does: the size of its DEVMODE, the\n"
    "printer's default record, then the default with each --set field changed\n"
    "and merged by the driver; prints the merged record's public fields, its\n"
    "signature and checksum and, with --caps, the driver's capability answers.\n",
    {
        toolio::SysrootOption(),
        toolio::DriverOption(),
        toolio::PrinterOption(),
        {0, "set", "FIELD=VALUE",
         "a public field: orientation, papersize, paperlength, paperwidth, copies, source, duplex, collate or "
         "mediatype (each announced in dmFields)"},
        {0, "caps", nullptr, "the capability answers too"},
    },
    "Exit status: 0 done; 1 the driver or the system failed; 2 bad input.\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

struct Field {
  const char* name;
  DWORD bit;
};
const Field kFields[] = {{"orientation", DM_ORIENTATION}, {"papersize", DM_PAPERSIZE}, {"paperlength", DM_PAPERLENGTH},
                         {"paperwidth", DM_PAPERWIDTH},   {"copies", DM_COPIES},       {"source", DM_DEFAULTSOURCE},
                         {"duplex", DM_DUPLEX},           {"collate", DM_COLLATE},     {"mediatype", DM_MEDIATYPE}};

bool SetField(DEVMODEW* dm, const std::string& assignment) {
  size_t eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  std::string name = assignment.substr(0, eq), text = assignment.substr(eq + 1);
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || v < -32768 || v > 65535) return false;
  for (const Field& f : kFields) {
    if (name != f.name) continue;
    const SHORT s = static_cast<SHORT>(v);
    switch (f.bit) {
      case DM_ORIENTATION: dm->dmOrientation = s; break;
      case DM_PAPERSIZE: dm->dmPaperSize = s; break;
      case DM_PAPERLENGTH: dm->dmPaperLength = s; break;
      case DM_PAPERWIDTH: dm->dmPaperWidth = s; break;
      case DM_COPIES: dm->dmCopies = s; break;
      case DM_DEFAULTSOURCE: dm->dmDefaultSource = s; break;
      case DM_DUPLEX: dm->dmDuplex = s; break;
      case DM_COLLATE: dm->dmCollate = s; break;
      case DM_MEDIATYPE: dm->dmMediaType = static_cast<DWORD>(v); break;
    }
    dm->dmFields |= f.bit;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  toolio::PrinterChoice choice;
  if (const int status = toolio::ParsePrinterCommandLine(kCommandLine, argc, argv, &args, &choice); status >= 0)
    return status;
  if (!args.operands.empty()) return Usage("unexpected argument " + args.operands[0]);
  const std::string sysroot = choice.sysroot, printer = choice.printer;
  std::string driver = choice.driver;
  std::vector<std::string> sets;
  for (const toolio::GivenOption& given : args.options)
    if (given.option->name == std::string("set")) sets.push_back(given.value);
  const bool caps = args.Has("caps");
  if (!host::CheckDriverFolder(&driver)) return 2;
  host::Driver d;
  if (!host::Setup(sysroot, driver, printer, &d)) return 1;
  const LONG size = d.documentProperties(nullptr, nullptr, d.printer.data(), nullptr, nullptr, 0);
  std::printf("size %d\n", size);
  if (size < static_cast<LONG>(sizeof(DEVMODEW)) || size > 65536) {
    std::fprintf(stderr, "unusable DEVMODE size %d\n", size);
    return 1;
  }
  std::vector<BYTE> in(static_cast<size_t>(size), 0), out(static_cast<size_t>(size), 0);
  LONG got = size;
  if (!d.convert(d.printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &got, 4)) {
    host::ReportFailure(d, "getting the default DEVMODE");
    return 1;
  }
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmFields = 0;  // announce only what this host changes
  for (const std::string& s : sets) {
    if (!SetField(dm, s)) {
      return Usage("bad field assignment '" + s + "'");
    }
  }
  if (d.documentProperties(nullptr, nullptr, d.printer.data(), reinterpret_cast<DEVMODEW*>(out.data()), dm, 2 | 8) !=
      1) {
    host::ReportFailure(d, "merge");
    return 1;
  }
  const auto* r = reinterpret_cast<const FullDMode*>(out.data());
  std::printf("fields 0x%08X\norientation %d\npapersize %d\npaperlength %d\npaperwidth %d\ncopies %d\nsource %d\n"
              "duplex %d\ncollate %d\nmediatype %u\n",
              r->dm.dmFields, r->dm.dmOrientation, r->dm.dmPaperSize, r->dm.dmPaperLength, r->dm.dmPaperWidth,
              r->dm.dmCopies, r->dm.dmDefaultSource, r->dm.dmDuplex, r->dm.dmCollate, r->dm.dmMediaType);
  std::printf("signature 0x%08X\nchecksum %s\n", r->signature, OemDevChecksumValid(r->oemdev) ? "valid" : "invalid");
  if (caps) {
    struct Cap {
      const char* name;
      WORD index;
    } list[] = {{"DC_FIELDS", 1}, {"DC_PAPERS", 2}, {"DC_PAPERSIZE", 3}, {"DC_MINEXTENT", 4}, {"DC_MAXEXTENT", 5},
                {"DC_BINS", 6},   {"DC_DUPLEX", 7}, {"DC_SIZE", 8},      {"DC_EXTRA", 9},     {"DC_VERSION", 10},
                {"DC_DRIVER", 11}, {"DC_BINNAMES", 12}, {"DC_ENUMRESOLUTIONS", 13}, {"DC_COPIES", 18},
                {"DC_ORIENTATION", 17}, {"DC_PAPERNAMES", 16}, {"DC_COLLATE", 22}};
    HANDLE h = nullptr;
    OpenPrinterW(d.printer.data(), &h, nullptr);
    for (const Cap& c : list) {
      LONG n = static_cast<LONG>(d.deviceCapabilities(h, d.printer.data(), c.index, nullptr,
                                                      reinterpret_cast<DEVMODEW*>(out.data())));
      std::printf("%s %d\n", c.name, n);
    }
    if (h) ClosePrinter(h);
  }
  FreeLibrary(d.module);
  return 0;
}
