// pxldump FILE: prints a spooled job as readable lines: the PJL text, the PCL
// XL stream header, each operator with its attributes and the length of its
// data, and the text behind the stream.
//
// Exit status: 0 a complete stream, 1 a malformed one, 2 bad input (usage; a
// file that is missing, unreadable, not a regular file or larger than
// kMaxInput), 3 a truncated stream (it ends inside a page, an operator or its
// data, or without its EndSession). What was read of a truncated stream is
// still printed.
#include "file_io.h"
#include "pxlread.h"
#include "usage.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxInput = size_t(1) << 30;  // 1 GiB

const char kUsage[] =
    "usage: pxldump FILE\n"
    "Prints a spooled job as readable lines: the PJL lines, the PCL XL stream\n"
    "header, one line per operator (its offset, its attributes and the length of\n"
    "its data) and the text behind the stream. FILE is a regular file of at most\n"
    "1 GiB.\n"
    "Exit status: 0 a complete stream; 1 a malformed one; 2 bad input (a file\n"
    "that is missing, unreadable, not a regular file or over the limit); 3 a\n"
    "truncated stream (it ends inside a page, an operator, its data or the PJL\n"
    "header, or without its EndSession), printed as far as it was read.\n";

// The dump as it stands: bytes of the input are shown escaped, never cut.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && toolio::IsHelpOption(argv[1])) return toolio::Usage("pxldump", kUsage);
  if (argc != 2) return toolio::Usage("pxldump", kUsage, argc < 2 ? "no file to read" : "only one file");
  if (argv[1][0] == '-') return toolio::Usage("pxldump", kUsage, std::string("unknown option ") + argv[1]);
  std::vector<uint8_t> data;
  std::string error;
  if (!toolio::ReadInputFile(argv[1], kMaxInput, &data, &error)) {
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
      std::fprintf(stderr, "pxldump: %s: %s\n", argv[1], error.c_str());
      return 3;
    case pxl::JobEnd::Malformed:
      break;
  }
  std::fprintf(stderr, "pxldump: %s: %s\n", argv[1], error.c_str());
  return 1;
}
