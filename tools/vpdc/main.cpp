// vpdc SOURCE.vpds -o OUT.VPD: compiles a model's description source into the
// binary description file the driver reads.
#include "vpdc/vpdc.h"
#include "vpdcore/cli.h"

int main(int argc, char** argv) {
  const vpdcore::CompilerCommand command = {
      "vpdc",
      "usage: vpdc SOURCE.vpds -o OUT.VPD\n"
      "Compiles a description-data source (see models/README.md) into a binary description file.\n"
      "Exit status: 0 compiled; 1 the source is broken or the output cannot be written;\n"
      "2 a mistake in the arguments.\n",
      [](const std::string& source, std::vector<uint8_t>& out, std::string& error) {
        return vpdc::CompileFile(source, out, error);
      },
  };
  return vpdcore::RunCompilerCommand(command, argc, argv);
}
