// vpdcpjl SOURCE.vpjl -o OUT.VPD: compiles a model's PJL template source
// into the template file VLMDRVXM.VPD.
#include "vpdc-pjl/vpdcpjl.h"
#include "vpdc/cli.h"

int main(int argc, char** argv) {
  const vpdc::CompilerCommand command = {
      "vpdcpjl",
      "usage: vpdcpjl SOURCE.vpjl -o OUT.VPD\n"
      "Compiles a PJL template source (see models/README.md) into a PJL template file.\n",
      vpdcpjl::CompileFile,
      vpdcpjl::WriteBinaryFile,
  };
  return vpdc::RunCompilerCommand(command, argc, argv);
}
