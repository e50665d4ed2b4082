#include "vpdcore/cli.h"

#include "options.h"
#include "vpdcore/writer.h"

#include <cstdio>

namespace vpdcore {

int RunCompilerCommand(const CompilerCommand& command, int argc, char** argv) {
  const toolio::CommandLine line{
      command.name,
      {command.synopsis},
      command.about,
      {{'o', nullptr, "OUT.VPD", "the file written (whole, or not at all)", toolio::Dash::Refused}},
      "Exit status: 0 compiled; 1 the source is broken or the output cannot be written;\n"
      "2 a mistake in the arguments.\n",
  };
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(line, argc, argv, &args); status >= 0) return status;
  if (args.options.empty()) return toolio::Usage(line, "no output (-o)");
  if (args.options.size() > 1) return toolio::Usage(line, "only one output (-o)");
  if (args.operands.size() != 1) return toolio::Usage(line, args.operands.empty() ? "no source" : "only one source");
  if (toolio::IsStandardStream(args.operands[0])) return toolio::Refuse(line, toolio::NoStandardStream("SOURCE"));
  const std::string& source = args.operands[0];
  const std::string& output = args.options[0].value;

  std::vector<uint8_t> bytes;
  std::string error;
  if (!command.compile(source, bytes, error) || !WriteBinaryFile(output, bytes, error)) {
    fprintf(stderr, "%s: %s\n", command.name, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace vpdcore
