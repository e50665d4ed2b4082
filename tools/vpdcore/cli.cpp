#include "vpdcore/cli.h"

#include "vpdcore/writer.h"

#include <cstdio>
#include <cstring>

namespace vpdcore {

namespace {

int Usage(const CompilerCommand& command) {
  fputs(command.usage, stderr);
  return 2;
}

}  // namespace

int RunCompilerCommand(const CompilerCommand& command, int argc, char** argv) {
  std::string source, output;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0) {
      if (i + 1 >= argc || !output.empty()) return Usage(command);
      output = argv[++i];
    } else if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
      fputs(command.usage, stdout);
      return 0;
    } else if (argv[i][0] == '-' || !source.empty()) {
      return Usage(command);
    } else {
      source = argv[i];
    }
  }
  if (source.empty() || output.empty()) return Usage(command);

  std::vector<uint8_t> bytes;
  std::string error;
  if (!command.compile(source, bytes, error) || !WriteBinaryFile(output, bytes, error)) {
    fprintf(stderr, "%s: %s\n", command.name, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace vpdcore
