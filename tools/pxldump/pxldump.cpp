// pxldump FILE (or - for standard input): prints a spooled job as readable
// lines: the PJL text, the PCL XL stream header, each operator with its
// attributes and the length of its data, and the text behind the stream.
//
// Exit status: 0 a complete stream, 1 a malformed one, 2 bad input (usage; a
// file that is missing, unreadable, not a regular file or larger than
// kMaxInput), 3 a truncated job (it ends inside a page, an operator or its
// data, the PJL header or trailer, or without its EndSession). What was read
// of a truncated job is still printed.
#include "file_io.h"
#include "pxlread.h"
#include "options.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxInput = size_t(1) << 30;  // 1 GiB

const toolio::CommandLine kCommandLine{
    "pxldump",
    {"FILE"},
    "Prints a spooled job as readable lines: the PJL lines, the PCL XL stream\n"
    "header, one line per operator (its offset, its attributes and the length of\n"
    "its data) and the text behind the stream. FILE is a regular file of at most\n"
    "1 GiB, or - for standard input.\n",
    {},
    "Exit status: 0 a complete stream; 1 a malformed one; 2 bad input (a file\n"
    "that is missing, unreadable, not a regular file or over the limit); 3 a\n"
    "truncated job (it ends inside a page, an operator, its data, the PJL header\n"
    "or the PJL trailer, or without its EndSession), printed as far as it was read.\n",
};

// The dump as it stands: bytes of the input are shown escaped, never cut.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &args); status >= 0) return status;
  if (args.operands.size() != 1)
    return toolio::Usage(kCommandLine, args.operands.empty() ? "no file to read" : "only one file");
  const std::string path = args.operands[0];
  const std::string name = toolio::IsStandardStream(path) ? "standard input" : path;
  std::vector<uint8_t> data;
  std::string error;
  if (!toolio::ReadInput(path, kMaxInput, &data, &error)) {
    std::fprintf(stderr, "pxldump: %s\n", error.c_str());
    return 2;
  }
  pxl::Job job;
  switch (pxl::ReadWholeJob(data.data(), data.size(), &job, &error)) {
    case pxl::JobEnd::Complete:
      Print(pxl::Dump(job));
      return 0;
    case pxl::JobEnd::Truncated:
      // What was read before the cut is shown.
      Print(pxl::Dump(job));
      std::fprintf(stderr, "pxldump: %s: %s\n", name.c_str(), error.c_str());
      return 3;
    case pxl::JobEnd::Malformed:
      break;
  }
  std::fprintf(stderr, "pxldump: %s: %s\n", name.c_str(), error.c_str());
  return 1;
}
