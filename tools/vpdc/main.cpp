// vpdc SOURCE.vpds -o OUT.VPD: compiles a model's description source into the
// binary description file the driver reads.
#include "vpdc/vpdc.h"
#include "vpdcore/cli.h"

int main(int argc, char** argv) {
  const vpdcore::CompilerCommand command = {
      "vpdc",
      "SOURCE.vpds -o OUT.VPD",
      "Compiles a description-data source (see models/README.md) into a binary description file.\n",
      [](const std::string& source, std::vector<uint8_t>& out, std::string& error) {
        return vpdc::CompileFile(source, out, error);
      },
  };
  return vpdcore::RunCompilerCommand(command, argc, argv);
}
