// The command line that the description-file compilers share:
//   TOOL SOURCE -o OUT.VPD
// parsed as every tool's (tools/common/options.h): the usage and exit code 2
// on a malformed command line, 0 for -h/--help, and "TOOL: message" with exit
// code 1 when compiling or writing fails. The output goes through
// WriteBinaryFile, so a failed run leaves no partial file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vpdcore {

struct CompilerCommand {
  const char* name;      // the tool's name in its messages
  const char* synopsis;  // its usage's form after the name ("SOURCE.vpds -o OUT.VPD")
  const char* about;     // what it compiles, the usage's line between the form and the options
  // Compiles the source file at `sourcePath`; false with `error` set.
  std::function<bool(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error)> compile;
};

// Runs the command line; the result is the process's exit code.
int RunCompilerCommand(const CompilerCommand& command, int argc, char** argv);

}  // namespace vpdcore
