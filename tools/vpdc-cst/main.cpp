// vpdccst SOURCE.vpcs -o OUT.VPD: compiles a model's constraint-rule source
// into the constraint description file the driver reads.
#include "vpdc-cst/vpdccst.h"
#include "vpdcore/cli.h"

int main(int argc, char** argv) {
  const vpdcore::CompilerCommand command = {
      "vpdccst",
      "SOURCE.vpcs -o OUT.VPD",
      "Compiles a constraint-rule source (see models/README.md) into a constraint description file.\n",
      vpdccst::CompileFile,
  };
  return vpdcore::RunCompilerCommand(command, argc, argv);
}
