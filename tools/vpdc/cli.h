// The command line that the description-file compilers share:
//   TOOL SOURCE -o OUT.VPD
// Usage text and exit code 2 on a malformed command line, 0 for -h/--help,
// and "TOOL: message" with exit code 1 when compiling or writing fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vpdc {

struct CompilerCommand {
  const char* name;   // the tool's name in its messages
  const char* usage;  // the usage text, printed as it stands
  // Compiles the source file at `sourcePath`; false with `error` set.
  std::function<bool(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error)> compile;
  // Writes the compiled bytes to `path`; false with `error` set.
  std::function<bool(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)> write;
};

// Runs the command line; the result is the process's exit code.
int RunCompilerCommand(const CompilerCommand& command, int argc, char** argv);

}  // namespace vpdc
