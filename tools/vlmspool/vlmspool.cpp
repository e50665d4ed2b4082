// vlmspool: behaves like the spooler converting settings records between
// DEVMODE versions: "default OUT" writes the driver's default record;
// "convert IN OUT" converts a DEVMODE file (its announced size must lie
// inside the file) into the driver's current record.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_common.h"
#include "records/fulldmode.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: vlmspool --driver DIR [--sysroot DIR] [--printer NAME] default OUT\n"
               "       vlmspool --driver DIR [--sysroot DIR] [--printer NAME] convert IN OUT\n");
}

bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sysroot, driver, printer = "QX Office";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--sysroot" || a == "--driver" || a == "--printer") && i + 1 < argc) {
      (a == "--sysroot" ? sysroot : a == "--driver" ? driver : printer) = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      Usage();
      return 2;
    } else {
      args.push_back(a);
    }
  }
  const bool isDefault = args.size() == 2 && args[0] == "default";
  const bool isConvert = args.size() == 3 && args[0] == "convert";
  if (driver.empty() || (!isDefault && !isConvert)) {
    Usage();
    return 2;
  }
  std::vector<BYTE> in;
  if (isConvert) {
    std::ifstream f(args[1], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", args[1].c_str());
      return 1;
    }
    in.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (in.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      std::fprintf(stderr, "%s is too short for a DEVMODE (%zu bytes)\n", args[1].c_str(), in.size());
      return 1;
    }
    const auto* dm = reinterpret_cast<const DEVMODEW*>(in.data());
    const size_t announced = size_t{dm->dmSize} + dm->dmDriverExtra;
    if (announced > in.size() || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      std::fprintf(stderr, "%s announces %zu bytes but holds %zu\n", args[1].c_str(), announced, in.size());
      return 1;
    }
    in.resize(announced);
  }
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
  if (!WriteFile(args.back(), out)) {
    std::fprintf(stderr, "cannot write %s\n", args.back().c_str());
    return 1;
  }
  FreeLibrary(d.module);
  return 0;
}
