// vpdcpjl SOURCE.vpjl -o OUT.VPD: compiles a model's PJL template source
// into the template file VLMDRVXM.VPD.
#include "vpdc-pjl/vpdcpjl.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
  fprintf(stderr,
          "usage: vpdcpjl SOURCE.vpjl -o OUT.VPD\n"
          "Compiles a PJL template source (see models/README.md) into a PJL template file.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, output;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0) {
      if (i + 1 >= argc || !output.empty()) return Usage();
      output = argv[++i];
    } else if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' || !source.empty()) {
      return Usage();
    } else {
      source = argv[i];
    }
  }
  if (source.empty() || output.empty()) return Usage();

  std::vector<uint8_t> bytes;
  std::string error;
  if (!vpdcpjl::CompileFile(source, bytes, error) || !vpdcpjl::WriteBinaryFile(output, bytes, error)) {
    fprintf(stderr, "vpdcpjl: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
