// vpdcpjl SOURCE.vpjl -o OUT.VPD: compiles a model's PJL template source
// into the template file VLMDRVXM.VPD.
#include "vpdc-pjl/vpdcpjl.h"
#include "vpdcore/cli.h"

int main(int argc, char** argv) {
  const vpdcore::CompilerCommand command = {
      "vpdcpjl",
      "usage: vpdcpjl SOURCE.vpjl -o OUT.VPD\n"
      "Compiles a PJL template source (see models/README.md) into a PJL template file.\n"
      "Exit status: 0 compiled; 1 the source is broken or the output cannot be written;\n"
      "2 a mistake in the arguments.\n",
      vpdcpjl::CompileFile,
  };
  return vpdcore::RunCompilerCommand(command, argc, argv);
}
