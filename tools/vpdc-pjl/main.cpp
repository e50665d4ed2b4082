// vpdcpjl SOURCE.vpjl -o OUT.VPD: compiles a model's PJL template source
// into the template file VLMDRVXM.VPD.
#include "vpdc-pjl/vpdcpjl.h"
#include "vpdcore/cli.h"

int main(int argc, char** argv) {
  const vpdcore::CompilerCommand command = {
      "vpdcpjl",
      "SOURCE.vpjl -o OUT.VPD",
      "Compiles a PJL template source (see models/README.md) into a PJL template file.\n",
      vpdcpjl::CompileFile,
  };
  return vpdcore::RunCompilerCommand(command, argc, argv);
}
